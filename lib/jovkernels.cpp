#include "jovkernels.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#define JOV_KERNELS_X86 1
#include <immintrin.h>
#endif

namespace kernels {

// ---------------------------------------------------------------------------
// Path selection

namespace {

Path detectPath()
{
#ifdef JOV_KERNELS_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return Path::Avx2;
    return Path::Sse2;
#else
    return Path::Scalar;
#endif
}

// Zero (scalar) until the initializer has run, so early callers are safe.
Path gPath = detectPath();

}  // namespace

bool isSupported(Path path)
{
    const Path best = detectPath();
    switch (path) {
    case Path::Scalar: return true;
    case Path::Sse2: return best != Path::Scalar;
    case Path::Avx2: return best == Path::Avx2;
    }
    return false;
}

Path getPath()
{
    return gPath;
}

bool setPath(Path path)
{
    if (!isSupported(path))
        return false;
    gPath = path;
    return true;
}

// ---------------------------------------------------------------------------
// Line order

namespace {

// Whether two blocks of lines share no byte. Blocks that do (an image drawn
// onto itself) take the rule's order exactly: lines down the picture,
// pixels left to right, one at a time.
bool apart(const uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, size_t bytes, int32_t lines)
{
    auto low = [&](const uint8_t* first, ptrdiff_t step) {
        return reinterpret_cast<uintptr_t>(step < 0 ? first + step * (lines - 1) : first);
    };
    auto high = [&](const uint8_t* first, ptrdiff_t step) {
        return reinterpret_cast<uintptr_t>(step < 0 ? first : first + step * (lines - 1)) + bytes;
    };
    return high(dst, dstStep) <= low(src, srcStep) || high(src, srcStep) <= low(dst, dstStep);
}

// Blits walk down the picture, to lower addresses; for blocks apart the
// order cannot change the result, and walking up the memory is what the
// prefetchers follow best.
void walkUp(uint8_t*& dst, ptrdiff_t& dstStep, const uint8_t*& src, ptrdiff_t& srcStep, int32_t lines)
{
    if (dstStep >= 0 || srcStep >= 0)
        return;
    dst += dstStep * (lines - 1);
    src += srcStep * (lines - 1);
    dstStep = -dstStep;
    srcStep = -srcStep;
}

using RectRule = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int32_t, int32_t);
using LineRule = void (*)(uint8_t*, const uint8_t*, int32_t);

// A rectangle line by line, `count` pixels of each.
template <LineRule rule>
void lineByLine(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count, int32_t lines)
{
    for (int32_t line = 0; line < lines; ++line, dst += dstStep, src += srcStep)
        rule(dst, src, count);
}

// A rule for 4-byte pixels in its three versions.
struct PixelRule {
    RectRule scalar;
    RectRule sse2;
    RectRule avx2;
};

// The version of the path taken; blocks that overlap take the scalar one.
void onPath(const PixelRule& rule, uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep,
            int32_t count, int32_t lines)
{
    if (lines <= 0 || count <= 0)
        return;
    if (!apart(dst, dstStep, src, srcStep, size_t(count) * 4, lines)) {
        rule.scalar(dst, dstStep, src, srcStep, count, lines);
        return;
    }
    walkUp(dst, dstStep, src, srcStep, lines);
    const RectRule version = gPath == Path::Avx2 ? rule.avx2 : gPath == Path::Sse2 ? rule.sse2 : rule.scalar;
    version(dst, dstStep, src, srcStep, count, lines);
}

}  // namespace

// ---------------------------------------------------------------------------
// blitAlpha
//
// The vector paths work in 16-bit lanes, a pixel's even bytes (blue, red)
// apart from its odd ones (green, alpha), its alpha in both halves of its
// 32 bits. They need the rule's result only modulo 256, and
// d + (((s - d)·a + 255) >> 8) modulo 256 is d plus bits 8 to 15 of
// (s - d)·a + 255, which a wrapping 16-bit multiply and add keep exactly.

