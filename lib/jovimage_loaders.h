// What the file loaders share: reading a whole file, the little-endian
// fields of file headers, and the reasons they give for a refusal. Internal
// to the library.
//
// Files may be damaged or hostile. Every size read from one is bounded
// before anything is allocated or multiplied, and every decoder reads only
// from a buffer whose end it knows, so a bad file can only fail the load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Image;

namespace loaders {

struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// Files are read into memory whole; longer ones are refused (no picture
// within the size limits needs as much).
constexpr long kMaxFileBytes = 0x7FFFFFFF;

// The whole file at path into *bytes; false, saying why, when it cannot be
// opened or read, its length cannot be told (a folder tells an absurd one),
// it is longer than kMaxFileBytes or memory runs out.
bool readWholeFile(const char* path, FileBytes* bytes, std::string& reason);

// "empty file" for no bytes, else "truncated: 10 of 54 bytes".
std::string truncated(size_t have, size_t need);

// False, saying which, unless both sides are in 1..Image::kMaxSide.
bool sidesFit(int64_t width, int64_t height, std::string& reason);

// image.create with bitsPerPixel / 8 channels; on refusal says whether the
// bit count or the memory was the cause.
bool createImage(Image& image, int32_t width, int32_t height, int32_t bitsPerPixel, std::string& reason);

inline uint16_t readU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline int32_t readS32(const uint8_t* p)
{
    return int32_t(readU32(p));
}

}  // namespace loaders
