#include "scalechoice.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool parseScale(const char* text, int32_t& scale)
{
    if (std::strcmp(text, "1") != 0 && std::strcmp(text, "2") != 0)
        return false;
    scale = text[0] - '0';
    return true;
}

bool parseCommandLine(int argc, const char* const* argv, int32_t& option, std::string& error)
{
    option = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") != 0) {
            error = std::string("unknown argument '") + argv[i] + "'";
            return false;
        }
        if (option != 0) {
            error = "--scale given twice";
            return false;
        }
        if (i + 1 >= argc) {
            error = "--scale needs a value: 1 or 2";
            return false;
        }
        if (!parseScale(argv[++i], option)) {
            error = std::string("--scale takes 1 or 2, not '") + argv[i] + "'";
            option = 0;
            return false;
        }
    }
    return true;
}

ScaleChoice chooseScale(int32_t option, const char* env, int32_t desktopScale, ScreenSize workArea,
                        ScreenSize doubledWindow)
{
    ScaleChoice choice;
    const char* asker = nullptr;  // who asked for the scale, when someone did
    if (option == 1 || option == 2) {
        choice.scale = option;
        asker = "--scale 2";
    } else if (env && *env) {
        if (!parseScale(env, choice.scale)) {
            choice.scale = 1;
            choice.warning = std::string("BRISOKA_SCALE='") + env + "' ignored: the scale is 1 or 2; using 1";
            return choice;
        }
        asker = "BRISOKA_SCALE=2";
    } else {
        choice.scale = desktopScale >= 2 ? 2 : 1;
    }
    const bool fits = doubledWindow.width <= workArea.width && doubledWindow.height <= workArea.height;
    if (choice.scale == 2 && !fits) {
        choice.scale = 1;
        if (asker)
            choice.warning = std::string(asker) + ": a " + std::to_string(doubledWindow.width) + " x "
                             + std::to_string(doubledWindow.height) + " window does not fit the screen's "
                             + std::to_string(workArea.width) + " x " + std::to_string(workArea.height)
                             + "; using scale 1";
    }
    return choice;
}

int32_t editorScale(int32_t option)
{
    const WindowDesc desc = editorWindow(1);
    plat::Box outer{0, 0, desc.width * 2, desc.height * 2};
    plat::adjustWindowRect(outer, desc.style, false, desc.exStyle);
    plat::Box area{0, 0, 0, 0};
    plat::getWorkArea(area);
    const ScaleChoice choice = chooseScale(option, std::getenv("BRISOKA_SCALE"), plat::getDesktopScale(),
                                           ScreenSize{area.right - area.left, area.bottom - area.top},
                                           ScreenSize{outer.right - outer.left, outer.bottom - outer.top});
    if (!choice.warning.empty())
        std::fprintf(stderr, "mapeditor: %s\n", choice.warning.c_str());
    return choice.scale;
}