namespace {

void alphaLineScalar(uint8_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t a = src[3];
        dst[2] = blendByte(src[2], dst[2], a);
        dst[1] = blendByte(src[1], dst[1], a);
        dst[0] = blendByte(src[0], dst[0], a);
        dst[3] = blendByte(a, dst[3], a);
        dst += 4;
        src += 4;
    }
}

#ifdef JOV_KERNELS_X86

inline __m128i blendFour(__m128i s, __m128i d)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    __m128i a = _mm_srli_epi32(s, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i even =
        _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_and_si128(s, low), _mm_and_si128(d, low)), a), low);
    const __m128i odd =
        _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(_mm_srli_epi16(s, 8), _mm_srli_epi16(d, 8)), a), low);
    return _mm_add_epi8(d, _mm_or_si128(_mm_srli_epi16(even, 8), _mm_andnot_si128(low, odd)));
}

// Groups of four, then the last few one by one.
void alphaLineSse2(uint8_t* dst, const uint8_t* src, int32_t count)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), blendFour(s, d));
    }
    alphaLineScalar(dst + 4 * i, src + 4 * i, count - i);
}

__attribute__((target("avx2"))) void alphaRectAvx2(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src,
                                                   ptrdiff_t srcStep, int32_t count, int32_t lines)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    // Byte 3 of each pixel into bytes 0 and 2, zeros into 1 and 3.
    const __m256i alphas = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
                                            -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    for (int32_t line = 0; line < lines; ++line, dst += dstStep, src += srcStep) {
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));
            const __m256i a = _mm256_shuffle_epi8(s, alphas);
            const __m256i even = _mm256_add_epi16(
                _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_and_si256(s, low), _mm256_and_si256(d, low)), a), low);
            const __m256i odd = _mm256_add_epi16(
                _mm256_mullo_epi16(_mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8)), a), low);
            const __m256i carry = _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_andnot_si256(low, odd));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_add_epi8(d, carry));
        }
        if (i < count)
            alphaLineSse2(dst + 4 * i, src + 4 * i, count - i);
    }
}

#endif

#ifdef JOV_KERNELS_X86
const PixelRule kAlpha{lineByLine<alphaLineScalar>, lineByLine<alphaLineSse2>, alphaRectAvx2};
#else
const PixelRule kAlpha{lineByLine<alphaLineScalar>, lineByLine<alphaLineScalar>, lineByLine<alphaLineScalar>};
#endif

}  // namespace

void alphaRectScalar(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count,
                     int32_t lines)
{
    kAlpha.scalar(dst, dstStep, src, srcStep, count, lines);
}

void alphaRect(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count, int32_t lines)
{
    onPath(kAlpha, dst, dstStep, src, srcStep, count, lines);
}

// ---------------------------------------------------------------------------
// blitOver
//
// The vector paths take groups of pixels whose destination is opaque, where
// the rule is div255(s·sa + d·(255 − sa)) per colour and alpha 255: in
// 16-bit lanes, even bytes apart from odd ones as in blitAlpha, every sum at
// most 65025 and div255's at most 65407, so nothing wraps. A group with any
// other destination takes the scalar rule pixel by pixel.

namespace {

void overLineScalar(uint8_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, dst += 4, src += 4)
        overPixel(dst, src);
}

#ifdef JOV_KERNELS_X86

inline __m128i div255Sse2(__m128i x)
{
    const __m128i t = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four pixels over four opaque ones.
inline __m128i overFourOpaque(__m128i s, __m128i d)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    __m128i a = _mm_srli_epi32(s, 24);
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i rest = _mm_xor_si128(a, low);  // 255 − sa
    const __m128i even =
        _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(s, low), a), _mm_mullo_epi16(_mm_and_si128(d, low), rest));
    const __m128i odd =
        _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(s, 8), a), _mm_mullo_epi16(_mm_srli_epi16(d, 8), rest));
    const __m128i colours = _mm_or_si128(div255Sse2(even), _mm_slli_epi16(div255Sse2(odd), 8));
    return _mm_or_si128(colours, _mm_set1_epi32(int32_t(0xFF000000u)));
}

