// The key overlay: every row of the key list (keylist.h) over the map view,
// the keys in one column and what they do in the next, on a darkened panel
// with a title line. The editor shows it on F1 until any key.
#pragma once

#include "jovimage.h"
#include "platform/platform.h"

#include <cstdint>
#include <vector>

// Text colours, 0x00BBGGRR: the title and the keys gold, the actions pale.
constexpr uint32_t kKeyHelpKeysColor = 0x0050C8F0;
constexpr uint32_t kKeyHelpActionColor = 0x00E8E8E8;
// The panel lies this far inside the view; the text this far inside the panel.
constexpr int32_t kKeyHelpMargin = 16;
constexpr int32_t kKeyHelpPadding = 12;

// Where the overlay writes its texts: the top-left of each text's box.
struct KeyHelpLayout {
    plat::Point title;
    struct Row {
        plat::Point keys;
        plat::Point action;
    };
    std::vector<Row> rows;  // one for each command of the list, in its order
};

KeyHelpLayout keyHelpLayout(plat::DeviceContext* dc, const Rect& view);

// Draws the overlay on back, whose context dc is, cut to view. The
// context's background mode and text colour are as they were afterwards.
void drawKeyHelp(Image& back, plat::DeviceContext* dc, const Rect& view);
