// TGA files: uncompressed true-colour pictures, lines stored bottom-up.
#include "jovimage.h"

#include "jovimage_loaders.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kTgaTrueColor = 2;  // uncompressed true-colour
// ID length, colour map type, image type, colour map fields, origin, width,
// height, bits per pixel, image descriptor; the image ID follows.
constexpr size_t kHeaderBytes = 18;

// Why a file of another image type is refused.
std::string typeRefusal(uint8_t type)
{
    switch (type) {
    case 0: return "no image data";
    case 1: return "palette image";
    case 3: return "greyscale image";
    case 9: return "run-length compressed palette image";
    case 10: return "run-length compressed image";
    case 11: return "run-length compressed greyscale image";
    }
    return "unknown image type " + std::to_string(type);
}

}  // namespace

bool Image::decodeTGA(const uint8_t* data, size_t size, std::string& reason)
{
    using loaders::readU16;
    if (!data)
        size = 0;
    if (size < 3) {
        reason = loaders::truncated(size, kHeaderBytes);
        return false;
    }
    if (data[2] != kTgaTrueColor) {
        reason = typeRefusal(data[2]);
        return false;
    }
    if (size < kHeaderBytes) {
        reason = loaders::truncated(size, kHeaderBytes);
        return false;
    }
    const int32_t width = readU16(data + 12);
    const int32_t height = readU16(data + 14);
    if (!loaders::sidesFit(width, height, reason) || !loaders::createImage(*this, width, height, data[16], reason))
        return false;

    // Rows are not padded in the file: the spare bytes of each line stay. A
    // file that ends early fails the load; the line it ends in keeps the
    // bytes it got.
    const size_t pixelStart = kHeaderBytes + data[0];
    const size_t rowBytes = size_t(mWidth) * size_t(mChannels);
    size_t position = pixelStart;
    for (int32_t n = 0; n < mHeight; ++n) {
        const size_t available = position < size ? std::min(size - position, rowBytes) : 0;
        std::memcpy(getLinePtr(n), data + std::min(position, size), available);
        if (available < rowBytes) {
            reason = loaders::truncated(size, pixelStart + rowBytes * size_t(mHeight));
            return false;
        }
        position += rowBytes;
    }
    return true;
}

bool Image::decodeTGA(const uint8_t* data, size_t size)
{
    std::string reason;
    return decodeTGA(data, size, reason);
}

bool Image::loadTGA(const char* path, std::string& reason)
{
    loaders::FileBytes file;
    return loaders::readWholeFile(path, &file, reason) && decodeTGA(file.data.get(), file.size, reason);
}

bool Image::loadTGA(const char* path)
{
    std::string reason;
    return loadTGA(path, reason);
}
