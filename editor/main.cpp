// The editor program: mapeditor [--scale 1|2].
#include "mapeditor.h"
#include "scalechoice.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    int32_t option = 0;
    std::string error;
    if (!parseCommandLine(argc, argv, option, error)) {
        std::fprintf(stderr, "mapeditor: %s\nusage: mapeditor [--scale 1|2]\n", error.c_str());
        return 2;
    }
    return runEditor(editorScale(option));
}
