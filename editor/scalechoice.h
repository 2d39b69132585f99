// The editor's present scale (1 or 2): from the command line, the
// BRISOKA_SCALE environment variable or the desktop, kept at 2 only where
// the doubled window fits the screen.
#pragma once

#include "jovwindow.h"

#include <cstdint>
#include <string>

class MapEditor;

struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct ScaleChoice {
    int32_t scale = 1;
    std::string warning;  // for standard error; empty when there is nothing to say
};

// "1" or "2" exactly into scale; false for anything else.
bool parseScale(const char* text, int32_t& scale);

// The editor's command line: [--scale N] [--last-map FILE] [MAP].
struct CommandLine {
    int32_t scale = 0;        // N, 1 or 2; 0 when not given
    std::string lastMapFile;  // keeps the map last opened or saved; empty: none
    std::string map;          // opened at start; empty: none
};

// False with the reason in error for anything but the above ("--" ends the
// options, so a map's name may start with "-").
bool parseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error);

// The scale: option when given (1 or 2), else env (BRISOKA_SCALE; null or
// empty: not set; any value but 1 or 2 is refused: a warning and scale 1),
// else 2 for a desktop scale of 2 or more, else 1. A scale of 2 stays only
// when doubledWindow (the window's outer size at scale 2) fits workArea;
// the refusal of a request made by option or env is warned about.
ScaleChoice chooseScale(int32_t option, const char* env, int32_t desktopScale, ScreenSize workArea,
                        ScreenSize doubledWindow);

// chooseScale on BRISOKA_SCALE, the desktop's scale and work area and the
// editor's window; a warning goes to standard error.
int32_t editorScale(int32_t option);

// The editor's window (mainloop.cpp) at a present scale.
WindowDesc editorWindow(int32_t scale);
// startEditor and runEditor of mapeditor.h with the window at a present scale.
MapEditor* startEditor(int32_t scale);
int runEditor(int32_t scale);
// The same, opening the command line's map (or the one its memory file
// names) and keeping that memory.
MapEditor* startEditor(int32_t scale, const CommandLine& line);
// The program as its command line asks: the desktop told its name, the
// scale chosen (editorScale), then runEditor's work.
int runEditor(const CommandLine& line);
