// Reading an image's memory in tests: a pixel by its place in the picture,
// one line's bytes, and every byte as stored.
#pragma once

#include "jovimage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imagebytes {

// The pixel at a picture row counted from the top, as blit positions count:
// blue, green, red and, with 4 channels, alpha.
inline uint8_t* pixelAt(const Image& image, int32_t column, int32_t row)
{
    return image.getLinePtr(image.getHeight() - 1 - row) + size_t(column) * size_t(image.getChannels());
}

// All pitch bytes of one line, spare bytes included.
inline std::vector<uint8_t> lineOf(const Image& image, int32_t line)
{
    const uint8_t* p = image.getLinePtr(line);
    return std::vector<uint8_t>(p, p + image.getPitch());
}

// Every byte of the image, lines bottom-up as stored.
inline std::vector<uint8_t> bytesOf(const Image& image)
{
    std::vector<uint8_t> bytes;
    for (int32_t line = 0; line < image.getHeight(); ++line) {
        const uint8_t* p = image.getLinePtr(line);
        bytes.insert(bytes.end(), p, p + image.getPitch());
    }
    return bytes;
}

}  // namespace imagebytes
