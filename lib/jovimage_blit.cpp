// The six blits: one clip and line walk, a line rule each.
#include "jovimage.h"

#include "jovassert.h"
#include "jovkernels.h"

#include <algorithm>
#include <cstddef>

namespace {

using kernels::blendByte;

inline bool matchesKey(const uint8_t* s, uint8_t keyRed, uint8_t keyGreen, uint8_t keyBlue)
{
    return s[2] == keyRed && s[1] == keyGreen && s[0] == keyBlue;
}

// Per-line loops of the conversions and of the three blits the editor does
// not use; the 4-channel copy, blend and over are in jovkernels. Callers do the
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

void Image::blitOver(const Image& src, int32_t x, int32_t y, Rect* rect)
{
    if (src.getChannels() == 4) {
        blitRect(src, x, y, rect, true, kernels::composeOver);
        return;
    }
    blitRect(src, x, y, rect, true,
             eachLine([](uint8_t* d, const uint8_t* s, int32_t count) { convertLine(d, 4, s, 3, count); }));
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