inline bool allOpaque(__m128i d)
{
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alpha), alpha)) == 0xFFFF;
}

// Groups of four, then the last few one by one.
void overLineSse2(uint8_t* dst, const uint8_t* src, int32_t count)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + 4 * i));
        if (!allOpaque(d)) {
            overLineScalar(dst + 4 * i, src + 4 * i, 4);
            continue;
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), overFourOpaque(s, d));
    }
    overLineScalar(dst + 4 * i, src + 4 * i, count - i);
}

__attribute__((target("avx2"))) inline __m256i div255Avx2(__m256i x)
{
    const __m256i t = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

__attribute__((target("avx2"))) void composeOverAvx2(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src,
                                                     ptrdiff_t srcStep, int32_t count, int32_t lines)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    // Byte 3 of each pixel into bytes 0 and 2, zeros into 1 and 3.
    const __m256i alphas = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3, -1, 7,
                                            -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    for (int32_t line = 0; line < lines; ++line, dst += dstStep, src += srcStep) {
        int32_t i = 0;
        for (; i + 8 <= count; i += 8) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * i));
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, alpha), alpha)) != -1) {
                overLineScalar(dst + 4 * i, src + 4 * i, 8);
                continue;
            }
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
            const __m256i a = _mm256_shuffle_epi8(s, alphas);
            const __m256i rest = _mm256_xor_si256(a, low);
            const __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(s, low), a),
                                                  _mm256_mullo_epi16(_mm256_and_si256(d, low), rest));
            const __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(s, 8), a),
                                                 _mm256_mullo_epi16(_mm256_srli_epi16(d, 8), rest));
            const __m256i colours = _mm256_or_si256(div255Avx2(even), _mm256_slli_epi16(div255Avx2(odd), 8));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i), _mm256_or_si256(colours, alpha));
        }
        if (i < count)
            overLineSse2(dst + 4 * i, src + 4 * i, count - i);
    }
}

#endif

#ifdef JOV_KERNELS_X86
const PixelRule kOver{lineByLine<overLineScalar>, lineByLine<overLineSse2>, composeOverAvx2};
#else
const PixelRule kOver{lineByLine<overLineScalar>, lineByLine<overLineScalar>, lineByLine<overLineScalar>};
#endif

}  // namespace

void composeOverScalar(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count,
                       int32_t lines)
{
    kOver.scalar(dst, dstStep, src, srcStep, count, lines);
}

void composeOver(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, int32_t count, int32_t lines)
{
    onPath(kOver, dst, dstStep, src, srcStep, count, lines);
}

// ---------------------------------------------------------------------------
// Opaque copies

namespace {

// glibc moves blocks of about 2 KiB to 1 MiB with rep movsb, which AMD Zen
// runs over ten times slower when the destination lies less than 64 bytes
// above the source modulo 4 KiB; images allocated back to back often do.
// Plain vector moves have no such case.
void copyBytes(uint8_t* dst, const uint8_t* src, size_t bytes)
{
#ifdef JOV_KERNELS_X86
    const uintptr_t distance = (reinterpret_cast<uintptr_t>(dst) - reinterpret_cast<uintptr_t>(src)) & 4095;
    if (bytes >= 2048 && distance != 0 && distance < 64) {
        size_t i = 0;
        for (; i + 64 <= bytes; i += 64) {
            const __m128i* from = reinterpret_cast<const __m128i*>(src + i);
            const __m128i a = _mm_loadu_si128(from);
            const __m128i b = _mm_loadu_si128(from + 1);
            const __m128i c = _mm_loadu_si128(from + 2);
            const __m128i d = _mm_loadu_si128(from + 3);
            __m128i* to = reinterpret_cast<__m128i*>(dst + i);
            _mm_storeu_si128(to, a);
            _mm_storeu_si128(to + 1, b);
            _mm_storeu_si128(to + 2, c);
            _mm_storeu_si128(to + 3, d);
        }
        std::memcpy(dst + i, src + i, bytes - i);
        return;
    }
#endif
    std::memcpy(dst, src, bytes);
}

}  // namespace

