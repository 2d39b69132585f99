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
    // TODO(image): pitch rule, limits, DIB section
    return false;
}

void Image::release()
{
}

uint8_t* Image::getLinePtr(int32_t lineNum) const
{
    JOV_ASSERT(lineNum >= 0 && lineNum < mHeight);
    return mBits + lineNum * mPitch;
}
