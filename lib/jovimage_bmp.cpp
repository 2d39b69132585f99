// BMP files: the uncompressed 24- and 32-bit pictures the editor reads.
#include "jovimage.h"

#include "jovimage_loaders.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kBmpType = 0x4D42;  // "BM"
// The file header (14 bytes) and the information header (40).
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kHeaderBytes = kFileHeaderBytes + 40;

}  // namespace

bool Image::decodeBMP(const uint8_t* data, size_t size, std::string& reason)
{
    using loaders::readS32;
    using loaders::readU16;
    using loaders::readU32;
    if (!data)
        size = 0;
    if (size >= 2 && readU16(data) != kBmpType) {
        reason = "not a BMP file";
        return false;
    }
    if (size < kHeaderBytes) {
        reason = loaders::truncated(size, kHeaderBytes);
        return false;
    }
    const uint8_t* info = data + kFileHeaderBytes;
    const uint32_t pixelOffset = readU32(data + 10);
    const int32_t width = readS32(info + 4);
    const int32_t storedHeight = readS32(info + 8);
    const int32_t bitsPerPixel = readU16(info + 14);
    // A negative height marks a file that stores its top row first.
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -int64_t(storedHeight) : int64_t(storedHeight);
    // Checked before create, so that a file with an absurd size fails
    // without touching the image.
    if (!loaders::sidesFit(width, height, reason))
        return false;
    if (pixelOffset > size) {
        reason =
            "pixel data at " + std::to_string(pixelOffset) + ", past the end of its " + std::to_string(size) + " bytes";
        return false;
    }
    if (!loaders::createImage(*this, width, int32_t(height), bitsPerPixel, reason))
        return false;

    // Where the data ends early, the remaining lines keep create's zeros and
    // a line cut short keeps the bytes it got.
    size_t position = pixelOffset;
    const size_t pitch = size_t(mPitch);
    for (int32_t row = 0; row < mHeight; ++row) {
        const size_t available = std::min(size - position, pitch);
        std::memcpy(getLinePtr(topDown ? mHeight - 1 - row : row), data + position, available);
        position += available;
        if (available < pitch)
            break;
    }
    return true;
}

bool Image::decodeBMP(const uint8_t* data, size_t size)
{
    std::string reason;
    return decodeBMP(data, size, reason);
}

bool Image::loadBMP(const char* path, std::string& reason)
{
    loaders::FileBytes file;
    return loaders::readWholeFile(path, &file, reason) && decodeBMP(file.data.get(), file.size, reason);
}

bool Image::loadBMP(const char* path)
{
    std::string reason;
    return loadBMP(path, reason);
}
