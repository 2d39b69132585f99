/*
 * Settles whether the editor is shown at scale 1 or 2, and reads the command line that may ask for
 * it. editorScale gathers the environment variable, the desktop's scale, the work area and the
 * doubled window's outer size, then hands them to chooseScale, which decides from its arguments
 * alone. Option and environment both go through parseScale, so they accept the same spellings. A
 * bad command line ends parsing with an error, while a bad environment value or a window that does
 * not fit only falls back to 1 with a warning.
 */
#include "scalechoice.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool parseScale(const char* text, int32_t& scale)
{
    // The whole string is compared, so "02", "2x" and " 2" are refused; scale is written only on
    // success.
    if (std::strcmp(text, "1") != 0 && std::strcmp(text, "2") != 0)
        return false;
    scale = text[0] - '0';
    return true;
}

bool parseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error)
{
    line = CommandLine();
    bool options = true;
    bool haveMap = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--scale" || arg == "--last-map")) {
            const bool scale = arg == "--scale";
            // The fields themselves record that an option was given: an accepted scale is 1 or 2,
            // and an empty file name is refused below.
            if (scale ? line.scale != 0 : !line.lastMapFile.empty()) {
                error = arg + " given twice";
                return false;
            }
            if (i + 1 >= argc) {
                error = scale ? "--scale needs a value: 1 or 2" : "--last-map needs a file";
                return false;
            }
            // The next argument is the value whatever it looks like: in "--scale -- 2" the "--" is
            // refused as a scale and does not end the options.
            const char* value = argv[++i];
            if (scale && !parseScale(value, line.scale)) {
                error = std::string("--scale takes 1 or 2, not '") + value + "'";
                line.scale = 0;
                return false;
            }
            if (!scale && !*value) {
                error = "--last-map needs a file";
                return false;
            }
            if (!scale)
                line.lastMapFile = value;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to be an option and is taken as the map, as is "-a" after
            // "--".
            error = "unknown option '" + arg + "'";
            return false;
        } else if (haveMap || arg.empty()) {
            error = haveMap ? "one map at most, not also '" + arg + "'" : "an empty map name";
            return false;
        } else {
            line.map = arg;
            haveMap = true;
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
        // The text can name scale 2 even when 1 was asked for, because asker is read only once a
        // scale of 2 has failed to fit.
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
    // A doubled window of 2100 x 900 on a 1920 x 1040 work area is too wide, so 2 becomes 1; when
    // the 2 came from the desktop, asker is null and this happens silently.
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
