/*
 * Emulates device contexts over bitmaps in plain memory. A context points to its selected bitmap
 * and the bitmap points back; selecting and deleting keep the two pointers in step, and a bitmap
 * cannot be deleted while it is selected. blitDC clips a block to the source, then either hands it
 * to presentToWindow or clips it again to the destination bitmap and copies it row by row. The row
 * helpers at the end write enlarged pictures.
 */
#include "memorydc.h"

#include "resources.h"

#include <cstring>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat {
namespace {

bool trueColour(const Bitmap& bitmap)
{
    return bitmap.bitsPerPixel == 24 || bitmap.bitsPerPixel == 32;
}

Box wholeOf(const Bitmap& bitmap)
{
    return Box{0, 0, bitmap.width, bitmap.height};
}

}  // namespace

namespace memdc {

DeviceContext* createMemoryDC()
{
    auto* dc = new (std::nothrow) DeviceContext;
    if (!dc)
        return nullptr;
    auto stock = detail::makeBitmap(1, 1, 32);
    if (!stock) {
        delete dc;
        return nullptr;
    }
    dc->stock = std::move(*stock);
    // Set after the move, which overwrites the whole stock bitmap, this pointer included. The
    // stock lives inside the context and is freed with it.
    dc->stock.selectedInto = dc;
    dc->selected = &dc->stock;
    return dc;
}

Bitmap* createDibSection(DeviceContext* dc, const BitmapHeader& header, uint8_t** bits)
{
    // Cleared first, so that every refusal below leaves the caller a null pointer.
    if (bits)
        *bits = nullptr;
    if (!dc || !bits || header.size != 40 || header.planes != 1 || header.compression != kCompressionRgb
        || header.height < 0 || (header.bitCount != 24 && header.bitCount != 32))
        return nullptr;
    auto bitmap = detail::makeBitmap(header.width, header.height, header.bitCount);
    if (!bitmap)
        return nullptr;
    *bits = bitmap->pixels.get();
    // Ownership passes to the caller, who ends it with deleteBitmap; the pointer in bits is valid
    // until then.
    return bitmap.release();
}

// A bitmap is selected into one context at a time; one held by another context is refused. The
// caller gets back the bitmap it replaced.
Bitmap* selectBitmap(DeviceContext* dc, Bitmap* bitmap)
{
    if (!dc || !bitmap)
        return nullptr;
    if (bitmap->selectedInto && bitmap->selectedInto != dc)
        return nullptr;
    // The old link is cleared before the new one is set: when the same bitmap is selected again,
    // the reverse order would leave its selectedInto null.
    Bitmap* previous = dc->selected;
    if (previous)
        previous->selectedInto = nullptr;
    dc->selected = bitmap;
    bitmap->selectedInto = dc;
    return previous;
}

bool deleteBitmap(Bitmap* bitmap)
{
    if (!bitmap || bitmap->selectedInto)
        return false;
    delete bitmap;
    return true;
}

bool deleteDC(DeviceContext* dc)
{
    if (!dc || dc->window)
        return false;
    // A bitmap the caller selected outlives the context; unlinked here, it can still be passed to
    // deleteBitmap.
    if (dc->selected)
        dc->selected->selectedInto = nullptr;
    delete dc;
    return true;
}

Bitmap* loadBitmapResource(uint16_t id)
{
    const detail::ResourceBytes bytes = detail::findBitmapResource(id);
    return bytes.data ? detail::decodeBmp(bytes.data, bytes.size).release() : nullptr;
}

Bitmap* drawingTarget(DeviceContext* dc)
{
    if (!dc || dc->window || !dc->selected || !trueColour(*dc->selected))
        return nullptr;
    return dc->selected;
}

}  // namespace memdc

