// Memory device contexts in plain memory: a part a backend may take for the
// device contexts and bitmaps of platform.h when its window system has none
// of its own (the SDL2 and headless backends do). Such a backend defines the
// entry points that may fail (createMemoryDC, createDibSection,
// selectBitmap, deleteBitmap, deleteDC, loadBitmapResource) by forwarding to
// the functions below, and presentToWindow; this part defines the others.
#pragma once

#include "bitmap.h"

namespace plat {

struct DeviceContext {
    NativeWindow* window = nullptr;  // set for a window's own context
    Bitmap stock;                    // 1 x 1 bitmap selected at creation
    Bitmap* selected = nullptr;
    int bkMode = kBkOpaque;
    uint32_t textColor = 0x000000;  // 0x00BBGGRR
    uint32_t bkColor = 0xFFFFFF;
};

namespace memdc {

DeviceContext* createMemoryDC();
Bitmap* createDibSection(DeviceContext* dc, const BitmapHeader& header, uint8_t** bits);
Bitmap* selectBitmap(DeviceContext* dc, Bitmap* bitmap);
bool deleteBitmap(Bitmap* bitmap);
bool deleteDC(DeviceContext* dc);
Bitmap* loadBitmapResource(uint16_t id);

// The bitmap selected into a memory context when text or pixels can be
// written into it (24 or 32 bits per pixel), else null.
Bitmap* drawingTarget(DeviceContext* dc);

}  // namespace memdc

namespace detail {

// Defined by the backend: copies a block of the source bitmap into the
// window's client area. The block is already clipped to the source bitmap;
// (dx, dy) is the top-left in client coordinates.
void presentToWindow(NativeWindow* window, const Bitmap& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                     int32_t width, int32_t height);

// A row of count 32-bit pixels enlarged by scale (1 or 2) into the line at
// to and, at scale 2, the line pitch bytes below it: every pixel twice in
// each.
void enlargeRows(uint8_t* to, size_t pitch, const uint8_t* from, size_t count, int32_t scale);
// Copies the first bytes of the row at first into the scale - 1 rows below
// it, pitch bytes apart: the row's lower copies in an enlarged picture.
void repeatRow(uint8_t* first, size_t pitch, size_t bytes, int32_t scale);

}  // namespace detail
}  // namespace plat
