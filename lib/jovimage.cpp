// The image buffer and its fills.
#include "jovimage.h"

#include "jovassert.h"
#include "platform/bitmapsize.h"

#include <cstring>
#include <utility>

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

void Image::swap(Image& other)
{
    std::swap(mWidth, other.mWidth);
    std::swap(mHeight, other.mHeight);
    std::swap(mChannels, other.mChannels);
    std::swap(mPitch, other.mPitch);
    std::swap(mDC, other.mDC);
    std::swap(mBits, other.mBits);
    std::swap(mBitmap, other.mBitmap);
    std::swap(mOldBitmap, other.mOldBitmap);
}

bool Image::create(int32_t width, int32_t height, int32_t channels)
{
    release();
    mWidth = width;
    mHeight = height;
    mChannels = channels;
    // The requested fields stay even when refused; a pitch beyond 32 bits
    // (only with an absurd channel count) is reported as 0.
    const plat::BitmapSize size = plat::bitmapSize(width, height, channels);
    mPitch = (size.pitch >= INT32_MIN && size.pitch <= INT32_MAX) ? int32_t(size.pitch) : 0;
    if (!size.fits)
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
