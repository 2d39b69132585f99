// The loaders: BMP, TGA and PNG files and bitmap resources.
//
// Files may be damaged or hostile. Every size read from one is bounded
// before anything is allocated or multiplied, and the PNG decoder reads only
// from a buffer whose end it knows, so a bad file can only fail the load.
#include "jovimage.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The next unread byte of the PNG file being loaded, and the end of its
// buffer. Module-wide, so PNG loads must not overlap.
const uint8_t* gPngReadPos = nullptr;
const uint8_t* gPngReadEnd = nullptr;

constexpr uint16_t kBmpType = 0x4D42;  // "BM"
constexpr uint8_t kTgaTrueColor = 2;   // uncompressed true-colour
// A PNG file is read into memory whole; larger ones are refused.
constexpr long kMaxPngFileBytes = 0x7FFFFFFF;
// Largest ancillary chunk libpng may allocate for (text, profiles, ...).
constexpr png_alloc_size_t kMaxPngChunkBytes = 8 * 1024 * 1024;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File openForReading(const char* path)
{
    return File(path ? std::fopen(path, "rb") : nullptr);
}

bool readExactly(FILE* file, void* data, size_t size)
{
    return std::fread(data, 1, size, file) == size;
}

// The file's length in bytes, or -1 when it cannot be told. The read
// position is back at the start afterwards.
long fileLength(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long length = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return length;
}

// Little-endian fields of a file header.
uint16_t readU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t readS32(const uint8_t* p)
{
    return int32_t(readU32(p));
}

// A side a picture may have. Checked before create, so that a file with an
// absurd size fails without touching the image and no product overflows.
bool isSideInRange(int64_t side)
{
    return side > 0 && side <= Image::kMaxSide;
}

// libpng's read function: the next length bytes of the whole-file buffer. A
// request past its end means a damaged file; png_error does not return but
// jumps back to the load's recovery point.
void pngReadCallback(png_structp pngPtr, png_bytep data, png_size_t length)
{
    if (length > size_t(gPngReadEnd - gPngReadPos))
        png_error(pngPtr, "read past the end of the file");
    std::memcpy(data, gPngReadPos, length);
    gPngReadPos += length;
}

// Decodes the whole picture; false when libpng reports an error. Kept apart
// from loadPNG so that no local changed after setjmp is used after the jump.
bool decodePng(png_structp pngPtr, png_infop infoPtr, png_bytep buffer)
{
    if (setjmp(png_jmpbuf(pngPtr)))
        return false;
    png_set_read_fn(pngPtr, buffer, pngReadCallback);
    png_read_png(pngPtr, infoPtr, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// The libpng structures of one load, destroyed with it (null: not made).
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

bool Image::loadBMP(const char* path)
{
    File file = openForReading(path);
    if (!file)
        return false;
    uint8_t bitmapFileHeader[14];
    uint8_t info[40];
    if (!readExactly(file.get(), bitmapFileHeader, sizeof bitmapFileHeader)
        || readU16(bitmapFileHeader) != kBmpType)
        return false;
    if (!readExactly(file.get(), info, sizeof info))
        return false;

    const uint32_t pixelOffset = readU32(bitmapFileHeader + 10);
    const int32_t width = readS32(info + 4);
    const int32_t storedHeight = readS32(info + 8);
    const int32_t channels = readU16(info + 14) / 8;
    // A negative height marks a file that stores its top row first.
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -int64_t(storedHeight) : int64_t(storedHeight);
    if (!isSideInRange(width) || !isSideInRange(height))
        return false;
    const long length = fileLength(file.get());
    if (length < 0 || pixelOffset > uint64_t(length))
        return false;

    if (!create(width, int32_t(height), channels))
        return false;
    if (std::fseek(file.get(), long(pixelOffset), SEEK_SET) != 0)
        return true;
    // Where the file ends early, the remaining lines keep create's zeros.
    for (int32_t row = 0; row < mHeight; ++row) {
        uint8_t* line = getLinePtr(topDown ? mHeight - 1 - row : row);
        if (std::fread(line, 1, size_t(mPitch), file.get()) != size_t(mPitch))
            break;
    }
    return true;
}

bool Image::loadTGA(const char* path)
{
    File file = openForReading(path);
    if (!file)
        return false;
    uint8_t start[3];  // ID length, colour map type, image type
    if (!readExactly(file.get(), start, sizeof start) || start[2] != kTgaTrueColor)
        return false;
    const uint8_t idLength = start[0];
    uint8_t header[14];  // colour map fields, origin, width, height, bits per pixel
    if (!readExactly(file.get(), header, sizeof header))
        return false;

    const int32_t width = readU16(header + 9);
    const int32_t height = readU16(header + 11);
    const int32_t channels = header[13] / 8;
    if (!isSideInRange(width) || !isSideInRange(height))
        return false;
    if (!create(width, height, channels))
        return false;

    // Past the image descriptor and the image ID.
    if (std::fseek(file.get(), long(idLength) + 1, SEEK_CUR) != 0)
        return false;
    // Rows are not padded in the file: the spare bytes of each line stay.
    const size_t rowBytes = size_t(mWidth) * size_t(mChannels);
    for (int32_t n = 0; n < mHeight; ++n) {
        if (!readExactly(file.get(), getLinePtr(n), rowBytes))
            return false;
    }
    return true;
}

bool Image::loadPNG(const char* path)
{
    File file = openForReading(path);
    if (!file)
        return false;
    const long length = fileLength(file.get());
    if (length < 0 || length > kMaxPngFileBytes)
        return false;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size_t(length)]);
    if (!buffer || !readExactly(file.get(), buffer.get(), size_t(length)))
        return false;
    gPngReadPos = buffer.get();
    gPngReadEnd = buffer.get() + length;
    if (length < 8 || png_sig_cmp(buffer.get(), 0, 8) != 0)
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
    if (!decodePng(reader.mPngPtr, reader.mInfoPtr, buffer.get()))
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

bool Image::loadResource(uint16_t id)
{
    plat::Bitmap* bitmap = plat::loadBitmapResource(id);
    if (!bitmap)
        return false;
    plat::DeviceContext* memDC = plat::createMemoryDC();
    plat::Bitmap* oldBitmap = memDC ? plat::selectBitmap(memDC, bitmap) : nullptr;

    bool loaded = false;
    if (oldBitmap) {
        plat::BitmapInfo info = {};
        if (plat::getBitmapInfo(bitmap, plat::kBitmapInfoSize, &info) == plat::kBitmapInfoSize
            && create(info.width, info.height, info.bitsPerPixel / 8)) {
            plat::blitDC(getDC(), 0, 0, getWidth(), getHeight(), memDC, 0, 0);
            loaded = true;
        }
        plat::selectBitmap(memDC, oldBitmap);
    }
    if (memDC)
        plat::deleteDC(memDC);
    plat::deleteBitmap(bitmap);
    return loaded;
}
