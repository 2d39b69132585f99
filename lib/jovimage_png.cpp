// PNG files: 8-bit RGBA pictures only, decoded by libpng from memory.
#include "jovimage.h"

#include "jovimage_loaders.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Largest ancillary chunk libpng may allocate for (text, profiles, ...).
constexpr png_alloc_size_t kMaxPngChunkBytes = 8 * 1024 * 1024;

// libpng's messages are cut at 196 characters; room for them whole.
constexpr size_t kMessageBytes = 256;

// The header chunk's sides, read before libpng so that a refusal names the
// side: the signature, the chunk's length and type (4 bytes each), width and
// height (4 each, big-endian).
constexpr size_t kSignatureBytes = 8;
constexpr size_t kHeaderTypeOffset = 12;
constexpr size_t kHeaderWidthOffset = 16;
constexpr size_t kHeaderHeightOffset = 20;
constexpr size_t kHeaderSidesEnd = 24;

// What libpng said during one decode: its error, and its last warning (the
// detail behind some errors, such as which header field is invalid).
struct PngMessages {
    char mError[kMessageBytes] = "";
    char mWarning[kMessageBytes] = "";
};

// The unread part of the bytes being decoded.
struct PngInput {
    const uint8_t* position;
    const uint8_t* end;
};

void keepMessage(char (&kept)[kMessageBytes], png_const_charp message)
{
    std::snprintf(kept, sizeof kept, "%s", message ? message : "");
}

// libpng's error function: the message is kept for the reason, nothing is
// printed, and the decode jumps back to its recovery point.
void pngErrorCallback(png_structp pngPtr, png_const_charp message)
{
    keepMessage(static_cast<PngMessages*>(png_get_error_ptr(pngPtr))->mError, message);
    png_longjmp(pngPtr, 1);
}

void pngWarningCallback(png_structp pngPtr, png_const_charp message)
{
    keepMessage(static_cast<PngMessages*>(png_get_error_ptr(pngPtr))->mWarning, message);
}

// libpng's read function: the next length bytes of the input. A request
// past its end means a damaged file; png_error does not return but jumps
// back to the decode's recovery point.
void pngReadCallback(png_structp pngPtr, png_bytep data, png_size_t length)
{
    PngInput* input = static_cast<PngInput*>(png_get_io_ptr(pngPtr));
    if (length > size_t(input->end - input->position))
        png_error(pngPtr, "truncated");
    std::memcpy(data, input->position, length);
    input->position += length;
}

// The steps of a decode, each false when libpng reports an error. Kept apart
// from decodePng so that no local changed after setjmp is used after the
// jump.
bool readPngInfo(png_structp pngPtr, png_infop infoPtr, PngInput* input)
{
    if (setjmp(png_jmpbuf(pngPtr)))
        return false;
    png_set_read_fn(pngPtr, input, pngReadCallback);
    png_read_info(pngPtr, infoPtr);
    return true;
}

// Every pass of an interlaced picture too, straight into rows; then the
// chunks after the pixels, so that a damaged end still fails the load.
bool readPngRows(png_structp pngPtr, png_infop infoPtr, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(pngPtr)))
        return false;
    png_set_interlace_handling(pngPtr);
    png_read_update_info(pngPtr, infoPtr);
    png_read_image(pngPtr, rows);
    png_read_end(pngPtr, nullptr);
    return true;
}

// libpng's error, with its last warning where that adds to it.
std::string pngFailure(const PngMessages& messages)
{
    std::string reason = messages.mError;
    if (messages.mWarning[0] != '\0' && reason.find(messages.mWarning) == std::string::npos)
        reason += std::string(" (") + messages.mWarning + ")";
    return reason;
}

uint32_t readU32BigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Why a picture of another kind than 8-bit RGBA is refused.
std::string kindRefusal(int colorType, int bitDepth)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: return "palette image";
    case PNG_COLOR_TYPE_GRAY: return "greyscale image";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "greyscale image with alpha";
    case PNG_COLOR_TYPE_RGB: return "RGB image without alpha";
    }
    return std::to_string(bitDepth) + "-bit channels";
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

enum class PngResult { Loaded, OtherKind, Refused };

