// Shared by the image fuzz targets: the check every decoded picture must pass.
#pragma once

#include "jovimage.h"

#include <cstdint>
#include <cstdlib>

// A load that reported success must have made a picture within the limits;
// every byte of it is read so that the sanitizers check the whole buffer.
inline void checkLoadedPicture(const Image& image)
{
    const int32_t width = image.getWidth();
    const int32_t height = image.getHeight();
    const int32_t channels = image.getChannels();
    if (width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide
        || (channels != 3 && channels != 4) || image.getPitch() < width * channels)
        std::abort();
    unsigned sum = 0;
    for (int32_t n = 0; n < height; ++n) {
        const uint8_t* line = image.getLinePtr(n);
        for (int32_t i = 0; i < image.getPitch(); ++i)
            sum += line[i];
    }
    // Keeps the reads from being optimised away.
    asm volatile("" : : "r"(sum));
}