void copyRect(uint8_t* dst, ptrdiff_t dstStep, const uint8_t* src, ptrdiff_t srcStep, size_t bytes, int32_t lines)
{
    if (lines <= 0 || bytes == 0)
        return;
    if (!apart(dst, dstStep, src, srcStep, bytes, lines)) {
        for (int32_t line = 0; line < lines; ++line, dst += dstStep, src += srcStep)
            std::memmove(dst, src, bytes);
        return;
    }
    // Lines walked up the memory; whole lines of two images with the same
    // pitch lie back to back and go as one block.
    walkUp(dst, dstStep, src, srcStep, lines);
    if (dstStep == srcStep && dstStep == ptrdiff_t(bytes)) {
        copyBytes(dst, src, bytes * size_t(lines));
        return;
    }
    for (int32_t line = 0; line < lines; ++line, dst += dstStep, src += srcStep)
        copyBytes(dst, src, bytes);
}

// ---------------------------------------------------------------------------
// scaleBilinear
//
// Every result lies in 0..255 (the four weights sum to at most 1 plus a few
// float roundings), so the vector paths' saturating packs give the rule's
// byte.

namespace {

// One destination pixel from lines A and B by the rule.
void bilinearPixel(uint8_t* out, const uint8_t* lineA, const uint8_t* lineB, const BilinearTap& x, const BilinearTap& y)
{
    const float wA0 = float(double(y.g) * double(x.g));
    const float wB0 = float(double(y.f) * double(x.g));
    const float wA1 = float(double(y.g) * double(x.f));
    const float wB1 = float(double(y.f) * double(x.f));
    const uint8_t* a0 = lineA + 4 * x.i0;
    const uint8_t* b0 = lineB + 4 * x.i0;
    const uint8_t* a1 = lineA + 4 * x.i1;
    const uint8_t* b1 = lineB + 4 * x.i1;
    for (int32_t k : {2, 1, 0, 3})
        out[k] = bilinearByte(a0[k], b0[k], a1[k], b1[k], wA0, wB0, wA1, wB1);
}

}  // namespace

void scaleBilinearScalar(uint8_t* dst, ptrdiff_t dstPitch, int32_t width, int32_t height, const uint8_t* src,
                         ptrdiff_t srcPitch, int32_t srcWidth, int32_t srcHeight)
{
    const float xRatio = float(double(srcWidth) / double(width));
    const float yRatio = float(double(srcHeight) / double(height));
    for (int32_t i = 0; i < height; ++i) {
        const BilinearTap y = bilinearTap(i, yRatio, srcHeight);
        const uint8_t* lineA = src + y.i0 * srcPitch;
        const uint8_t* lineB = src + y.i1 * srcPitch;
        uint8_t* out = dst + i * dstPitch;
        for (int32_t j = 0; j < width; ++j)
            bilinearPixel(out + 4 * j, lineA, lineB, bilinearTap(j, xRatio, srcWidth), y);
    }
}

#ifdef JOV_KERNELS_X86
namespace {

// The SSE2 path does the rule's double operations in its order, two bytes
// of a pixel side by side. Its state: the column taps, and the source lines
// the current destination line reads, widened to doubles (byte k of pixel x
// at 4x + k); consecutive destination lines mostly read the same two.
struct BilinearState {
    alignas(32) double rows[2][4 * kBilinearMaxSourceWidth];
    int32_t rowLine[2] = {-1, -1};
    alignas(32) double columnWeights[4 * kBilinearMaxWidth];  // g, g, f, f of each column
    int32_t x0[kBilinearMaxWidth];                            // 4 × i0 and 4 × i1: offsets into a row
    int32_t x1[kBilinearMaxWidth];

