// The size arithmetic of a bitmap, in one place: the line pitch and the
// byte count of width x height pixels of a given byte count, formed in 64
// bits so that no product overflows, checked against the limits in
// platform.h. Used by the library and by every backend.
#pragma once

#include "platform.h"

#include <cstdint>

namespace plat {

struct BitmapSize {
    bool sidesFit = false;  // both sides in 1..kMaxBitmapSide
    bool fits = false;      // and 3 or 4 bytes a pixel, bytes within kMaxBitmapBytes
    int64_t pitch = 0;      // width * bytesPerPixel rounded up to a multiple of 4; 0 unless sidesFit
    int64_t bytes = 0;      // pitch * height
};

// The sides are checked first, so that with them in range every product
// below stays far inside 64 bits whatever the byte count.
constexpr BitmapSize bitmapSize(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    BitmapSize size;
    size.sidesFit = width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide;
    if (!size.sidesFit || bytesPerPixel < INT32_MIN || bytesPerPixel > INT32_MAX)
        return size;
    const int64_t row = width * bytesPerPixel;
    // Up to the next multiple of 4 (toward +infinity, also for odd inputs).
    size.pitch = row + (4 - row % 4) % 4;
    size.bytes = size.pitch * height;
    size.fits = (bytesPerPixel == 3 || bytesPerPixel == 4) && size.bytes <= kMaxBitmapBytes;
    return size;
}

// The same for a bitmap's own bit count (1, 4, 8, 16, 24 or 32 bits a pixel,
// lines padded to 32 bits): what a bitmap resource or a file's header asks
// for. fits: a known bit count and a byte count within kMaxBitmapBytes.
constexpr BitmapSize bitmapSizeInBits(int64_t width, int64_t height, int64_t bitsPerPixel)
{
    BitmapSize size;
    size.sidesFit = width > 0 && height > 0 && width <= kMaxBitmapSide && height <= kMaxBitmapSide;
    const bool known = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16
                       || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!size.sidesFit || !known)
        return size;
    size.pitch = (width * bitsPerPixel + 31) / 32 * 4;
    size.bytes = size.pitch * height;
    size.fits = size.bytes <= kMaxBitmapBytes;
    return size;
}

}  // namespace plat
