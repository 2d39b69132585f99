// Scaling: nearest neighbour and bilinear.
//
// The results are defined in double arithmetic: ratios are rounded to float
// once, and every product of a byte and a weight is formed in double. Both
// images are meant to have 4 channels; with other counts a pixel is
// min(channels) bytes, so nothing is read or written outside either image.
#include "jovimage.h"

#include "jovassert.h"
#include "jovkernels.h"

#include <algorithm>
#include <cstring>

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
