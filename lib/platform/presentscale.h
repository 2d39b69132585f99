// Screen pixels to client pixels at a window's present scale (see
// setPresentScale in platform.h), in one place for every backend.
#pragma once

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

}  // namespace plat
