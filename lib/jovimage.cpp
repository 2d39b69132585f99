#include "jovimage.h"

#include "jovassert.h"
#include "jovkernels.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

Image::Image()
    : mWidth(0), mHeight(0), mChannels(0), mPitch(0), mDC(nullptr), mBits(nullptr), mBitmap(nullptr),
      mOldBitmap(nullptr)
{
}

Image::~Image()
{
    if (mOldBitmap) {
        plat::selectBitmap(mDC, mOldBitmap);
        plat::deleteDC(mDC);
    }
    if (mBitmap)
        plat::deleteBitmap(mBitmap);
}

bool Image::create(int32_t width, int32_t height, int32_t channels)
{
    release();
    mWidth = width;
    mHeight = height;
    mChannels = channels;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        mPitch = 0;
        return false;
    }
    // The width is bounded but the channel count is not checked yet, so the
    // product is formed in 64 bits; a pitch beyond 32 bits is reported as 0.
    int64_t pitch = int64_t(width) * channels;
    while (pitch % 4 != 0)
        ++pitch;
    mPitch = (pitch >= INT32_MIN && pitch <= INT32_MAX) ? int32_t(pitch) : 0;
    if (channels != 3 && channels != 4)
        return false;

    plat::BitmapHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = uint16_t(8 * channels);
    header.compression = plat::kCompressionRgb;

    mDC = plat::createMemoryDC();
    if (!mDC)
        return false;
    mBitmap = plat::createDibSection(mDC, header, &mBits);
    if (!mBitmap) {
        mBits = nullptr;
        plat::deleteDC(mDC);
        mDC = nullptr;
        return false;
    }
    mOldBitmap = plat::selectBitmap(mDC, mBitmap);
    if (!mOldBitmap) {
        // Nothing is selected, so neither release nor destruction would
        // give these back.
        plat::deleteBitmap(mBitmap);
        plat::deleteDC(mDC);
        mBitmap = nullptr;
        mBits = nullptr;
        mDC = nullptr;
        return false;
    }
    return true;
}

void Image::release()
{
    if (!mOldBitmap)
        return;
    if (!plat::selectBitmap(mDC, mOldBitmap))
        return;
    if (mBitmap && !plat::deleteBitmap(mBitmap))
        return;
    // The bitmap and its pixels are gone even if the context cannot be
    // deleted below: a later release or the destructor must not touch them.
    mBitmap = nullptr;
    mBits = nullptr;
    if (!plat::deleteDC(mDC))
        return;
    mWidth = 0;
    mHeight = 0;
    mChannels = 0;
    mPitch = 0;
    mDC = nullptr;
    mBits = nullptr;
    mBitmap = nullptr;
    mOldBitmap = nullptr;
}

uint8_t* Image::getLinePtr(int32_t lineNum) const
{
    JOV_ASSERT(lineNum >= 0 && lineNum < mHeight);
    return mBits + lineNum * mPitch;
}

// ---------------------------------------------------------------------------
// Fills

void Image::clear(uint8_t red, uint8_t blue, uint8_t green)
{
    if (!mBits)
        return;
    uint8_t* first = getLinePtr(0);
    uint8_t* pixel = first;
    for (int32_t column = 0; column < mWidth; ++column) {
        pixel[2] = red;
        pixel[1] = green;
        pixel[0] = blue;
        pixel += mChannels;
    }
    // Whole lines, spare bytes and alpha included, so every line ends equal
    // to line 0.
    for (int32_t line = 1; line < mHeight; ++line)
        std::memcpy(getLinePtr(line), first, size_t(mPitch));
}

void Image::fill(uint8_t red, uint8_t green, uint8_t blue)
{
    Rect whole(0, 0, mWidth, mHeight);
    fillRect(&whole, red, green, blue);
}

void Image::fillRect(Rect* rect, uint8_t red, uint8_t green, uint8_t blue)
{
    JOV_ASSERT(rect != nullptr);
    if (!mBits)
        return;
    if (rect->left >= mWidth || rect->top >= mHeight)
        return;
    if (rect->right > mWidth)
        rect->right = mWidth;
    if (rect->bottom > mHeight)
        rect->bottom = mHeight;
    // Callers keep left and top inside the image; a negative one is trimmed
    // like right and bottom rather than written before the line.
    if (rect->left < 0)
        rect->left = 0;
    if (rect->top < 0)
        rect->top = 0;
    for (int32_t row = rect->top; row < rect->bottom; ++row) {
        uint8_t* pixel = getLinePtr(mHeight - 1 - row) + rect->left * mChannels;
        for (int32_t column = rect->left; column < rect->right; ++column) {
            pixel[2] = red;
            pixel[1] = green;
            pixel[0] = blue;
            pixel += mChannels;
        }
    }
}

