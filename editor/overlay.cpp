/*
 * Cuts each shape to a clip rectangle and draws only what is left. Fills, frames and outlines all
 * come down to clipRect and a solid fill, and blendClipped hands the cut area to the image's own
 * alpha blit. The two pixel loops, contrastGrid and blendScaledClipped, write into the image's
 * lines themselves, so they also cut to the image's bounds and count lines from the bottom.
 */
#include "overlay.h"

#include <algorithm>

bool clipRect(Rect& rect, const Rect& clip)
{
    rect.left = std::max(rect.left, clip.left);
    rect.top = std::max(rect.top, clip.top);
    rect.right = std::min(rect.right, clip.right);
    rect.bottom = std::min(rect.bottom, clip.bottom);
    return rect.left < rect.right && rect.top < rect.bottom;
}

void fillClipped(Image& image, Rect rect, const Rect& clip, const OverlayColor& color)
{
    if (clipRect(rect, clip))
        image.fillRect(&rect, color[0], color[1], color[2]);
}

void frameClipped(Image& image, const Rect& rect, int32_t thickness, const Rect& clip, const OverlayColor& color)
{
    // Each side is cut on its own: cutting rect first would draw a false edge along the clip's
    // border where the frame runs out of it.
    fillClipped(image, Rect(rect.left, rect.top, rect.right, rect.top + thickness), clip, color);
    fillClipped(image, Rect(rect.left, rect.bottom - thickness, rect.right, rect.bottom), clip, color);
    fillClipped(image, Rect(rect.left, rect.top, rect.left + thickness, rect.bottom), clip, color);
    fillClipped(image, Rect(rect.right - thickness, rect.top, rect.right, rect.bottom), clip, color);
}

void blendClipped(Image& image, const Image& src, int32_t x, int32_t y, const Rect& clip)
{
    Rect dest(x, y, x + src.getWidth(), y + src.getHeight());
    if (!clipRect(dest, clip))
        return;
    // The part cut off at the left and top is skipped in src too: drawn at x 40 with clip.left 50,
    // src is read from its column 10.
    Rect source(dest.left - x, dest.top - y, dest.right - x, dest.bottom - y);
    image.blitAlpha(src, dest.left, dest.top, &source);
}

void outlineClipped(Image& image, const Rect& rect, const Rect& clip)
{
    frameClipped(image, rect, 1, clip, kOutlineLight);
    const Rect inner(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    // A rect two pixels wide or high has no room for the dark frame.
    if (inner.left < inner.right && inner.top < inner.bottom)
        frameClipped(image, inner, 1, clip, kOutlineDark);
}

namespace {

// Bytes blue, green, red: a light pixel is halved, a dark one goes half way
// to white.
void contrast(uint8_t* pixel)
{
    const int luma = (pixel[0] * 1 + pixel[1] * 6 + pixel[2] * 3) / 10;
    for (int c = 0; c < 3; ++c)
        pixel[c] = uint8_t(luma >= 128 ? pixel[c] / 2 : pixel[c] + (255 - pixel[c]) / 2);
}

bool onLine(int32_t at, int32_t origin, int32_t step)
{
    // The remainder of a negative distance is negative, so step is added before the second
    // remainder: at 3, origin 10, step 8 gives -7, then 1, not on a line.
    return ((at - origin) % step + step) % step == 0;
}

}  // namespace

void contrastGrid(Image& image, const Rect& clip, int32_t originX, int32_t originY, int32_t step)
{
    Rect area = clip;
    if (image.getChannels() != 4 || step <= 0 || !clipRect(area, Rect(0, 0, image.getWidth(), image.getHeight())))
        return;
    int32_t firstX = area.left;
    while (!onLine(firstX, originX, step))
        ++firstX;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint8_t* line = image.getLinePtr(image.getHeight() - 1 - y);
        // A line's row is done whole and other rows only at the crossings, so no pixel is changed
        // twice: 200 would go to 100 and then back up to 177.
        if (onLine(y, originY, step)) {
            for (int32_t x = area.left; x < area.right; ++x)
                contrast(line + size_t(x) * 4);
        } else {
            for (int32_t x = firstX; x < area.right; x += step)
                contrast(line + size_t(x) * 4);
        }
    }
}

void blendScaledClipped(Image& image, const Image& src, const Rect& place, const Rect& clip, uint8_t opacity)
{
    Rect area = place;
    const int32_t width = place.right - place.left;
    const int32_t height = place.bottom - place.top;
    if (image.getChannels() != 4 || src.getChannels() != 4 || width <= 0 || height <= 0 || !clipRect(area, clip)
        || !clipRect(area, Rect(0, 0, image.getWidth(), image.getHeight())))
        return;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        // Measured from place, not from the cut area, so clipping never shifts the picture.
        const int32_t sourceY = (y - place.top) * src.getHeight() / height;
        const uint8_t* in = src.getLinePtr(src.getHeight() - 1 - sourceY);
        uint8_t* out = image.getLinePtr(image.getHeight() - 1 - y);
        for (int32_t x = area.left; x < area.right; ++x) {
            const uint8_t* s = in + size_t((x - place.left) * src.getWidth() / width) * 4;
            uint8_t* d = out + size_t(x) * 4;
            const int alpha = s[3] * opacity / 255;
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(d[c] + (s[c] - d[c]) * alpha / 255);
        }
    }
}