PngResult decodePng(Image& image, const uint8_t* data, size_t size, std::string& reason)
{
    if (!data)
        size = 0;
    if (size > 0 && png_sig_cmp(data, 0, std::min(size, kSignatureBytes)) != 0) {
        reason = "not a PNG file";
        return PngResult::Refused;
    }
    if (size < kSignatureBytes) {
        reason = loaders::truncated(size, kSignatureBytes);
        return PngResult::Refused;
    }
    if (size > size_t(loaders::kMaxFileBytes)) {
        reason = "longer than " + std::to_string(loaders::kMaxFileBytes) + " bytes";
        return PngResult::Refused;
    }
    if (size >= kHeaderSidesEnd && std::memcmp(data + kHeaderTypeOffset, "IHDR", 4) == 0
        && !loaders::sidesFit(readU32BigEndian(data + kHeaderWidthOffset), readU32BigEndian(data + kHeaderHeightOffset),
                              reason))
        return PngResult::Refused;

    PngMessages messages;
    PngReader reader;
    reader.mPngPtr = png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, pngErrorCallback, pngWarningCallback);
    if (reader.mPngPtr)
        reader.mInfoPtr = png_create_info_struct(reader.mPngPtr);
    if (reader.mInfoPtr)
        reader.mEndInfo = png_create_info_struct(reader.mPngPtr);
    if (!reader.mEndInfo) {
        reason = "out of memory for the decoder";
        return PngResult::Refused;
    }
    // libpng refuses larger pictures in the header, before it allocates rows.
    png_set_user_limits(reader.mPngPtr, png_uint_32(Image::kMaxSide), png_uint_32(Image::kMaxSide));
    png_set_chunk_malloc_max(reader.mPngPtr, kMaxPngChunkBytes);
    // The ancillary chunks (text, profiles, gamma, ...) do not change the
    // untransformed rows, so they are skipped unread. That also stops a
    // chunk whose length is a lie from making libpng allocate (and clear)
    // that length: its size limit for them only warns.
    png_set_keep_unknown_chunks(reader.mPngPtr, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    PngInput input = {data, data + size};
    // The header decides before any pixel is decoded, so a refused picture
    // costs no more than its header.
    if (!readPngInfo(reader.mPngPtr, reader.mInfoPtr, &input)) {
        reason = pngFailure(messages);
        return PngResult::Refused;
    }
    const int bitDepth = png_get_bit_depth(reader.mPngPtr, reader.mInfoPtr);
    if (bitDepth != 8 || png_get_channels(reader.mPngPtr, reader.mInfoPtr) != 4) {
        reason = kindRefusal(png_get_color_type(reader.mPngPtr, reader.mInfoPtr), bitDepth);
        return PngResult::OtherKind;
    }
    // Within the user limits above, so both fit a side.
    const int32_t width = int32_t(png_get_image_width(reader.mPngPtr, reader.mInfoPtr));
    const int32_t height = int32_t(png_get_image_height(reader.mPngPtr, reader.mInfoPtr));
    // Decoded beside the image, which keeps its picture when the rest of
    // the file is damaged.
    Image decoded;
    if (!loaders::createImage(decoded, width, height, 32, reason))
        return PngResult::Refused;

    // PNG rows run top row first: the top row goes to the last line. They
    // are decoded in place, red, green, blue, alpha, then each pixel is
    // reordered to blue, green, red, alpha.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t n = 0; n < height; ++n)
        rows[size_t(height - 1 - n)] = decoded.getLinePtr(n);
    if (!readPngRows(reader.mPngPtr, reader.mInfoPtr, rows.data())) {
        reason = pngFailure(messages);
        return PngResult::Refused;
    }
    for (int32_t n = 0; n < height; ++n) {
        uint8_t* pixel = decoded.getLinePtr(n);
        for (int32_t x = 0; x < width; ++x, pixel += 4)
            std::swap(pixel[0], pixel[2]);
    }
    image.swap(decoded);
    return PngResult::Loaded;
}

}  // namespace

bool Image::decodePNG(const uint8_t* data, size_t size, std::string& reason)
{
    return decodePng(*this, data, size, reason) == PngResult::Loaded;
}

bool Image::decodePNG(const uint8_t* data, size_t size)
{
    std::string reason;
    const PngResult result = decodePng(*this, data, size, reason);
    if (result == PngResult::OtherKind)
        plat::messageBox(nullptr, "PNG Load Error - only 32 bit supported", "PNG Load Error",
                         plat::kMbIconError | plat::kMbOk);
    return result == PngResult::Loaded;
}

bool Image::loadPNG(const char* path, std::string& reason)
{
    loaders::FileBytes file;
    return loaders::readWholeFile(path, &file, reason) && decodePNG(file.data.get(), file.size, reason);
}

bool Image::loadPNG(const char* path)
{
    loaders::FileBytes file;
    std::string reason;
    return loaders::readWholeFile(path, &file, reason) && decodePNG(file.data.get(), file.size);
}