// ---------------------------------------------------------------------------
// Blits

namespace {

using kernels::blendByte;

inline bool matchesKey(const uint8_t* s, uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue)
{
    return s[2] == keyRed && s[1] == keyGreen && s[0] == keyBlue;
}

// Per-line loops of the conversions and of the three blits the editor does
// not use; the 4-channel copy and blend are in jovkernels. Callers do the
// clipping; dst is always 4 bytes a pixel except in convertLine, src steps by
// srcChannels.

// 3 to 4 channels: the copy is opaque; 4 to 3: the alpha is dropped.
void convertLine(uint8_t* dst, int32_t dstChannels, const uint8_t* src, int32_t srcChannels, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        if (dstChannels == 4)
            dst[3] = 255;
        dst += dstChannels;
        src += srcChannels;
    }
}

// A 3-channel source has no alpha and counts as opaque.
void opaqueAlphaLine(uint8_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        dst[2] = blendByte(src[2], dst[2], 255);
        dst[1] = blendByte(src[1], dst[1], 255);
        dst[0] = blendByte(src[0], dst[0], 255);
        dst[3] = blendByte(255, dst[3], 255);
        dst += 4;
        src += 3;
    }
}

void colorKeyLine(uint8_t* dst, const uint8_t* src, int32_t srcChannels, int32_t count, uint8_t keyRed,
                  uint8_t keyGreen, uint8_t keyBlue)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!matchesKey(src, keyRed, keyGreen, keyBlue)) {
            dst[2] = src[2];
            dst[1] = src[1];
            dst[0] = src[0];
        }
        dst += 4;
        src += srcChannels;
    }
}

void blendLine(uint8_t* dst, const uint8_t* src, int32_t srcChannels, int32_t count, int32_t alpha)
{
    for (int32_t i = 0; i < count; ++i) {
        dst[2] = blendByte(src[2], dst[2], alpha);
        dst[1] = blendByte(src[1], dst[1], alpha);
        dst[0] = blendByte(src[0], dst[0], alpha);
        dst += 4;
        src += srcChannels;
    }
}

void blendColorKeyLine(uint8_t* dst, const uint8_t* src, int32_t srcChannels, int32_t count, int32_t alpha,
                       uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!matchesKey(src, keyRed, keyGreen, keyBlue)) {
            dst[2] = blendByte(src[2], dst[2], alpha);
            dst[1] = blendByte(src[1], dst[1], alpha);
            dst[0] = blendByte(src[0], dst[0], alpha);
        }
        dst += 4;
        src += srcChannels;
    }
}

// Trims the rectangle so that, placed at (x, y), it fits a width x height
// destination; false (nothing changed) when it misses it. The sums are
// formed in 64 bits: they decide as 32-bit ones do wherever those do not
// overflow, and every value stored back lies between the old left and right
// (or top and bottom), so it fits.
bool clipToDestination(int32_t width, int32_t height, int32_t& x, int32_t& y, Rect& rect)
{
    if (x >= width || y >= height)
        return false;
    if (int64_t(rect.bottom) - rect.top + y <= 0)
        return false;
    if (int64_t(rect.right) - rect.left + x <= 0)
        return false;
    if (int64_t(rect.right) - rect.left + x > width)
        rect.right = int32_t(int64_t(width) - x + rect.left);
    if (int64_t(rect.bottom) - rect.top + y > height)
        rect.bottom = int32_t(int64_t(height) - y + rect.top);
    if (x < 0) {
        rect.left = int32_t(int64_t(rect.left) - x);
        x = 0;
    }
    if (y < 0) {
        rect.top = int32_t(int64_t(rect.top) - y);
        y = 0;
    }
    return true;
}

// The line-by-line form of a blit's rectangle operation.
template <typename LineOp>
auto eachLine(LineOp lineOp)
{
    return [=](uint8_t* d, ptrdiff_t dstStep, const uint8_t* s, ptrdiff_t srcStep, int32_t count, int32_t lines) {
        for (int32_t line = 0; line < lines; ++line, d += dstStep, s += srcStep)
            lineOp(d, s, count);
    };
}

}  // namespace

