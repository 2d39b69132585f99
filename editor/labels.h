// The text of the label area: the caption with the selected tile's number,
// and the status line with the map's file name.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

// Pixels at least between "Tile Number " and a number beside it.
constexpr int32_t kCaptionGap = 2;
// The status line's top, below the caption's two lines, and the line that
// says where the cursor is, below it.
constexpr int32_t kStatusLineOffset = 40;
constexpr int32_t kCursorLineOffset = 60;

// Width of the text in the context's font; 0 when it cannot be measured.
int32_t textWidth(plat::DeviceContext* dc, const std::string& text);

// Whether the number goes on the label's line: both fit in the box's width
// with kCaptionGap between them.
bool numberFitsBeside(int32_t labelWidth, int32_t numberWidth, int32_t boxWidth);

// "Tile Number " at the box's top left, the number right-aligned on the same
// line when it fits beside the label, else on the line below.
void drawCaption(plat::DeviceContext* dc, const plat::Box& box, int32_t tile);

// The file name (UTF-8), " *" after it while modified, to fit width pixels:
// the whole name when it fits, else cut in the middle for an ellipsis
// (U+2026), keeping the name's start, the end of its stem and its extension
// whole ("forest_le…03.bkm"); the name is cut as a whole only when the
// extension leaves no room. Never cut inside a code point; the mark is never
// cut.
std::string statusText(plat::DeviceContext* dc, const std::string& fileName, bool modified, int32_t width);

// What lies under the cursor: a map cell's column and row and the number it
// holds ("12, 40 · 17"), a palette tile's number ("tile 17"), or nothing.
std::string cellText(int32_t column, int32_t row, int32_t number);
std::string paletteTileText(int32_t number);
// How many cells of a loaded map name no tile ("3 cells name no tile",
// "1 cell names no tile"); empty for none.
std::string missingTilesText(size_t count);

// The colour of a warning on the status line (red in the lowest byte).
constexpr uint32_t kWarningColor = 0x0020B0;  // red 176, green 32, blue 0

// The caption at the box's top, the status line kStatusLineOffset below and
// the cursor's line (UTF-8, cut to the box) kCursorLineOffset below. A
// warning goes at the status line's right end in kWarningColor, the file
// name cut to the room left of it.
void drawLabelArea(plat::DeviceContext* dc, const plat::Box& box, int32_t tile, const std::string& fileName,
                   bool modified, const std::string& cursorLine = "", const std::string& warning = "");