    BilinearState(int32_t width, int32_t srcWidth)
    {
        const float xRatio = float(double(srcWidth) / double(width));
        for (int32_t j = 0; j < width; ++j) {
            const BilinearTap x = bilinearTap(j, xRatio, srcWidth);
            x0[j] = 4 * x.i0;
            x1[j] = 4 * x.i1;
            columnWeights[4 * j + 0] = x.g;
            columnWeights[4 * j + 1] = x.g;
            columnWeights[4 * j + 2] = x.f;
            columnWeights[4 * j + 3] = x.f;
        }
    }

    // Source line `line` widened; a line not cached yet goes into the slot
    // that does not hold `keep`, the other line still needed.
    template <typename Widen>
    const double* row(int32_t line, int32_t keep, const uint8_t* src, ptrdiff_t srcPitch, int32_t srcWidth, Widen widen)
    {
        for (int32_t slot = 0; slot < 2; ++slot)
            if (rowLine[slot] == line)
                return rows[slot];
        const int32_t slot = rowLine[0] == keep ? 1 : 0;
        widen(rows[slot], src + line * srcPitch, srcWidth);
        rowLine[slot] = line;
        return rows[slot];
    }
};

void widenSse2(double* row, const uint8_t* line, int32_t width)
{
    for (int32_t i = 0; i < 4 * width; ++i)
        row[i] = line[i];
}

void scaleBilinearSse2(uint8_t* dst, ptrdiff_t dstPitch, int32_t width, int32_t height, const uint8_t* src,
                       ptrdiff_t srcPitch, int32_t srcWidth, int32_t srcHeight)
{
    BilinearState state(width, srcWidth);
    const float yRatio = float(double(srcHeight) / double(height));
    for (int32_t i = 0; i < height; ++i) {
        const BilinearTap y = bilinearTap(i, yRatio, srcHeight);
        const double* a = state.row(y.i0, y.i1, src, srcPitch, srcWidth, widenSse2);
        const double* b = state.row(y.i1, y.i0, src, srcPitch, srcWidth, widenSse2);
        const __m128d yWeights = _mm_setr_pd(y.g, y.f);
        uint8_t* out = dst + i * dstPitch;
        for (int32_t j = 0; j < width; ++j) {
            // Rounded to float as the scalar stores them: wA0, wB0 and wA1, wB1.
            const double* xw = state.columnWeights + 4 * j;
            const __m128d w0 = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(yWeights, _mm_load_pd(xw))));
            const __m128d w1 = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(yWeights, _mm_load_pd(xw + 2))));
            const __m128d wA0 = _mm_unpacklo_pd(w0, w0);
            const __m128d wB0 = _mm_unpackhi_pd(w0, w0);
            const __m128d wA1 = _mm_unpacklo_pd(w1, w1);
            const __m128d wB1 = _mm_unpackhi_pd(w1, w1);
            __m128i half[2];
            for (int32_t h = 0; h < 2; ++h) {
                const int32_t c0 = state.x0[j] + 2 * h;
                const int32_t c1 = state.x1[j] + 2 * h;
                // No truncating round in SSE2: through int32 and back, exact below 2^31.
                __m128d v = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_mul_pd(_mm_load_pd(a + c0), wA0)));
                v = _mm_add_pd(v, _mm_mul_pd(_mm_load_pd(b + c0), wB0));
                v = _mm_add_pd(v, _mm_mul_pd(_mm_load_pd(a + c1), wA1));
                v = _mm_add_pd(v, _mm_mul_pd(_mm_load_pd(b + c1), wB1));
                half[h] = _mm_cvttpd_epi32(v);
            }
            const __m128i ints = _mm_unpacklo_epi64(half[0], half[1]);
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(ints, ints), _mm_setzero_si128());
            const int32_t pixel = _mm_cvtsi128_si32(bytes);
            std::memcpy(out + 4 * j, &pixel, 4);
        }
    }
}

