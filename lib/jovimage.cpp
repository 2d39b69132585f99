#include "jovimage.h"

#include "jovassert.h"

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
    // Sizes are bounded before any product is formed, so the pitch below
    // cannot overflow.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        mPitch = 0;
        return false;
    }
    mPitch = width * channels;
    while (mPitch % 4 != 0)
        ++mPitch;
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
    if (!plat::deleteBitmap(mBitmap))
        return;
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
