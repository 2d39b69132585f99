// Shared by the image fuzz targets: the check every decoded picture must pass.
#pragma once

#include "jovimage.h"

#include <cstdint>
#include <cstdlib>

// A load that reported success must have made a picture within the limits
// whose every line lies inside its buffer: the first and last byte of each
// line are read, so that the sanitizers check the bounds without a pass
// over every pixel. Not instrumented for coverage: a bigger picture is no
// new path, and rewarding it would steer the fuzzer to slow inputs.
__attribute__((no_sanitize("coverage"))) inline void checkLoadedPicture(const Image& image)
{
    const int32_t width = image.getWidth();
    const int32_t height = image.getHeight();
    const int32_t channels = image.getChannels();
    const int32_t pitch = image.getPitch();
    if (width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide
        || (channels != 3 && channels != 4) || pitch < width * channels)
        std::abort();
    unsigned sum = 0;
    for (int32_t n = 0; n < height; ++n) {
        const uint8_t* line = image.getLinePtr(n);
        sum += line[0] + line[pitch - 1];
    }
    // Keeps the reads from being optimised away.
    asm volatile("" : : "r"(sum));
}
