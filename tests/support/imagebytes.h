// Reading an image's memory in tests: a pixel by its place in the picture,
// one line's bytes, and every byte as stored.
#pragma once

#include "jovimage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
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

// Bytes from a seeded generator: the same seed, the same bytes.
inline std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = uint8_t(rng());
    return bytes;
}

// Sets every byte of the image, lines bottom-up as stored.
inline void fillImage(Image& image, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(bytes.size(), size_t(image.getPitch()) * size_t(image.getHeight()));
    std::memcpy(image.getLinePtr(0), bytes.data(), bytes.size());
}

}  // namespace imagebytes
