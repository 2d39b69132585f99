// mapeditor_benchloop: the editor run as the program runs it, counting its
// due frames, with the report line (benchreport.h) at exit; bench/idle.sh
// reads it. With --busy the loop never rests between frames, to compare
// with.
#include "benchreport.h"
#include "mapeditor.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool busy = argc == 2 && std::strcmp(argv[1], "--busy") == 0;
    if (argc > 2 || (argc == 2 && !busy)) {
        std::fprintf(stderr, "usage: %s [--busy]\n", argv[0]);
        return 2;
    }
    MapEditor* editor = startEditor();
    if (!editor)
        return 1;
    BenchReport report;
    const LoopObserver observer = report.observer(!busy);
    const int code = runMainLoop(*editor, &observer);
    report.print(*editor);
    return code;
}
