#include "jovimage.h"

#include "jovassert.h"

#include <algorithm>
#include <cstring>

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

// The blend of one byte: d moves toward s by weight a / 256, rounded with
// the +255 so that weight 0 keeps d exactly. This is the definition every
// faster blend kernel must reproduce. An opaque weight is not a copy: a
// source byte below the destination's comes out one higher.
inline uint8_t blendByte(int32_t s, int32_t d, int32_t a)
{
    return uint8_t(d + (((s - d) * a + 255) >> 8));
}

inline bool matchesKey(const uint8_t* s, uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue)
{
    return s[2] == keyRed && s[1] == keyGreen && s[0] == keyBlue;
}

// Per-line kernels. Callers do the clipping; dst is always 4 bytes a pixel
// except in copyLine, src steps by srcChannels.

void copyLine(uint8_t* dst, int32_t dstChannels, const uint8_t* src, int32_t srcChannels, int32_t count)
{
    if (dstChannels == srcChannels) {
        std::memcpy(dst, src, size_t(count) * size_t(srcChannels));
        return;
    }
    // 3 to 4 channels: the copy is opaque; 4 to 3: the alpha is dropped.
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
void alphaLine(uint8_t* dst, const uint8_t* src, int32_t srcChannels, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t a = srcChannels == 4 ? src[3] : 255;
        dst[2] = blendByte(src[2], dst[2], a);
        dst[1] = blendByte(src[1], dst[1], a);
        dst[0] = blendByte(src[0], dst[0], a);
        dst[3] = blendByte(a, dst[3], a);
        dst += 4;
        src += srcChannels;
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

}  // namespace

template <typename LineOp>
void Image::blitLines(const Image& src, int32_t x, int32_t y, Rect* rect, bool perPixel, LineOp lineOp)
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

    // From the rectangle's top row down: lines count from the bottom.
    int32_t dstLine = mHeight - 1 - dy;
    for (int32_t srcLine = src.mHeight - 1 - top; srcLine > src.mHeight - 1 - bottom; --srcLine, --dstLine)
        lineOp(getLinePtr(dstLine) + mChannels * dx, src.getLinePtr(srcLine) + src.mChannels * left, right - left);
}

void Image::blit(const Image& src, int32_t x, int32_t y, Rect* rect)
{
    const int32_t dstChannels = mChannels;
    const int32_t srcChannels = src.getChannels();
    blitLines(src, x, y, rect, false, [=](uint8_t* d, const uint8_t* s, int32_t count) {
        copyLine(d, dstChannels, s, srcChannels, count);
    });
}

void Image::blitAlpha(const Image& src, int32_t x, int32_t y, Rect* rect)
{
    const int32_t srcChannels = src.getChannels();
    blitLines(src, x, y, rect, true, [=](uint8_t* d, const uint8_t* s, int32_t count) {
        alphaLine(d, s, srcChannels, count);
    });
}

void Image::blitColorKey(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t keyRed, uint8_t keyGreen,
                         uint8_t keyBlue)
{
    const int32_t srcChannels = src.getChannels();
    blitLines(src, x, y, rect, true, [=](uint8_t* d, const uint8_t* s, int32_t count) {
        colorKeyLine(d, s, srcChannels, count, keyRed, keyGreen, keyBlue);
    });
}

void Image::blitBlend(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t alpha)
{
    const int32_t srcChannels = src.getChannels();
    blitLines(src, x, y, rect, true, [=](uint8_t* d, const uint8_t* s, int32_t count) {
        blendLine(d, s, srcChannels, count, alpha);
    });
}

void Image::blitBlendColorKey(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t alpha, uint8_t keyRed,
                              uint8_t keyGreen, uint8_t keyBlue)
{
    const int32_t srcChannels = src.getChannels();
    blitLines(src, x, y, rect, true, [=](uint8_t* d, const uint8_t* s, int32_t count) {
        blendColorKeyLine(d, s, srcChannels, count, alpha, keyRed, keyGreen, keyBlue);
    });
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
    const float xRatio = ratio(w, mWidth);
    const float yRatio = ratio(h, mHeight);
    const int32_t channels = mChannels;

    for (int32_t i = 0; i < mHeight; ++i) {
        float sy = float((i + 0.5) * double(yRatio) - 0.5);
        if (sy < 0)
            sy = 0;
        int32_t y0 = int32_t(sy);
        if (y0 >= h)
            y0 = h - 1;
        const float fy = float(double(sy) - y0);
        const float gy = float(1.0 - double(fy));
        const uint8_t* lineA = src.getLinePtr(y0);
        const uint8_t* lineB = y0 == h - 1 ? lineA : src.getLinePtr(y0 + 1);

        uint8_t* dst = getLinePtr(i);
        for (int32_t j = 0; j < mWidth; ++j) {
            float sx = float((j + 0.5) * double(xRatio) - 0.5);
            if (sx < 0)
                sx = 0;
            int32_t x0 = int32_t(sx);
            int32_t x1 = x0 + 1;
            if (x0 >= w - 1) {
                x0 = w - 1;
                x1 = x0;
            }
            const float fx = float(double(sx) - x0);
            const float gx = float(1.0 - double(fx));
            const float wA0 = float(double(gy) * double(gx));
            const float wB0 = float(double(fy) * double(gx));
            const float wA1 = float(double(gy) * double(fx));
            const float wB1 = float(double(fy) * double(fx));

            const uint8_t* a0 = lineA + x0 * channels;
            const uint8_t* b0 = lineB + x0 * channels;
            const uint8_t* a1 = lineA + x1 * channels;
            const uint8_t* b1 = lineB + x1 * channels;
            for (int32_t k : {2, 1, 0, 3}) {
                if (k >= channels)
                    continue;
                // Only the first product is truncated before the sum; the
                // sum is truncated too, so results can only come out low.
                double v = double(int32_t(double(a0[k]) * double(wA0)));
                v = v + double(b0[k]) * double(wB0);
                v = v + double(a1[k]) * double(wA1);
                v = v + double(b1[k]) * double(wB1);
                dst[k] = uint8_t(int32_t(v));
            }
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