template <typename RectOp>
void Image::blitRect(const Image& src, int32_t x, int32_t y, Rect* rect, bool perPixel, RectOp rectOp)
{
    JOV_ASSERT(rect != nullptr);
    // An image whose create failed may report a size but has no lines.
    if (!clipToDestination(mBits ? mWidth : 0, mBits ? mHeight : 0, x, y, *rect))
        return;
    if (perPixel)
        JOV_ASSERT(mChannels == 4);
    if (!mBits || !src.mBits)
        return;

    // Only the part of the rectangle inside the source is drawn, at the
    // place it would have had; for a rectangle inside the source this is the
    // whole trimmed rectangle.
    const int32_t left = std::max(rect->left, 0);
    const int32_t top = std::max(rect->top, 0);
    const int32_t right = std::min(rect->right, src.mWidth);
    const int32_t bottom = std::min(rect->bottom, src.mHeight);
    if (right <= left || bottom <= top)
        return;
    const int32_t dx = int32_t(int64_t(x) + left - rect->left);
    const int32_t dy = int32_t(int64_t(y) + top - rect->top);

    // From the rectangle's top row down: lines count from the bottom, so
    // both walks go to lower lines.
    rectOp(getLinePtr(mHeight - 1 - dy) + mChannels * dx, -ptrdiff_t(mPitch),
           src.getLinePtr(src.mHeight - 1 - top) + src.mChannels * left, -ptrdiff_t(src.mPitch), right - left,
           bottom - top);
}

void Image::blit(const Image& src, int32_t x, int32_t y, Rect* rect)
{
    const int32_t dstChannels = mChannels;
    const int32_t srcChannels = src.getChannels();
    if (dstChannels == srcChannels) {
        blitRect(src, x, y, rect, false,
                 [=](uint8_t* d, ptrdiff_t dstStep, const uint8_t* s, ptrdiff_t srcStep, int32_t count, int32_t lines) {
                     kernels::copyRect(d, dstStep, s, srcStep, size_t(count) * size_t(srcChannels), lines);
                 });
        return;
    }
    blitRect(src, x, y, rect, false, eachLine([=](uint8_t* d, const uint8_t* s, int32_t count) {
                 convertLine(d, dstChannels, s, srcChannels, count);
             }));
}

void Image::blitAlpha(const Image& src, int32_t x, int32_t y, Rect* rect)
{
    if (src.getChannels() == 4) {
        blitRect(src, x, y, rect, true, kernels::alphaRect);
        return;
    }
    blitRect(src, x, y, rect, true, eachLine(opaqueAlphaLine));
}

void Image::blitColorKey(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t keyRed, uint8_t keyGreen,
                         uint8_t keyBlue)
{
    const int32_t srcChannels = src.getChannels();
    blitRect(src, x, y, rect, true, eachLine([=](uint8_t* d, const uint8_t* s, int32_t count) {
                 colorKeyLine(d, s, srcChannels, count, keyRed, keyGreen, keyBlue);
             }));
}

void Image::blitBlend(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t alpha)
{
    const int32_t srcChannels = src.getChannels();
    blitRect(src, x, y, rect, true, eachLine([=](uint8_t* d, const uint8_t* s, int32_t count) {
                 blendLine(d, s, srcChannels, count, alpha);
             }));
}

void Image::blitBlendColorKey(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t alpha, uint8_t keyRed,
                              uint8_t keyGreen, uint8_t keyBlue)
{
    const int32_t srcChannels = src.getChannels();
    blitRect(src, x, y, rect, true, eachLine([=](uint8_t* d, const uint8_t* s, int32_t count) {
                 blendColorKeyLine(d, s, srcChannels, count, alpha, keyRed, keyGreen, keyBlue);
             }));
}

// ---------------------------------------------------------------------------
// Scaling
//
// The results are defined in double arithmetic: ratios are rounded to float
// once, and every product of a byte and a weight is formed in double. Both
// images are meant to have 4 channels; with other counts a pixel is
// min(channels) bytes, so nothing is read or written outside either image.

namespace {

// An integer over an integer, in double, kept as float.
inline float ratio(int32_t numerator, int32_t denominator)
{
    return float(double(numerator) / double(denominator));
}

}  // namespace

void Image::scaleNearest(const Image& src)
{
    scaleNearestRect(src, 0, 0, src.mWidth, src.mHeight);
}

