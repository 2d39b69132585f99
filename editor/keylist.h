// Every command of the editor, one row each: the keys (or buttons), what
// they do in a few words, and in full. The controls panel of the
// background and the F1 overlay list the rows in short; the manual page and
// the Windows README.txt are written from them at build time
// (tools/keydocs); README.md names the keys as written here (case, spaces
// and the separators "/", "," and "or" aside), which a test checks.
//
// Header-only data, so that the asset generator can use it without the
// editor. Keys name alternatives with " / "; the panel's font has capitals,
// digits, blanks and + / . , - = only.
#pragma once

#include <cstddef>

struct KeyCommand {
    const char* keys;
    const char* action;
    // The command in full, as the manual page and the Windows README.txt
    // give it (tools/keydocs): one paragraph; `x` marks a key or a file
    // name, set in bold on the manual page.
    const char* text;
};

inline constexpr KeyCommand kKeyCommands[] = {
    {"left button", "paint, drag = stroke",
     "Paint the selected tile into the cell under the cursor; dragged, every cell the stroke crosses."},
    {"right button", "paint tile 0", "Paint tile 0, the ground, the same way."},
    {"Shift+left / right drag", "rectangle",
     "A rectangle of the selected tile, or of tile 0, painted on release and outlined while dragging."},
    {"middle button", "pick a tile", "Pick: select the tile of the cell under the cursor."},
    {"F", "fill", "Fill the connected cells (4-way) holding the same tile as the one under the cursor."},
    {"Ctrl+left drag / Ctrl+A", "select / select all",
     "Select the rectangle of cells from the press to the release, or the whole map; a plain click outside it, or "
     "Escape, clears it."},
    {"left drag in selection", "move the selection",
     "Move the selected cells with the mouse (leaving tile 0 where they were), placed when let go; Escape puts them "
     "back."},
    {"Delete", "clear the selection", "Set the selected cells to tile 0."},
    {"Ctrl+C / Ctrl+X", "copy / cut",
     "Copy the selected cells, also to the system clipboard as CSV text; or copy them and set them to tile 0."},
    {"Ctrl+V", "paste a stamp",
     "Float the clipboard's block of tile numbers (or the last copy) as a stamp: each left click places it, the right "
     "button or Escape drops it."},
    {"palette drag", "stamp of tiles",
     "In the open palette, a drag over several tiles makes that block the floating stamp."},
    {"Shift+F", "replace all", "Replace every cell holding the number under the cursor with the selected tile."},
    {"Tab", "tile palette",
     "Open or close the tile palette over the view: a click on a tile selects it; the arrow keys and the wheel scroll "
     "a large one."},
    {"Space / Shift+Space", "next / previous", "The next, the previous tile."},
    {"arrow keys", "scroll", "Scroll the view (16 pixels)."},
    {"wheel / Shift+wheel", "scroll", "Scroll the view 48 pixels a notch, vertically, horizontally."},
    {"Ctrl+wheel", "zoom about the pointer",
     "Zoom one step (1/4, 1/2, 1, 2): in with a notch away from you, out with a notch towards you; the map point under "
     "the pointer stays under it as far as the scroll limits allow (with the pointer off the view, the view's centre "
     "stays)."},
    {"+ / -", "zoom in / out",
     "Zoom one step in, out, about the view's centre (the main keyboard's `=` and `-` keys, or the keypad's)."},
    {"0", "zoom 1", "Back to zoom 1, about the view's centre."},
    {"M", "whole map / back",
     "The whole map: zoom 1/4, where the map fits the view, centred in it; `M` again goes back to the zoom and the "
     "scroll it was left at."},
    {"G", "grid on/off", "Show or hide the grid between the cells."},
    {"F1", "key list", "Show every key over the view, until any key is pressed."},
    {"Ctrl+Z", "undo",
     "Undo the last step: a stroke (everything painted while one button stayed down), a rectangle or a fill."},
    {"Ctrl+Y / Ctrl+Shift+Z", "redo", "Redo."},
    {"Ctrl+N / Ctrl+O", "new / open a map",
     "Start a new, untitled, empty map (undo does not go back past it), or open a map file (`.bkm`); both ask first "
     "when the map has unsaved changes."},
    {"Ctrl+S / Ctrl+Shift+S", "save / save again",
     "Save the map file, asking before replacing a file; or save it again to the file it was last saved to or opened "
     "from, with no dialog and no question (a map without a file gets the save dialog)."},
    {"Ctrl+E", "export text", "Export the map as text (`.txt`); asks before replacing a file."},
    {"Escape", "cancel / quit",
     "Close the palette or the key list when open, cancel a rectangle being dragged or a move, drop a floating stamp, "
     "clear the selection; otherwise quit, asking first when the map has unsaved changes (as the close box does)."},
};

inline constexpr size_t kKeyCommandCount = sizeof(kKeyCommands) / sizeof(kKeyCommands[0]);
