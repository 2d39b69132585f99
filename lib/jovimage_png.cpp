// PNG files: 8-bit RGBA pictures only, decoded by libpng from memory.
#include "jovimage.h"

#include "jovimage_loaders.h"

#include <png.h>

#include <cstring>

namespace {

// Largest ancillary chunk libpng may allocate for (text, profiles, ...).
constexpr png_alloc_size_t kMaxPngChunkBytes = 8 * 1024 * 1024;

// The unread part of the bytes being decoded.
struct PngInput {
    const uint8_t* position;
    const uint8_t* end;
};

// libpng's read function: the next length bytes of the input. A request
// past its end means a damaged file; png_error does not return but jumps
// back to the decode's recovery point.
void pngReadCallback(png_structp pngPtr, png_bytep data, png_size_t length)
{
    PngInput* input = static_cast<PngInput*>(png_get_io_ptr(pngPtr));
    if (length > size_t(input->end - input->position))
        png_error(pngPtr, "read past the end of the file");
    std::memcpy(data, input->position, length);
    input->position += length;
}

// Decodes the whole picture; false when libpng reports an error. Kept apart
// from decodePNG so that no local changed after setjmp is used after the jump.
bool readPng(png_structp pngPtr, png_infop infoPtr, PngInput* input)
{
    if (setjmp(png_jmpbuf(pngPtr)))
        return false;
    png_set_read_fn(pngPtr, input, pngReadCallback);
    png_read_png(pngPtr, infoPtr, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// The libpng structures of one decode, destroyed with it (null: not made).
struct PngReader {
    png_structp mPngPtr = nullptr;
    png_infop mInfoPtr = nullptr;
    png_infop mEndInfo = nullptr;

    ~PngReader()
    {
        if (mPngPtr)
            png_destroy_read_struct(&mPngPtr, mInfoPtr ? &mInfoPtr : nullptr, mEndInfo ? &mEndInfo : nullptr);
    }
};

}  // namespace

bool Image::decodePNG(const uint8_t* data, size_t size)
{
    if (!data || size < 8 || size > size_t(loaders::kMaxFileBytes) || png_sig_cmp(data, 0, 8) != 0)
        return false;

    PngReader reader;
    reader.mPngPtr = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!reader.mPngPtr)
        return false;
    reader.mInfoPtr = png_create_info_struct(reader.mPngPtr);
    if (!reader.mInfoPtr)
        return false;
    reader.mEndInfo = png_create_info_struct(reader.mPngPtr);
    if (!reader.mEndInfo)
        return false;
    // libpng refuses larger pictures in the header, before it allocates rows.
    png_set_user_limits(reader.mPngPtr, png_uint_32(kMaxSide), png_uint_32(kMaxSide));
    png_set_chunk_malloc_max(reader.mPngPtr, kMaxPngChunkBytes);
    // The ancillary chunks (text, profiles, gamma, ...) do not change the
    // untransformed rows, so they are skipped unread. That also stops a
    // chunk whose length is a lie from making libpng allocate (and clear)
    // that length: its size limit for them only warns.
    png_set_keep_unknown_chunks(reader.mPngPtr, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    PngInput input = {data, data + size};
    if (!readPng(reader.mPngPtr, reader.mInfoPtr, &input))
        return false;

    if (png_get_bit_depth(reader.mPngPtr, reader.mInfoPtr) != 8
        || png_get_channels(reader.mPngPtr, reader.mInfoPtr) != 4) {
        plat::messageBox(nullptr, "PNG Load Error - only 32 bit supported", "PNG Load Error",
                         plat::kMbIconError | plat::kMbOk);
        return false;
    }
    // Within the user limits above, so both fit a side.
    const int32_t width = int32_t(png_get_image_width(reader.mPngPtr, reader.mInfoPtr));
    const int32_t height = int32_t(png_get_image_height(reader.mPngPtr, reader.mInfoPtr));
    if (!create(width, height, 4))
        return false;

    // PNG rows run top row first in red, green, blue, alpha: the top row
    // goes to the last line, each pixel reordered to blue, green, red, alpha.
    png_bytepp rows = png_get_rows(reader.mPngPtr, reader.mInfoPtr);
    int32_t sourceRow = height - 1;
    for (int32_t n = 0; n < height; ++n, --sourceRow) {
        uint8_t* dst = getLinePtr(n);
        const uint8_t* src = rows[sourceRow];
        for (int32_t x = 0; x < width; ++x, dst += 4, src += 4) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            dst[3] = src[3];
        }
    }
    return true;
}

bool Image::loadPNG(const char* path)
{
    loaders::FileBytes file;
    return loaders::readWholeFile(path, &file) && decodePNG(file.data.get(), file.size);
}
