// The editor program: mapeditor [--scale 1|2] [--last-map FILE] [MAP].
#include "mapeditor.h"
#include "scalechoice.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error)) {
        std::fprintf(stderr, "mapeditor: %s\nusage: mapeditor [--scale 1|2] [--last-map FILE] [MAP]\n", error.c_str());
        // Status 2 marks a bad command line, apart from the 1 that runEditor returns when the
        // editor cannot start.
        return 2;
    }
    return runEditor(line);
}