// The AVX2 path works in exact integers instead, eight destination pixels
// of one byte side by side. While no weight lies between 0 and 2^-22, every
// weight is a multiple of 2^-45 (a float's last bit is worth no less) and
// at most 1, so the rule's products and double sums are multiples of 2^-45
// below 256: exact. Its result is then the integer part of a0·wA0 plus that
// of b0·wB0 + a1·wA1 + b1·wB1. With each weight split as w·2^45 =
// hi·2^21 + lo (hi up to 2^24, lo below 2^21), a byte times either part and
// the sums of three such fit 32 bits, and each integer part comes out
// exactly as (Σ a·hi + (Σ a·lo >> 21)) >> 24. A pixel with a smaller
// weight takes the rule; a weight is the product of a line's and a column's,
// so this is decided per line and per column, and a tiny column weight costs
// only the pixels of that column.

constexpr int32_t kHighBits = 24;
constexpr int32_t kLowBits = 21;
constexpr float kLeastExactWeight = 0x1p-22f;

// The smaller of a tap's two weights, leaving out a weight of 0.
inline float leastWeight(const BilinearTap& tap)
{
    return tap.f > 0 && tap.f < tap.g ? tap.f : tap.g;
}

// One source line at the destination's columns: byte k of the pixel that
// destination column j reads at i0, and at i1.
struct ExpandedLine {
    alignas(32) int32_t at[4][2][kBilinearMaxWidth];
};

__attribute__((target("avx2"))) void expandLine(ExpandedLine& row, const uint8_t* line, int32_t srcWidth,
                                                const int32_t* x0, const int32_t* x1, int32_t paddedWidth)
{
    const int* pixels = reinterpret_cast<const int*>(line);  // lines are 4-byte aligned
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    for (int32_t j = 0; j < paddedWidth; j += 8) {
        const __m256i i0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(x0 + j));
        const __m256i i1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(x1 + j));
        __m256i p0;
        __m256i p1;
        // Unless the scale shrinks, eight neighbouring source pixels hold
        // what eight destination columns read: one load and two permutes.
        const int32_t base = std::min(x0[j], srcWidth - 8);
        if (base >= 0 && x1[j + 7] - base < 8) {
            const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + base));
            const __m256i offset = _mm256_set1_epi32(base);
            p0 = _mm256_permutevar8x32_epi32(window, _mm256_sub_epi32(i0, offset));
            p1 = _mm256_permutevar8x32_epi32(window, _mm256_sub_epi32(i1, offset));
        } else {
            p0 = _mm256_i32gather_epi32(pixels, i0, 4);
            p1 = _mm256_i32gather_epi32(pixels, i1, 4);
        }
        for (int32_t k = 0; k < 4; ++k) {
            const __m128i shift = _mm_cvtsi32_si128(8 * k);
            _mm256_store_si256(reinterpret_cast<__m256i*>(row.at[k][0] + j),
                               _mm256_and_si256(_mm256_srl_epi32(p0, shift), byteMask));
            _mm256_store_si256(reinterpret_cast<__m256i*>(row.at[k][1] + j),
                               _mm256_and_si256(_mm256_srl_epi32(p1, shift), byteMask));
        }
    }
}

__attribute__((target("avx2"))) inline __m256i loadAt(int32_t j, const int32_t* row)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(row + j));
}