bool blitDC(DeviceContext* dst, int32_t dx, int32_t dy, int32_t width, int32_t height, DeviceContext* src, int32_t sx,
            int32_t sy)
{
    if (!dst || !src || !src->selected || width < 0 || height < 0 || !trueColour(*src->selected))
        return false;
    const Bitmap& from = *src->selected;
    // Here x and y are the source side and the other side is the destination.
    detail::Block block{sx, sy, dx, dy, width, height};
    // A block wholly outside the source is a success with nothing to copy.
    if (!detail::clipBlock(block, wholeOf(from)))
        return true;
    if (dst->window) {
        detail::presentToWindow(dst->window, from, int32_t(block.x), int32_t(block.y), int32_t(block.otherX),
                                int32_t(block.otherY), int32_t(block.width), int32_t(block.height));
        return true;
    }
    if (!dst->selected || !trueColour(*dst->selected))
        return false;
    Bitmap& to = *dst->selected;
    // The sides change places, so that clipping to the destination moves the source origin along.
    // With sx 0, dx -5 and width 20, the copy starts at source column 5 and destination column 0
    // and is 15 wide.
    detail::Block toBlock{block.otherX, block.otherY, block.x, block.y, block.width, block.height};
    if (!detail::clipBlock(toBlock, wholeOf(to)))
        return true;
    for (int64_t row = 0; row < toBlock.height; ++row) {
        const uint8_t* s =
            from.rowFromTop(int32_t(toBlock.otherY + row)) + size_t(toBlock.otherX) * size_t(from.bytesPerPixel);
        uint8_t* d = to.rowFromTop(int32_t(toBlock.y + row)) + size_t(toBlock.x) * size_t(to.bytesPerPixel);
        if (from.bytesPerPixel == to.bytesPerPixel) {
            // memmove, because both contexts may hold the same bitmap and a row may then overlap
            // itself.
            std::memmove(d, s, size_t(toBlock.width) * size_t(to.bytesPerPixel));
            continue;
        }
        // Between 24 and 32 bits the three colour bytes are copied; a fourth byte in the
        // destination is set to 0, one in the source is dropped.
        for (int64_t col = 0; col < toBlock.width; ++col, s += from.bytesPerPixel, d += to.bytesPerPixel) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (to.bytesPerPixel == 4)
                d[3] = 0;
        }
    }
    return true;
}

int getBitmapInfo(Bitmap* bitmap, int size, BitmapInfo* info)
{
    // size is the room the caller has at info; when it is too small nothing is written.
    if (!bitmap || !info || size < kBitmapInfoSize)
        return 0;
    info->type = 0;
    info->width = bitmap->width;
    info->height = bitmap->height;
    info->widthBytes = bitmap->pitch;
    info->planes = 1;
    info->bitsPerPixel = uint16_t(bitmap->bitsPerPixel);
    info->reserved = 0;
    return kBitmapInfoSize;
}

int setBkMode(DeviceContext* dc, int mode)
{
    if (!dc || (mode != kBkTransparent && mode != kBkOpaque))
        return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int getBkMode(DeviceContext* dc)
{
    return dc ? dc->bkMode : 0;
}

uint32_t setTextColor(DeviceContext* dc, uint32_t color)
{
    if (!dc)
        return kInvalidColor;
    const uint32_t previous = dc->textColor;
    dc->textColor = color;
    return previous;
}

uint32_t getTextColor(DeviceContext* dc)
{
    return dc ? dc->textColor : kInvalidColor;
}

namespace detail {

void enlargeRows(uint8_t* to, size_t pitch, const uint8_t* from, size_t count, int32_t scale)
{
    if (scale == 1) {
        std::memcpy(to, from, count * 4);
        return;
    }
    uint8_t* const below = to + pitch;
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels in, each twice out (p0 p0 p1 p1, p2 p2 p3 p3), stored into
    // both lines at once. The lines go to the display, not back to the
    // program: stored past the caches when aligned.
    if (((reinterpret_cast<uintptr_t>(to) | pitch) & 15) == 0) {
        // Leaves up to three pixels to the loop below, which goes on from i: of 10 pixels, 0 to 7
        // are written here, 8 and 9 there.
        for (; i + 4 <= count; i += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
            const __m128i low = _mm_unpacklo_epi32(pixels, pixels);
            const __m128i high = _mm_unpackhi_epi32(pixels, pixels);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + 8 * i), low);
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + 8 * i + 16), high);
            _mm_stream_si128(reinterpret_cast<__m128i*>(below + 8 * i), low);
            _mm_stream_si128(reinterpret_cast<__m128i*>(below + 8 * i + 16), high);
        }
        // Streaming stores are weakly ordered; the fence puts them before any store that follows.
        _mm_sfence();
    }
#endif
    for (; i < count; ++i) {
        for (uint8_t* line : {to, below}) {
            std::memcpy(line + 8 * i, from + 4 * i, 4);
            std::memcpy(line + 8 * i + 4, from + 4 * i, 4);
        }
    }
}

void repeatRow(uint8_t* first, size_t pitch, size_t bytes, int32_t scale)
{
    // Starts at 1 because the first row is already in place; at scale 1 nothing is copied.
    for (int32_t copy = 1; copy < scale; ++copy)
        std::memcpy(first + size_t(copy) * pitch, first, bytes);
}

}  // namespace detail
}  // namespace plat
