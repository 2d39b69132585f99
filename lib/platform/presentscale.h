// Screen pixels to client pixels at a window's present scale (see
// setPresentScale in platform.h), in one place for every backend.
#pragma once

#include "platform.h"

#include <algorithm>
#include <cstdint>

namespace plat {

// A span of a client area in screen pixels as client pixels: divided by the
// scale and rounded down, negative spans too, so that screen pixels
// scale * x to scale * x + scale - 1 are all client pixel x.
inline int32_t toClientPixels(int64_t span, int32_t scale)
{
    const int64_t pixels = span >= 0 ? span / scale : -((scale - 1 - span) / scale);
    return int32_t(std::clamp<int64_t>(pixels, INT32_MIN, INT32_MAX));
}

// Where a window of the outer rectangle goes so that it stays on the area:
// moved in only as far as it reaches past the right or bottom edge, never
// past the left or top one.
inline Point keptOnArea(const Box& outer, const Box& area)
{
    const int64_t width = int64_t(outer.right) - outer.left;
    const int64_t height = int64_t(outer.bottom) - outer.top;
    const int64_t left = std::max<int64_t>(area.left, std::min<int64_t>(outer.left, area.right - width));
    const int64_t top = std::max<int64_t>(area.top, std::min<int64_t>(outer.top, area.bottom - height));
    return Point{int32_t(left), int32_t(top)};
}

// Moves the window as keptOnArea says, on the primary display's work area.
inline void keepOnWorkArea(NativeWindow* window)
{
    Box outer{};
    Box area{};
    if (!getWindowRect(window, outer) || !getWorkArea(area))
        return;
    const Point corner = keptOnArea(outer, area);
    if (corner.x != outer.left || corner.y != outer.top)
        setWindowPos(window, corner.x, corner.y, 0, 0, kPosNoSize | kPosNoZOrder);
}

}  // namespace plat
