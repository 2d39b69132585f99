#include "bitmap.h"

#include "../bitmapsize.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Large pictures are mapped for large pages on Linux (allocatePixels);
// sanitizer builds keep every picture on the heap, where overruns show.
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#define JOV_LARGE_PAGES 1
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace plat {

uint8_t* Bitmap::rowFromTop(int32_t row) const
{
    if (row < 0 || row >= height || !pixels) {
        std::fprintf(stderr, "Bitmap::rowFromTop: row %d outside a bitmap of %d rows\n", int(row), int(height));
        std::abort();
    }
    return pixels.get() + size_t(height - 1 - row) * size_t(pitch);
}

void FreePixels::operator()(uint8_t* pixels) const
{
#ifdef JOV_LARGE_PAGES
    if (mappedBytes) {
        munmap(pixels, mappedBytes);
        return;
    }
#endif
    std::free(pixels);
}

namespace detail {
namespace {

using Pixels = std::unique_ptr<uint8_t[], FreePixels>;

// Zero-filled pixel memory. A picture as big as a window or the map's
// canvas is walked line by line, a 4 KiB page or more apart, so a frame
// touches thousands of small pages, more than the processor keeps
// translations for; on Linux such pictures ask for 2 MiB pages instead.
// The mapping starts on a 2 MiB boundary and ends with the picture, so
// only whole 2 MiB spans of it can become large pages and the picture
// takes no more memory than its bytes.
Pixels allocatePixels(size_t bytes)
{
#ifdef JOV_LARGE_PAGES
    constexpr size_t kLargePage = size_t(1) << 21;
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    if (bytes >= kLargePage && bytes <= SIZE_MAX - 2 * kLargePage) {
        const size_t length = (bytes + pageSize - 1) / pageSize * pageSize;
        void* mapped = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        // Mapped memory reads as zeros: no fill needed.
        const uintptr_t start = uintptr_t(mapped);
        const uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (const size_t tail = start + length + kLargePage - (aligned + length))
            munmap(reinterpret_cast<void*>(aligned + length), tail);
        madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // advice only: small pages work too
        return Pixels(reinterpret_cast<uint8_t*>(aligned), FreePixels{length});
    }
#endif
    return Pixels(static_cast<uint8_t*>(std::calloc(bytes == 0 ? 1 : bytes, 1)));
}

}  // namespace

std::unique_ptr<Bitmap> makeBitmap(int32_t width, int32_t height, int32_t bitCount)
{
    const BitmapSize size = bitmapSizeInBits(width, height, bitCount);
    if (!size.fits)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->pixels = allocatePixels(size_t(size.bytes));
    if (!bitmap->pixels)
        return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bitsPerPixel = bitCount;
    bitmap->bytesPerPixel = bitCount / 8;
    bitmap->pitch = int32_t(size.pitch);
    return bitmap;
}

namespace {

constexpr uint32_t kCompressionBitfields = 3;
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

uint32_t readLE(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// The colour masks of a BI_BITFIELDS bitmap, right after the 40-byte part of
// the information header (inside a larger header, or just after a 40-byte
// one): only the layouts that a plain copy reads right are taken.
bool standardMasks(const unsigned char* data, size_t size, uint32_t bitCount)
{
    if (size < kFileHeaderSize + kInfoHeaderSize + 12)
        return false;
    const unsigned char* masks = data + kFileHeaderSize + kInfoHeaderSize;
    const uint32_t red = readLE(masks, 4);
    const uint32_t green = readLE(masks + 4, 4);
    const uint32_t blue = readLE(masks + 8, 4);
    if (bitCount == 32)
        return red == 0x00FF0000u && green == 0x0000FF00u && blue == 0x000000FFu;
    if (bitCount == 16)
        return (red == 0xF800u && green == 0x07E0u && blue == 0x001Fu)
               || (red == 0x7C00u && green == 0x03E0u && blue == 0x001Fu);
    return false;
}

}  // namespace

std::unique_ptr<Bitmap> decodeBmp(const unsigned char* data, size_t size)
{
    if (!data || size < kFileHeaderSize + kInfoHeaderSize || data[0] != 'B' || data[1] != 'M')
        return nullptr;
    const uint32_t offset = readLE(data + 10, 4);
    const uint32_t headerSize = readLE(data + 14, 4);
    const int32_t width = int32_t(readLE(data + 18, 4));
    const int32_t rawHeight = int32_t(readLE(data + 22, 4));
    const uint32_t bitCount = readLE(data + 28, 2);
    const uint32_t compression = readLE(data + 30, 4);
    if (headerSize < kInfoHeaderSize || rawHeight == 0 || rawHeight == INT32_MIN)
        return nullptr;
    if (compression == kCompressionBitfields) {
        if (!standardMasks(data, size, bitCount))
            return nullptr;
    } else if (compression != kCompressionRgb) {
        return nullptr;
    }
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    auto bitmap = makeBitmap(width, height, int32_t(bitCount));
    if (!bitmap)
        return nullptr;
    const size_t pixelBytes = size_t(bitmap->pitch) * size_t(height);
    if (offset > size || size - offset < pixelBytes)
        return nullptr;
    for (int32_t line = 0; line < height; ++line) {
        const int32_t fileRow = topDown ? height - 1 - line : line;
        std::memcpy(bitmap->pixels.get() + size_t(line) * size_t(bitmap->pitch),
                    data + offset + size_t(fileRow) * size_t(bitmap->pitch), size_t(bitmap->pitch));
    }
    return bitmap;
}

bool clipBlock(Block& b, const Box& area)
{
    if (b.x < area.left) {
        b.width -= area.left - b.x;
        b.otherX += area.left - b.x;
        b.x = area.left;
    }
    if (b.y < area.top) {
        b.height -= area.top - b.y;
        b.otherY += area.top - b.y;
        b.y = area.top;
    }
    if (b.x + b.width > area.right)
        b.width = int64_t(area.right) - b.x;
    if (b.y + b.height > area.bottom)
        b.height = int64_t(area.bottom) - b.y;
    return b.width > 0 && b.height > 0;
}

}  // namespace detail
}  // namespace plat
