// The pixel loops behind blitAlpha, blitOver, the opaque copies and
// scaleBilinear.
//
// Each rule has a scalar version, which is its definition, and SSE2 and
// AVX2 versions that must give the same bytes. The library takes the fastest
// path the processor runs (AVX2 is found at run time; SSE2 is the x86-64
// baseline); tests force each path in turn and compare. Internal to the
// library and its tests.
//
// Rectangles are walked line by line from a first line, each next line
// step bytes after the previous one (blits walk down the picture, so their
// step is minus the pitch). Callers do all clipping.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kernels {

enum class Path { Scalar, Sse2, Avx2 };

bool isSupported(Path path);
Path getPath();
// Every kernel takes this path from now on. False, and nothing changes,
// when the processor cannot run it.
bool setPath(Path path);

// --- blitAlpha

// One byte: d moves toward s by weight a / 256; the +255 makes weight 0
// keep d exactly. Weight 255 is not a copy: s below d comes out as s + 1.
inline uint8_t blendByte(int32_t s, int32_t d, int32_t a)
{
    return uint8_t(d + (((s - d) * a + 255) >> 8));
}

// A rectangle of 4-byte pixels, `count` wide and `lines` high: bytes 2, 1,
// 0 and 3 of each dst pixel blended toward src with src's byte 3 as the
// weight. Blocks that overlap are blended pixel by pixel in the walk's order.
void alphaRect(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count, int32_t lines);
void alphaRectScalar(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count,
                     int32_t lines);

// --- blitOver

// x / 255 rounded to the nearest integer, exactly for 0 <= x <= 65025 (no
// such x lies halfway).
inline int32_t div255(int32_t x)
{
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

// Straight-alpha source-over of one pixel, bytes 0 to 2 colours in any
// order and byte 3 alpha: out alpha = sa + da·(255 − sa)/255, each colour
// the mean of s's and d's weighted by sa·255 and da·(255 − sa), both
// rounded to nearest (colour halves up). Alpha 255 gives s exactly; alpha
// 0 leaves d, as does anything over a pixel of alpha 0 that s leaves at 0.
// Over an opaque d this is colour = div255(s·sa + d·(255 − sa)), alpha 255.
inline void overPixel(uint8_t* d, const uint8_t* s)
{
    const int32_t sa = s[3];
    const int32_t under = d[3] * (255 - sa);
    const int32_t weight = sa * 255 + under;  // out alpha × 255
    if (weight == 0)
        return;
    for (int32_t k = 0; k < 3; ++k)
        d[k] = uint8_t((2 * (s[k] * sa * 255 + d[k] * under) + weight) / (2 * weight));
    d[3] = uint8_t(div255(weight));
}

// A rectangle of 4-byte pixels, `count` wide and `lines` high: each src
// pixel composed over its dst pixel by overPixel. Blocks that overlap go
// pixel by pixel in the walk's order.
void composeOver(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count, int32_t lines);
void composeOverScalar(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count,
                       int32_t lines);

// --- Opaque copies

// The first `bytes` bytes of every one of `lines` lines, copied unchanged,
// each line as one block; blocks that overlap go line by line in the walk's
// order.
void copyRect(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, size_t bytes, int32_t lines);

// --- scaleBilinear

// Where one destination column (or line) samples the source: the two
// source columns and their weights, by the scaling rule.
struct BilinearTap {
    int32_t i0;
    int32_t i1;
    float f;  // weight of i1
    float g;  // weight of i0
};

// Destination index j on an axis whose source is size long.
inline BilinearTap bilinearTap(int32_t j, float ratio, int32_t size)
{
    float s = float((j + 0.5) * double(ratio) - 0.5);
    if (s < 0)
        s = 0;
    BilinearTap tap;
    tap.i0 = int32_t(s);
    tap.i1 = tap.i0 + 1;
    if (tap.i0 >= size - 1) {
        tap.i0 = size - 1;
        tap.i1 = tap.i0;
    }
    tap.f = float(double(s) - tap.i0);
    tap.g = float(1.0 - double(tap.f));
    return tap;
}

// One byte from its four neighbours a0, b0 (column i0 of lines A and B)
// and a1, b1 (column i1). Only the first product is truncated before the
// sum, and the sum is truncated, both in double.
inline uint8_t bilinearByte(uint8_t a0, uint8_t b0, uint8_t a1, uint8_t b1, float wA0, float wB0, float wA1, float wB1)
{
    double v = double(int32_t(double(a0) * double(wA0)));
    v = v + double(b0) * double(wB0);
    v = v + double(a1) * double(wA1);
    v = v + double(b1) * double(wB1);
    return uint8_t(int32_t(v));
}

// The vector paths keep the column weights and two widened source lines on
// the stack, so they take sources up to this width and destinations up to
// that one; others take the scalar path.
constexpr int32_t kBilinearMaxSourceWidth = 128;
constexpr int32_t kBilinearMaxWidth = 256;

// Fills a width x height image of 4-byte pixels from a srcWidth x srcHeight
// one, both of at least one pixel. Line k of either starts pitch × k bytes
// after its line 0.
void scaleBilinear(uint8_t* dst, ptrdiff_t dstPitch, int32_t width, int32_t height, const uint8_t* src,
                   ptrdiff_t srcPitch, int32_t srcWidth, int32_t srcHeight);
void scaleBilinearScalar(uint8_t* dst, ptrdiff_t dstPitch, int32_t width, int32_t height, const uint8_t* src,
                         ptrdiff_t srcPitch, int32_t srcWidth, int32_t srcHeight);

}  // namespace kernels
