// Bitmaps in plain memory, for the backends that emulate device contexts,
// and the one clip rule every block copy of those backends follows. Not for
// portable code.
#pragma once

#include "../platform.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace plat {

// Pixel memory comes from std::calloc, or is mapped (mappedBytes long).
struct FreePixels {
    size_t mappedBytes = 0;
    void operator()(uint8_t* pixels) const;
};

struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;                       // 1, 4, 8, 16, 24 or 32
    int32_t bytesPerPixel = 0;                      // bitsPerPixel / 8, rounded down
    int32_t pitch = 0;                              // bytes per line, a multiple of 4
    std::unique_ptr<uint8_t[], FreePixels> pixels;  // bottom-up lines
    DeviceContext* selectedInto = nullptr;

    // First byte of the picture row counted from the top (0 = top row).
    // A row outside the bitmap is a programming error: it stops the program.
    uint8_t* rowFromTop(int32_t row) const;
};

namespace detail {

// Makes a zero-filled bitmap of 1, 4, 8, 16, 24 or 32 bits per pixel; null
// when the size is out of bounds or the memory cannot be had.
std::unique_ptr<Bitmap> makeBitmap(int32_t width, int32_t height, int32_t bitCount);

// Decodes an uncompressed BMP held in memory into a bitmap of its own depth
// (1, 4, 8, 16, 24 or 32 bits; palette images keep their indices). 16 and 32
// bits may also be BI_BITFIELDS with the standard masks (5-6-5 or 5-5-5;
// 0x00FF0000, 0x0000FF00, 0x000000FF); anything else is refused with null.
std::unique_ptr<Bitmap> decodeBmp(const unsigned char* data, size_t size);

// A block of width x height pixels with its top-left at (x, y), copied from
// or to (otherX, otherY) on the other side of the copy.
struct Block {
    int64_t x;
    int64_t y;
    int64_t otherX;
    int64_t otherY;
    int64_t width;
    int64_t height;
};
// Trims the block to the area (right and bottom exclusive) and moves the
// other side's origin with it; false when nothing is left. 64-bit, so that
// no far-off origin can overflow.
bool clipBlock(Block& block, const Box& area);

}  // namespace detail
}  // namespace plat