void Image::scaleNearestRect(const Image& src, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!mBits || !src.mBits)
        return;
    // top and bottom are line numbers (line 0 at the bottom). The range is
    // kept inside the source.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, src.mWidth);
    bottom = std::min(bottom, src.mHeight);
    if (right <= left || bottom <= top)
        return;

    const float xRatio = ratio(right - left, mWidth);
    const float yRatio = ratio(bottom - top, mHeight);
    const size_t pixelBytes = size_t(std::min(mChannels, src.mChannels));
    for (int32_t i = 0; i < mHeight; ++i) {
        // The bounds only guard against a ratio rounded up past the end.
        const int32_t line = std::min(int32_t(double(i) * double(yRatio) + double(top)), bottom - 1);
        const uint8_t* srcLine = src.getLinePtr(line);
        uint8_t* dst = getLinePtr(i);
        for (int32_t j = 0; j < mWidth; ++j) {
            const int32_t column = left + std::min(int32_t(double(j) * double(xRatio)), right - left - 1);
            std::memcpy(dst, srcLine + column * src.mChannels, pixelBytes);
            dst += mChannels;
        }
    }
}

void Image::scaleBilinear(const Image& src)
{
    JOV_ASSERT(mChannels == src.getChannels());
    if (!mBits || !src.mBits)
        return;
    const int32_t w = src.mWidth;
    const int32_t h = src.mHeight;
    if (mChannels == 4) {
        kernels::scaleBilinear(mBits, mPitch, mWidth, mHeight, src.mBits, src.mPitch, w, h);
        return;
    }

    // Other channel counts: the same rule on the bytes each pixel has.
    const float xRatio = ratio(w, mWidth);
    const float yRatio = ratio(h, mHeight);
    const int32_t channels = mChannels;
    for (int32_t i = 0; i < mHeight; ++i) {
        const kernels::BilinearTap ty = kernels::bilinearTap(i, yRatio, h);
        const uint8_t* lineA = src.getLinePtr(ty.i0);
        const uint8_t* lineB = src.getLinePtr(ty.i1);
        uint8_t* dst = getLinePtr(i);
        for (int32_t j = 0; j < mWidth; ++j) {
            const kernels::BilinearTap tx = kernels::bilinearTap(j, xRatio, w);
            const float wA0 = float(double(ty.g) * double(tx.g));
            const float wB0 = float(double(ty.f) * double(tx.g));
            const float wA1 = float(double(ty.g) * double(tx.f));
            const float wB1 = float(double(ty.f) * double(tx.f));
            const uint8_t* a0 = lineA + tx.i0 * channels;
            const uint8_t* b0 = lineB + tx.i0 * channels;
            const uint8_t* a1 = lineA + tx.i1 * channels;
            const uint8_t* b1 = lineB + tx.i1 * channels;
            for (int32_t k = 0; k < channels; ++k)
                dst[k] = kernels::bilinearByte(a0[k], b0[k], a1[k], b1[k], wA0, wB0, wA1, wB1);
            dst += channels;
        }
    }
}

// ---------------------------------------------------------------------------
// Colour values

namespace {

inline float byteToComponent(uint8_t value)
{
    return float(double(value) / 255.0);
}

// trunc(component * 255), low 8 bits. Beyond 2^60 every double is a
// multiple of 256, so its low byte is 0; NaN also gives 0. The test keeps
// the integer conversion defined.
inline uint32_t componentToByte(float component)
{
    const double scaled = double(component) * 255.0;
    if (!(scaled > -0x1p60 && scaled < 0x1p60))
        return 0;
    return uint32_t(uint64_t(int64_t(scaled)) & 0xFF);
}

}  // namespace

Color::Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    set(red, green, blue, alpha);
}

void Color::set(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    r = byteToComponent(red);
    g = byteToComponent(green);
    b = byteToComponent(blue);
    a = byteToComponent(alpha);
}

uint32_t Color::pack() const
{
    return packColor(r, g, b, a);
}

uint32_t packColor(float r, float g, float b, float a)
{
    return componentToByte(r) << 24 | componentToByte(g) << 16 | componentToByte(b) << 8 | componentToByte(a);
}

// The loaders: BMP, TGA and PNG files and bitmap resources.
//
// Files may be damaged or hostile. Every size read from one is bounded
// before anything is allocated or multiplied, and the PNG decoder reads only
// from a buffer whose end it knows, so a bad file can only fail the load.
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
