// Every command of the editor, one row each: the keys (or buttons) and what
// they do, in a few words. The controls panel of the background, the F1
// overlay and the documents all list these rows; the documents name the
// keys as written here (case, spaces and the separators "/", "," and "or"
// aside), which a test checks.
//
// Header-only data, so that the asset generator can use it without the
// editor. Keys name alternatives with " / "; the panel's font has capitals,
// digits, blanks and + / . , - = only.
#pragma once

#include <cstddef>

struct KeyCommand {
    const char* keys;
    const char* action;
};

inline constexpr KeyCommand kKeyCommands[] = {
    {"left button", "paint, drag = stroke"},
    {"right button", "paint tile 0"},
    {"Shift+left / right drag", "rectangle"},
    {"middle button", "pick a tile"},
    {"F", "fill"},
    {"Ctrl+left drag / Ctrl+A", "select / select all"},
    {"left drag in selection", "move the selection"},
    {"Delete", "clear the selection"},
    {"Ctrl+C / Ctrl+X", "copy / cut"},
    {"Ctrl+V", "paste a stamp"},
    {"palette drag", "stamp of tiles"},
    {"Shift+F", "replace all"},
    {"Tab", "tile palette"},
    {"Space / Shift+Space", "next / previous"},
    {"arrow keys", "scroll"},
    {"wheel / Shift+wheel", "scroll"},
    {"Ctrl+wheel", "zoom about the pointer"},
    {"+ / -", "zoom in / out"},
    {"0", "zoom 1"},
    {"M", "whole map / back"},
    {"G", "grid on/off"},
    {"F1", "key list"},
    {"Ctrl+Z", "undo"},
    {"Ctrl+Y / Ctrl+Shift+Z", "redo"},
    {"Ctrl+N / Ctrl+O", "new / open a map"},
    {"Ctrl+S / Ctrl+Shift+S", "save / save again"},
    {"Ctrl+E", "export text"},
    {"Escape", "cancel / quit"},
};

inline constexpr size_t kKeyCommandCount = sizeof(kKeyCommands) / sizeof(kKeyCommands[0]);
