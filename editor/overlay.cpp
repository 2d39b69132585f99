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
    Rect source(dest.left - x, dest.top - y, dest.right - x, dest.bottom - y);
    image.blitAlpha(src, dest.left, dest.top, &source);
}
