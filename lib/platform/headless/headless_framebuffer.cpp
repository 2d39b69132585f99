// What reaches a headless window: each block transfer lands in the window's
// client surface, the virtual display's picture of it. Also the text model:
// every code point a glyph box, drawn as its outline.
#include "headless_internal.h"

#include "jovutf8.h"

#include <algorithm>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace headless {
namespace {

constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

// Brings the surface to the current client size; what both sizes share is
// kept unless the window asked to discard its contents.
void fitSurface(plat::NativeWindow& handle)
{
    plat::BackendWindow& window = *handle.native;
    const plat::Box client = detail::clientBox(handle);
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    if (window.discardSurface) {
        window.discardSurface = false;
        window.surface.assign(size_t(width) * size_t(height), 0);
        window.surfaceWidth = width;
        window.surfaceHeight = height;
        return;
    }
    if (width == window.surfaceWidth && height == window.surfaceHeight)
        return;
    std::vector<uint32_t> resized(size_t(width) * size_t(height), 0);
    const int32_t keepWidth = std::min(width, window.surfaceWidth);
    const int32_t keepHeight = std::min(height, window.surfaceHeight);
    for (int32_t y = 0; y < keepHeight; ++y)
        std::copy_n(window.surface.begin() + ptrdiff_t(y) * window.surfaceWidth, keepWidth,
                    resized.begin() + ptrdiff_t(y) * width);
    window.surface.swap(resized);
    window.surfaceWidth = width;
    window.surfaceHeight = height;
}

// A row of 32-bit pixels into the surface. The surface goes to the display,
// not back to the program, so it is stored past the caches (the sfence in
// presentToWindow orders these stores) and leaves them to the next frame's
// sources.
void copyRow(uint32_t* to, const uint8_t* from, size_t count)
{
#if defined(__SSE2__)
    size_t i = 0;
    for (; i < count && (reinterpret_cast<uintptr_t>(to + i) & 15) != 0; ++i)
        std::memcpy(to + i, from + 4 * i, 4);
    for (; i + 16 <= count; i += 16) {
        const __m128i* s = reinterpret_cast<const __m128i*>(from + 4 * i);
        __m128i* d = reinterpret_cast<__m128i*>(to + i);
        const __m128i a = _mm_loadu_si128(s);
        const __m128i b = _mm_loadu_si128(s + 1);
        const __m128i c = _mm_loadu_si128(s + 2);
        const __m128i e = _mm_loadu_si128(s + 3);
        _mm_stream_si128(d, a);
        _mm_stream_si128(d + 1, b);
        _mm_stream_si128(d + 2, c);
        _mm_stream_si128(d + 3, e);
    }
    std::memcpy(to + i, from + 4 * i, (count - i) * 4);
#else
    std::memcpy(to, from, count * 4);
#endif
}

uint32_t readPixel(const plat::Bitmap& bitmap, int64_t x, int64_t row)
{
    const uint8_t* p = bitmap.rowFromTop(int32_t(row)) + size_t(x) * size_t(bitmap.bytesPerPixel);
    const uint32_t alpha = bitmap.bytesPerPixel == 4 ? p[3] : 0;
    return alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// --- Text.

// Fills a box (right and bottom exclusive) of the bitmap, as far as it lies
// in clip, with blue, green and red of a 0x00BBGGRR colour; the fourth byte
// of a 32-bit pixel is left as it was.
void fillBox(plat::Bitmap& bitmap, const plat::Box& clip, int64_t left, int64_t top, int64_t right, int64_t bottom,
             uint32_t color)
{
    plat::detail::Block block{left, top, 0, 0, right - left, bottom - top};
    if (!plat::detail::clipBlock(block, clip))
        return;
    for (int64_t y = block.y; y < block.y + block.height; ++y) {
        uint8_t* p = bitmap.rowFromTop(int32_t(y)) + size_t(block.x) * size_t(bitmap.bytesPerPixel);
        for (int64_t x = 0; x < block.width; ++x, p += bitmap.bytesPerPixel) {
            p[0] = uint8_t(color >> 16);
            p[1] = uint8_t(color >> 8);
            p[2] = uint8_t(color);
        }
    }
}

void outlineBox(plat::Bitmap& bitmap, const plat::Box& clip, int64_t left, int64_t top, uint32_t color)
{
    const int64_t right = left + kGlyphWidth;
    const int64_t bottom = top + kGlyphHeight;
    fillBox(bitmap, clip, left, top, right, top + 1, color);
    fillBox(bitmap, clip, left, bottom - 1, right, bottom, color);
    fillBox(bitmap, clip, left, top + 1, left + 1, bottom - 1, color);
    fillBox(bitmap, clip, right - 1, top + 1, right, bottom - 1, color);
}

int64_t glyphCount(const char* text, int len)
{
    int64_t count = 0;
    for (size_t pos = 0; pos < size_t(len); ++count)
        utf8::next(text, size_t(len), pos);
    return count;
}

// The text's box is a glyph advance a code point wide and one glyph high,
// its top-left at (x, y). Nothing is drawn outside clip.
void renderText(plat::DeviceContext& dc, const plat::Box& clip, int64_t x, int64_t y, const char* text, int len)
{
    plat::Bitmap& bitmap = *dc.selected;
    const plat::Box area{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, bitmap.width),
                         std::min(clip.bottom, bitmap.height)};
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    if (dc.bkMode == plat::kBkOpaque)
        fillBox(bitmap, area, x, y, x + glyphCount(text, len) * kGlyphAdvance, y + kGlyphHeight, dc.bkColor);
    int64_t left = x;
    for (size_t pos = 0; pos < size_t(len) && left < area.right; left += kGlyphAdvance) {
        if (utf8::next(text, size_t(len), pos) != ' ')
            outlineBox(bitmap, area, left, y, dc.textColor);
    }
}

constexpr plat::Box kNoClip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

}  // namespace

}  // namespace headless

