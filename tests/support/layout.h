// Where the editor's screen puts things, stated here by the tests on their
// own: a layout that moves in the editor fails them.
#pragma once

#include <cstdint>

namespace layout {

// The client area and the background picture filling it.
constexpr int32_t kScreenWidth = 1024;
constexpr int32_t kScreenHeight = 768;

// The map view: its top-left corner on the screen and its size.
constexpr int32_t kViewLeft = 50;
constexpr int32_t kViewTop = 50;
constexpr int32_t kViewWidth = 594;
constexpr int32_t kViewHeight = 668;
// The first column and row past the view.
constexpr int32_t kViewRight = kViewLeft + kViewWidth;
constexpr int32_t kViewBottom = kViewTop + kViewHeight;

// The canvas behind the view: 64 x 81 cells of 32 pixels. A cell's side.
constexpr int32_t kCell = 32;
constexpr int32_t kCanvasWidth = 2048;
constexpr int32_t kCanvasHeight = 2592;

// The largest scroll, one short of the canvas edge, and how far an arrow
// key's step and a wheel notch move the view (the palette's too).
constexpr int32_t kMaxScrollX = 1453;
constexpr int32_t kMaxScrollY = 1923;
constexpr int32_t kKeyStep = 16;
constexpr int32_t kWheelStep = 48;

// The current tile's preview: a square beside the view.
constexpr int32_t kPreviewLeft = 700;
constexpr int32_t kPreviewTop = 50;
constexpr int32_t kPreviewSize = 100;
constexpr int32_t kPreviewMiddleX = kPreviewLeft + kPreviewSize / 2;
constexpr int32_t kPreviewMiddleY = kPreviewTop + kPreviewSize / 2;

// The label box: "Tile Number", the number, and the status line a fixed
// distance below the box's top.
constexpr int32_t kLabelLeft = 700;
constexpr int32_t kLabelTop = 170;
constexpr int32_t kLabelRight = 800;
constexpr int32_t kLabelBottom = 250;
constexpr int32_t kStatusLineOffset = 40;
constexpr int32_t kStatusLineTop = kLabelTop + kStatusLineOffset;
// Below it, where the cursor is.
constexpr int32_t kCursorLineTop = kLabelTop + 60;

// The palette over the view: tiles a gap apart, the first a gap in from
// the view's corner, one every pitch.
constexpr int32_t kPaletteGap = 2;
constexpr int32_t kPalettePitch = 34;

}  // namespace layout
