// Drawing over the composed screen, cut to a clip rectangle (the view):
// what the tools and the palette draw their overlays with.
#pragma once

#include "jovimage.h"

#include <cstdint>

using OverlayColor = uint8_t[3];  // red, green, blue

constexpr OverlayColor kHighlight = {255, 220, 0};
constexpr OverlayColor kOutlineLight = {255, 255, 255};
constexpr OverlayColor kOutlineDark = {0, 0, 0};

// rect cut to clip; false when nothing is left.
bool clipRect(Rect& rect, const Rect& clip);
void fillClipped(Image& image, Rect rect, const Rect& clip, const OverlayColor& color);
// A frame of the given thickness just inside rect.
void frameClipped(Image& image, const Rect& rect, int32_t thickness, const Rect& clip, const OverlayColor& color);
// Blends the whole of src at (x, y), only inside clip.
void blendClipped(Image& image, const Image& src, int32_t x, int32_t y, const Rect& clip);
// A one-pixel light frame just inside rect with a dark one inside it: reads
// on any tile.
void outlineClipped(Image& image, const Rect& rect, const Rect& clip);
// One-pixel lines every step pixels across and down clip, through
// (originX, originY), each pixel pushed once away from middle grey (light
// ones darker, dark ones lighter), so the lines read on any picture.
// 4-channel images.
void contrastGrid(Image& image, const Rect& clip, int32_t originX, int32_t originY, int32_t step);
// Blends the whole of src stretched (nearest pixel) over place, its alpha
// weighted by opacity (of 255), only inside clip. 4-channel images.
void blendScaledClipped(Image& image, const Image& src, const Rect& place, const Rect& clip, uint8_t opacity);
