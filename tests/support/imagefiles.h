// Small image files built in memory, field by field, for the loader tests
// and the fuzzers' seed corpus: valid ones, and the broken ones a real
// encoder would never write.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace imagefiles {

using Bytes = std::vector<uint8_t>;

inline void putU16(Bytes& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void putU32(Bytes& out, uint32_t value)
{
    putU16(out, value);
    putU16(out, value >> 16);
}

inline void putU32BigEndian(Bytes& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

inline Bytes operator+(Bytes left, const Bytes& right)
{
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// Bytes first, first + 1, ...: pixel data whose every byte can be told apart.
inline Bytes sequence(size_t count, uint8_t first = 1)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

// The 14-byte file header and the 40-byte information header of a BMP.
inline Bytes bmpHeaders(int32_t width, int32_t height, uint16_t bitCount, uint32_t pixelOffset = 54,
                        uint32_t fileSize = 0)
{
    Bytes out = {'B', 'M'};
    putU32(out, fileSize);
    putU32(out, 0);
    putU32(out, pixelOffset);
    putU32(out, 40);
    putU32(out, uint32_t(width));
    putU32(out, uint32_t(height));
    putU16(out, 1);
    putU16(out, bitCount);
    for (int i = 0; i < 6; ++i)  // compression, image size, resolutions, colour counts
        putU32(out, 0);
    return out;
}

inline Bytes bmpFile(int32_t width, int32_t height, uint16_t bitCount, const Bytes& pixels)
{
    return bmpHeaders(width, height, bitCount, 54, uint32_t(54 + pixels.size())) + pixels;
}

// An 18-byte TGA header, idLength bytes of image ID (0xA0, 0xA1, ...), then
// the pixel data.
inline Bytes tgaFile(uint8_t imageType, uint16_t width, uint16_t height, uint8_t bitsPerPixel, const Bytes& pixels,
                     uint8_t idLength = 0)
{
    Bytes out = {idLength, 0, imageType};
    out.insert(out.end(), 9, 0);  // colour map fields, origin
    putU16(out, width);
    putU16(out, height);
    out.push_back(bitsPerPixel);
    out.push_back(bitsPerPixel == 32 ? 8 : 0);  // descriptor: alpha bits, bottom row first
    for (uint8_t i = 0; i < idLength; ++i)
        out.push_back(uint8_t(0xA0 + i));
    return out + pixels;
}

// A picture for libpng to encode. rows holds the rows top row first, each
// as libpng expects it for the colour type and bit depth (16-bit samples
// big-endian, palette indices one byte each at depth 8).
struct PngPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;
    int colorType = PNG_COLOR_TYPE_RGBA;
    bool interlaced = false;
    Bytes rows;
    std::vector<png_color> palette;
};

namespace detail {

inline void appendPngBytes(png_structp pngPtr, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(pngPtr));
    out->insert(out->end(), data, data + length);
}

inline void flushNothing(png_structp)
{
}

// Apart from pngFile so that nothing it changes is used after a jump.
inline bool encodePng(png_structp pngPtr, png_infop infoPtr, const PngPicture& picture, png_bytepp rowPointers,
                      Bytes* out)
{
    if (setjmp(png_jmpbuf(pngPtr)))
        return false;
    png_set_write_fn(pngPtr, out, appendPngBytes, flushNothing);
    png_set_IHDR(pngPtr, infoPtr, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(pngPtr, infoPtr, picture.palette.data(), int(picture.palette.size()));
    png_set_rows(pngPtr, infoPtr, rowPointers);
    png_write_png(pngPtr, infoPtr, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

}  // namespace detail

// The picture encoded by libpng; empty when libpng refuses it.
inline Bytes pngFile(const PngPicture& picture)
{
    if (picture.height == 0 || picture.rows.size() % picture.height != 0)
        return {};
    const size_t rowBytes = picture.rows.size() / picture.height;
    Bytes rows = picture.rows;
    std::vector<png_bytep> rowPointers;
    for (uint32_t y = 0; y < picture.height; ++y)
        rowPointers.push_back(rows.data() + y * rowBytes);

    png_structp pngPtr = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop infoPtr = pngPtr ? png_create_info_struct(pngPtr) : nullptr;
    Bytes out;
    const bool encoded = infoPtr && detail::encodePng(pngPtr, infoPtr, picture, rowPointers.data(), &out);
    png_destroy_write_struct(&pngPtr, &infoPtr);
    return encoded ? out : Bytes();
}

inline Bytes pngSignature()
{
    return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

// One chunk: length, type, data and a correct checksum, so that libpng
// looks at the contents.
inline Bytes pngChunk(const std::string& type, const Bytes& data)
{
    Bytes out;
    putU32BigEndian(out, uint32_t(data.size()));
    const Bytes typeAndData = Bytes(type.begin(), type.end()) + data;
    out.insert(out.end(), typeAndData.begin(), typeAndData.end());
    putU32BigEndian(out, uint32_t(crc32(0, typeAndData.data(), uInt(typeAndData.size()))));
    return out;
}

inline Bytes pngHeaderChunk(uint32_t width, uint32_t height, uint8_t bitDepth = 8,
                            uint8_t colorType = PNG_COLOR_TYPE_RGBA)
{
    Bytes data;
    putU32BigEndian(data, width);
    putU32BigEndian(data, height);
    data.insert(data.end(), {bitDepth, colorType, 0, 0, 0});
    return pngChunk("IHDR", data);
}

// Offset of the first byte of the first chunk of that type, or the file's size.
inline size_t pngChunkOffset(const Bytes& file, const std::string& type)
{
    size_t at = 8;
    while (at + 8 <= file.size()) {
        const uint32_t length =
            uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) == type)
            return at;
        at += 12 + size_t(length);
    }
    return file.size();
}

}  // namespace imagefiles