__attribute__((target("avx2"))) void scaleBilinearAvx2(uint8_t* dst, ptrdiff_t dstPitch, int32_t width, int32_t height,
                                                       const uint8_t* src, ptrdiff_t srcPitch, int32_t srcWidth,
                                                       int32_t srcHeight)
{
    const float xRatio = float(double(srcWidth) / double(width));
    const float yRatio = float(double(srcHeight) / double(height));
    // Columns past the width repeat the last one, so whole groups of eight
    // read inside the source.
    const int32_t paddedWidth = (width + 7) / 8 * 8;
    BilinearTap columns[kBilinearMaxWidth];
    alignas(32) int32_t x0[kBilinearMaxWidth];
    alignas(32) int32_t x1[kBilinearMaxWidth];
    alignas(32) float gx[kBilinearMaxWidth];
    alignas(32) float fx[kBilinearMaxWidth];
    // The smallest weight other than 0 of each column, and of all of them.
    float columnLeast[kBilinearMaxWidth];
    float allColumnsLeast = 1;
    for (int32_t j = 0; j < paddedWidth; ++j) {
        columns[j] = bilinearTap(j < width ? j : width - 1, xRatio, srcWidth);
        x0[j] = columns[j].i0;
        x1[j] = columns[j].i1;
        gx[j] = columns[j].g;
        fx[j] = columns[j].f;
        columnLeast[j] = leastWeight(columns[j]);
        allColumnsLeast = std::min(allColumnsLeast, columnLeast[j]);
    }

    ExpandedLine rows[2];
    int32_t rowLine[2] = {-1, -1};
    // Line `line` expanded; a new one goes into the slot not holding `keep`.
    auto expanded = [&](int32_t line, int32_t keep) -> const ExpandedLine& {
        for (int32_t slot = 0; slot < 2; ++slot)
            if (rowLine[slot] == line)
                return rows[slot];
        const int32_t slot = rowLine[0] == keep ? 1 : 0;
        expandLine(rows[slot], src + line * srcPitch, srcWidth, x0, x1, paddedWidth);
        rowLine[slot] = line;
        return rows[slot];
    };

    // wA0, wB0, wA1, wB1 of each destination column, split in hi and lo.
    alignas(32) int32_t high[4][kBilinearMaxWidth];
    alignas(32) int32_t low[4][kBilinearMaxWidth];
    const __m256 highUnit = _mm256_set1_ps(float(1 << kHighBits));
    const __m256 lowUnit = _mm256_set1_ps(float(1 << kLowBits));
    // Bytes 0..3 of the four byte vectors into pixel order, in each half.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5,
                                                9, 13, 2, 6, 10, 14, 3, 7, 11, 15);

    for (int32_t i = 0; i < height; ++i) {
        const BilinearTap y = bilinearTap(i, yRatio, srcHeight);
        const uint8_t* lineA = src + y.i0 * srcPitch;
        const uint8_t* lineB = src + y.i1 * srcPitch;
        uint8_t* out = dst + i * dstPitch;

        // A pixel's smallest weight other than 0 is the product of the
        // smallest of its line and of its column (float products keep order).
        const float lineLeast = leastWeight(y);
        // The rule's float weights: a product of two floats formed in
        // double and rounded to float is the float product. Scaling by
        // powers of two and taking integer parts are exact.
        const __m256 gy = _mm256_set1_ps(y.g);
        const __m256 fy = _mm256_set1_ps(y.f);
        for (int32_t j = 0; j < paddedWidth; j += 8) {
            const __m256 g = _mm256_load_ps(gx + j);
            const __m256 f = _mm256_load_ps(fx + j);
            const __m256 w[4] = {_mm256_mul_ps(gy, g), _mm256_mul_ps(fy, g), _mm256_mul_ps(gy, f),
                                 _mm256_mul_ps(fy, f)};
            for (int32_t k = 0; k < 4; ++k) {
                const __m256 scaled = _mm256_mul_ps(w[k], highUnit);
                const __m256i whole = _mm256_cvttps_epi32(scaled);
                _mm256_store_si256(reinterpret_cast<__m256i*>(high[k] + j), whole);
                const __m256 rest = _mm256_sub_ps(scaled, _mm256_cvtepi32_ps(whole));
                _mm256_store_si256(reinterpret_cast<__m256i*>(low[k] + j),
                                   _mm256_cvttps_epi32(_mm256_mul_ps(rest, lowUnit)));
            }
        }

        const ExpandedLine& a = expanded(y.i0, y.i1);
        const ExpandedLine& b = expanded(y.i1, y.i0);
        for (int32_t j = 0; j < width; j += 8) {
            __m256i bytes[4];
            for (int32_t k = 0; k < 4; ++k) {
                const __m256i a0 = loadAt(j, a.at[k][0]);
                const __m256i b0 = loadAt(j, b.at[k][0]);
                const __m256i a1 = loadAt(j, a.at[k][1]);
                const __m256i b1 = loadAt(j, b.at[k][1]);
                const __m256i firstHigh = _mm256_mullo_epi32(a0, loadAt(j, high[0]));
                const __m256i firstLow = _mm256_mullo_epi32(a0, loadAt(j, low[0]));
                const __m256i restHigh = _mm256_add_epi32(_mm256_mullo_epi32(b0, loadAt(j, high[1])),
                                                          _mm256_add_epi32(_mm256_mullo_epi32(a1, loadAt(j, high[2])),
                                                                           _mm256_mullo_epi32(b1, loadAt(j, high[3]))));
                const __m256i restLow = _mm256_add_epi32(_mm256_mullo_epi32(b0, loadAt(j, low[1])),
                                                         _mm256_add_epi32(_mm256_mullo_epi32(a1, loadAt(j, low[2])),
                                                                          _mm256_mullo_epi32(b1, loadAt(j, low[3]))));
                const __m256i first =
                    _mm256_srli_epi32(_mm256_add_epi32(firstHigh, _mm256_srli_epi32(firstLow, kLowBits)), kHighBits);
                const __m256i rest =
                    _mm256_srli_epi32(_mm256_add_epi32(restHigh, _mm256_srli_epi32(restLow, kLowBits)), kHighBits);
                bytes[k] = _mm256_add_epi32(first, rest);
            }
            const __m256i packed =
                _mm256_packus_epi16(_mm256_packus_epi32(bytes[0], bytes[1]), _mm256_packus_epi32(bytes[2], bytes[3]));
            const __m256i pixels = _mm256_shuffle_epi8(packed, interleave);
            if (j + 8 <= width) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * j), pixels);
            } else {
                alignas(32) uint8_t last[32];
                _mm256_store_si256(reinterpret_cast<__m256i*>(last), pixels);
                std::memcpy(out + 4 * j, last, size_t(4 * (width - j)));
            }
        }
        if (lineLeast * allColumnsLeast < kLeastExactWeight) {
            for (int32_t j = 0; j < width; ++j)
                if (lineLeast * columnLeast[j] < kLeastExactWeight)
                    bilinearPixel(out + 4 * j, lineA, lineB, columns[j], y);
        }
    }
}

}  // namespace
#endif

void scaleBilinear(uint8_t* dst, ptrdiff_t dstPitch, int32_t width, int32_t height, const uint8_t* src,
                   ptrdiff_t srcPitch, int32_t srcWidth, int32_t srcHeight)
{
    const bool fits = srcWidth <= kBilinearMaxSourceWidth && width <= kBilinearMaxWidth;
    switch (fits ? gPath : Path::Scalar) {
#ifdef JOV_KERNELS_X86
    case Path::Avx2: scaleBilinearAvx2(dst, dstPitch, width, height, src, srcPitch, srcWidth, srcHeight); return;
    case Path::Sse2: scaleBilinearSse2(dst, dstPitch, width, height, src, srcPitch, srcWidth, srcHeight); return;
#endif
    default: scaleBilinearScalar(dst, dstPitch, width, height, src, srcPitch, srcWidth, srcHeight);
    }
}

}  // namespace kernels