namespace plat {
namespace detail {

void presentToWindow(NativeWindow* handle, const Bitmap& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                     int32_t width, int32_t height)
{
    NativeWindow* window = headless::detail::liveWindow(handle);
    if (!window)
        return;
    const headless::detail::Hooks& hooks = headless::detail::gHooks;
    if (hooks.presenting)
        hooks.presenting();
    headless::fitSurface(*window);

    // Clip to the client area (in client pixels); the source side is
    // already clipped. Each client pixel is a scale x scale block of the
    // surface.
    BackendWindow& native = *window->native;
    const int32_t scale = window->presentScale;
    const size_t pitch = size_t(native.surfaceWidth) * 4;
    Block block{dx, dy, sx, sy, width, height};
    if (clipBlock(block, Box{0, 0, native.surfaceWidth / scale, native.surfaceHeight / scale})) {
        for (int64_t y = 0; y < block.height; ++y) {
            uint32_t* row = native.surface.data() + size_t(block.y + y) * size_t(scale) * size_t(native.surfaceWidth)
                            + size_t(block.x) * size_t(scale);
            const uint8_t* from = src.rowFromTop(int32_t(block.otherY + y)) + size_t(block.otherX) * 4;
            // Bytes B, G, R, A are the little-endian 0xAARRGGBB already.
            const bool samePixels = src.bytesPerPixel == 4 && headless::kLittleEndian;
            if (samePixels && scale == 1) {
                headless::copyRow(row, from, size_t(block.width));
                continue;
            }
            if (samePixels) {
                enlargeRows(reinterpret_cast<uint8_t*>(row), pitch, from, size_t(block.width), scale);
                continue;
            }
            for (int64_t x = 0; x < block.width * scale; ++x)
                row[x] = headless::readPixel(src, block.otherX + x / scale, block.otherY + y);
            repeatRow(reinterpret_cast<uint8_t*>(row), pitch, size_t(block.width) * size_t(scale) * 4, scale);
        }
    }

#if defined(__SSE2__)
    _mm_sfence();
#endif
    if (hooks.presented)
        hooks.presented(native, sx, sy, dx, dy, width, height);
}

}  // namespace detail

bool textOut(DeviceContext* dc, int32_t x, int32_t y, const char* text, int len)
{
    if (!memdc::drawingTarget(dc) || len < 0 || (len > 0 && !text))
        return false;
    headless::renderText(*dc, headless::kNoClip, x, y, text, len);
    return true;
}

int drawText(DeviceContext* dc, const char* text, int len, Box* rect, unsigned format)
{
    if (!memdc::drawingTarget(dc) || !text || !rect)
        return 0;
    if (len < 0)
        len = int(std::min<size_t>(std::strlen(text), size_t(INT32_MAX)));
    const int64_t extent = headless::glyphCount(text, len) * headless::kGlyphAdvance;
    if (format & kDrawTextCalcRect) {
        rect->right = int32_t(std::min<int64_t>(rect->left + extent, INT32_MAX));
        rect->bottom = int32_t(std::min<int64_t>(int64_t(rect->top) + headless::kGlyphHeight, INT32_MAX));
        return headless::kGlyphHeight;
    }
    const int64_t x = (format & kDrawTextRight) ? rect->right - extent : rect->left;
    headless::renderText(*dc, *rect, x, rect->top, text, len);
    return headless::kGlyphHeight;
}

}  // namespace plat
