// TGA files: uncompressed true-colour pictures, lines stored bottom-up.
#include "jovimage.h"

#include "jovimage_loaders.h"
#include "platform/bitmapsize.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kTgaTrueColor = 2;  // uncompressed true-colour
// ID length, colour map type, image type, colour map fields, origin, width,
// height, bits per pixel, image descriptor; the image ID follows.
constexpr size_t kHeaderBytes = 18;

}  // namespace

bool Image::decodeTGA(const uint8_t* data, size_t size)
{
    using loaders::readU16;
    if (!data || size < 3 || data[2] != kTgaTrueColor || size < kHeaderBytes)
        return false;
    const int32_t width = readU16(data + 12);
    const int32_t height = readU16(data + 14);
    const int32_t channels = data[16] / 8;
    if (!plat::bitmapSize(width, height, channels).sidesFit)
        return false;
    if (!create(width, height, channels))
        return false;

    // Rows are not padded in the file: the spare bytes of each line stay. A
    // file that ends early fails the load; the line it ends in keeps the
    // bytes it got.
    size_t position = kHeaderBytes + data[0];
    const size_t rowBytes = size_t(mWidth) * size_t(mChannels);
    for (int32_t n = 0; n < mHeight; ++n) {
        const size_t available = position < size ? std::min(size - position, rowBytes) : 0;
        std::memcpy(getLinePtr(n), data + std::min(position, size), available);
        if (available < rowBytes)
            return false;
        position += rowBytes;
    }
    return true;
}

bool Image::loadTGA(const char* path)
{
    loaders::FileBytes file;
    return loaders::readWholeFile(path, &file) && decodeTGA(file.data.get(), file.size);
}
