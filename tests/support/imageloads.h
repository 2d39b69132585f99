// The file loaders by format for the loader tests: path loads and decodes,
// plain and with a reason, and the check that two images came out alike.
#pragma once

#include "imagebytes.h"
#include "jovimage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imageloads {

enum class Format { Bmp, Tga, Png };

inline const char* formatName(Format format)
{
    switch (format) {
    case Format::Bmp: return "BMP";
    case Format::Tga: return "TGA";
    case Format::Png: return "PNG";
    }
    return "?";
}

inline bool load(Image& image, Format format, const char* path)
{
    switch (format) {
    case Format::Bmp: return image.loadBMP(path);
    case Format::Tga: return image.loadTGA(path);
    case Format::Png: return image.loadPNG(path);
    }
    return false;
}

inline bool load(Image& image, Format format, const char* path, std::string& reason)
{
    switch (format) {
    case Format::Bmp: return image.loadBMP(path, reason);
    case Format::Tga: return image.loadTGA(path, reason);
    case Format::Png: return image.loadPNG(path, reason);
    }
    return false;
}

// An empty file is handed over as no data at all.
inline bool decode(Image& image, Format format, const std::vector<uint8_t>& file)
{
    const uint8_t* data = file.empty() ? nullptr : file.data();
    switch (format) {
    case Format::Bmp: return image.decodeBMP(data, file.size());
    case Format::Tga: return image.decodeTGA(data, file.size());
    case Format::Png: return image.decodePNG(data, file.size());
    }
    return false;
}

inline bool decode(Image& image, Format format, const std::vector<uint8_t>& file, std::string& reason)
{
    const uint8_t* data = file.empty() ? nullptr : file.data();
    switch (format) {
    case Format::Bmp: return image.decodeBMP(data, file.size(), reason);
    case Format::Tga: return image.decodeTGA(data, file.size(), reason);
    case Format::Png: return image.decodePNG(data, file.size(), reason);
    }
    return false;
}

// The same size, channels, pitch and, where there are pixels, every byte.
inline void expectSameImage(const Image& actual, const Image& expected)
{
    ASSERT_EQ(actual.getWidth(), expected.getWidth());
    ASSERT_EQ(actual.getHeight(), expected.getHeight());
    ASSERT_EQ(actual.getChannels(), expected.getChannels());
    ASSERT_EQ(actual.getPitch(), expected.getPitch());
    ASSERT_EQ(actual.getDC() != nullptr, expected.getDC() != nullptr);
    if (actual.getDC()) {
        EXPECT_EQ(imagebytes::bytesOf(actual), imagebytes::bytesOf(expected));
    }
}

}  // namespace imageloads
