// What reaches a headless window: each block transfer lands in the window's
// client surface and the whole surface is recorded as a frame. Also the text
// model: every byte a glyph box, drawn as its outline.
#include "headless_internal.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace headless {
namespace {

Frame gLastFrame;
int gPresentCount = 0;
BlitRecord gLastBlock{0, 0, 0, 0, 0, 0};

// Brings the surface to the current client size; what both sizes share is
// kept unless the window asked to discard its contents.
void fitSurface(plat::NativeWindow& window)
{
    const plat::Box client = detail::clientBox(window);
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

uint32_t readPixel(const plat::Bitmap& bitmap, int32_t x, int32_t row)
{
    const uint8_t* p = bitmap.rowFromTop(row) + size_t(x) * size_t(bitmap.bytesPerPixel);
    const uint32_t alpha = bitmap.bytesPerPixel == 4 ? p[3] : 0;
    return alpha << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// --- Text.

struct Area {
    int32_t left, top, right, bottom;
};

Area intersect(const Area& a, const Area& b)
{
    return Area{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Writes blue, green and red of a 0x00BBGGRR colour; the fourth byte of a
// 32-bit pixel is left as it was.
void putPixel(plat::Bitmap& bitmap, const Area& clip, int64_t x, int64_t y, uint32_t color)
{
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom)
        return;
    uint8_t* p = bitmap.rowFromTop(int32_t(y)) + size_t(x) * size_t(bitmap.bytesPerPixel);
    p[0] = uint8_t(color >> 16);
    p[1] = uint8_t(color >> 8);
    p[2] = uint8_t(color);
}

void fillBox(plat::Bitmap& bitmap, const Area& clip, int64_t left, int64_t top, int64_t right, int64_t bottom,
             uint32_t color)
{
    const int64_t x0 = std::max<int64_t>(left, clip.left);
    const int64_t x1 = std::min<int64_t>(right, clip.right);
    const int64_t y0 = std::max<int64_t>(top, clip.top);
    const int64_t y1 = std::min<int64_t>(bottom, clip.bottom);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            putPixel(bitmap, clip, x, y, color);
}

void outlineBox(plat::Bitmap& bitmap, const Area& clip, int64_t left, int64_t top, uint32_t color)
{
    const int64_t right = left + kGlyphWidth - 1;
    const int64_t bottom = top + kGlyphHeight - 1;
    for (int64_t x = left; x <= right; ++x) {
        putPixel(bitmap, clip, x, top, color);
        putPixel(bitmap, clip, x, bottom, color);
    }
    for (int64_t y = top + 1; y < bottom; ++y) {
        putPixel(bitmap, clip, left, y, color);
        putPixel(bitmap, clip, right, y, color);
    }
}

// The text's box is len glyph advances wide and one glyph high, its top-left
// at (x, y). Nothing is drawn outside clip.
void renderText(plat::DeviceContext& dc, const Area& clip, int64_t x, int64_t y, const char* text, int len)
{
    plat::Bitmap& bitmap = *dc.selected;
    const Area area = intersect(clip, Area{0, 0, bitmap.width, bitmap.height});
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    if (dc.bkMode == plat::kBkOpaque)
        fillBox(bitmap, area, x, y, x + int64_t(len) * kGlyphAdvance, y + kGlyphHeight, dc.bkColor);
    for (int i = 0; i < len; ++i) {
        const int64_t left = x + int64_t(i) * kGlyphAdvance;
        if (left >= area.right)
            break;
        if (text[i] != ' ')
            outlineBox(bitmap, area, left, y, dc.textColor);
    }
}

constexpr Area kNoClip{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};

}  // namespace

int presentCount()
{
    return gPresentCount;
}

const Frame& lastFrame()
{
    return gLastFrame;
}

BlitRecord lastPresentBlock()
{
    return gLastBlock;
}

namespace detail {

void resetFramebuffer()
{
    gLastFrame = Frame();
    gPresentCount = 0;
    gLastBlock = BlitRecord{0, 0, 0, 0, 0, 0};
}

}  // namespace detail
}  // namespace headless

namespace plat {
namespace detail {

void presentToWindow(NativeWindow* handle, const Bitmap& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                     int32_t width, int32_t height)
{
    NativeWindow* window = headless::detail::liveWindow(handle);
    if (!window)
        return;
    headless::fitSurface(*window);
    headless::gLastBlock = headless::BlitRecord{sx, sy, dx, dy, width, height};

    // Clip to the client area; the source side is already clipped.
    const int64_t x0 = std::max<int64_t>(dx, 0);
    const int64_t y0 = std::max<int64_t>(dy, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(dx) + width, window->surfaceWidth);
    const int64_t y1 = std::min<int64_t>(int64_t(dy) + height, window->surfaceHeight);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            window->surface[size_t(y) * size_t(window->surfaceWidth) + size_t(x)] =
                headless::readPixel(src, int32_t(sx + (x - dx)), int32_t(sy + (y - dy)));

    headless::gLastFrame.width = window->surfaceWidth;
    headless::gLastFrame.height = window->surfaceHeight;
    headless::gLastFrame.pixels = window->surface;
    ++headless::gPresentCount;
}

}  // namespace detail

bool textOut(DeviceContext* dc, int32_t x, int32_t y, const char* text, int len)
{
    if (!dc || !dc->selected || len < 0 || (len > 0 && !text))
        return false;
    headless::renderText(*dc, headless::kNoClip, x, y, text, len);
    return true;
}

int drawText(DeviceContext* dc, const char* text, int len, Box* rect, unsigned format)
{
    if (!dc || !dc->selected || !text || !rect)
        return 0;
    if (len < 0)
        len = int(std::min<size_t>(std::strlen(text), size_t(INT32_MAX)));
    const int64_t extent = int64_t(len) * headless::kGlyphAdvance;
    if (format & kDrawTextCalcRect) {
        rect->right = int32_t(std::min<int64_t>(rect->left + extent, INT32_MAX));
        rect->bottom = int32_t(std::min<int64_t>(int64_t(rect->top) + headless::kGlyphHeight, INT32_MAX));
        return headless::kGlyphHeight;
    }
    const int64_t x = (format & kDrawTextRight) ? rect->right - extent : rect->left;
    const headless::Area clip{rect->left, rect->top, rect->right, rect->bottom};
    headless::renderText(*dc, clip, x, rect->top, text, len);
    return headless::kGlyphHeight;
}

}  // namespace plat
