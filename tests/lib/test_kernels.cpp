// The fast pixel paths against the scalar rules they must reproduce byte for
// byte: blitAlpha's blend, blitOver's composition (and that rule against a
// model of its own), the opaque copies and scaleBilinear, each vector
// path forced in turn (SSE2 everywhere on x86-64, AVX2 where the processor
// has it).
#include "imagebytes.h"
#include "jovkernels.h"

#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using kernels::Path;

namespace {

// Puts the library's own choice back after each test.
class KernelPaths : public ::testing::Test {
protected:
    void TearDown() override { kernels::setPath(mSaved); }

    // The vector paths this processor runs.
    static std::vector<Path> vectorPaths()
    {
        std::vector<Path> paths;
        for (Path path : {Path::Sse2, Path::Avx2})
            if (kernels::isSupported(path))
                paths.push_back(path);
        return paths;
    }

    static const char* name(Path path) { return path == Path::Avx2 ? "AVX2" : path == Path::Sse2 ? "SSE2" : "scalar"; }

    Path mSaved = kernels::getPath();
};

using imagebytes::fillImage;
using imagebytes::randomBytes;

using imagebytes::bytesOf;

using RectKernel = void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, int32_t, int32_t);

// The per-pixel rectangle kernels, each with its scalar rule.
const struct {
    const char* name;
    RectKernel fast;
    RectKernel scalar;
} kRectKernels[] = {
    {"alphaRect", kernels::alphaRect, kernels::alphaRectScalar},
    {"composeOver", kernels::composeOver, kernels::composeOverScalar},
};

// Random bytes, and the same with alpha 255 but for every seventh pixel:
// runs of opaque destinations broken here and there.
std::vector<std::vector<uint8_t>> destinations(size_t bytes, uint32_t seed)
{
    std::vector<uint8_t> mostlyOpaque = randomBytes(bytes, seed);
    for (size_t i = 3; i < bytes; i += 4)
        if (i / 4 % 7 != 0)
            mostlyOpaque[i] = 255;
    return {randomBytes(bytes, seed), mostlyOpaque};
}

}  // namespace

// --- The paths themselves.

TEST_F(KernelPaths, SseIsAlwaysThereAndEachPathCanBeForced)
{
#if defined(__x86_64__)
    EXPECT_TRUE(kernels::isSupported(Path::Sse2));
    EXPECT_NE(kernels::getPath(), Path::Scalar) << "the library takes a vector path";
#endif
    EXPECT_TRUE(kernels::setPath(Path::Scalar));
    EXPECT_EQ(kernels::getPath(), Path::Scalar);
    for (Path path : vectorPaths()) {
        EXPECT_TRUE(kernels::setPath(path));
        EXPECT_EQ(kernels::getPath(), path);
    }
    if (!kernels::isSupported(Path::Avx2)) {
        EXPECT_FALSE(kernels::setPath(Path::Avx2));
        EXPECT_NE(kernels::getPath(), Path::Avx2);
    }
}

#if defined(__x86_64__)
// Read here from the processor itself, apart from the library's detection:
// AVX2 in leaf 7, and the system saving the AVX registers (OSXSAVE, then
// XCR0 bits 1 and 2).
bool processorRunsAvx2()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
        return false;
    unsigned xcrLow = 0, xcrHigh = 0;
    __asm__ volatile("xgetbv" : "=a"(xcrLow), "=d"(xcrHigh) : "c"(0));
    if ((xcrLow & 0x6) != 0x6)
        return false;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
}

// Also on Windows (the build run under Wine): the run-time choice is the
// processor's best path.
TEST_F(KernelPaths, TheLibraryStartsOnAvx2ExactlyWhereTheProcessorRunsIt)
{
    EXPECT_EQ(kernels::isSupported(Path::Avx2), processorRunsAvx2());
    EXPECT_EQ(kernels::getPath(), processorRunsAvx2() ? Path::Avx2 : Path::Sse2)
        << "the library took " << name(kernels::getPath());
}
#endif

// --- blitAlpha.

TEST(BlendRule, KeepsAtWeightZeroAndLandsOnOrJustAboveTheSourceAtFull)
{
    for (int32_t s = 0; s < 256; ++s) {
        for (int32_t d = 0; d < 256; ++d) {
            ASSERT_EQ(kernels::blendByte(s, d, 0), d);
            ASSERT_EQ(kernels::blendByte(s, d, 255), s >= d ? s : s + 1) << s << " over " << d;
        }
    }
    EXPECT_EQ(kernels::blendByte(0, 255, 128), 128);
    EXPECT_EQ(kernels::blendByte(255, 0, 1), 1);
}

// Widths 1 to 64 at odd pixel offsets, lines walked downward as the blits
// walk them, over random and mostly opaque destinations: the loop tails,
// groups with and without a destination that is not opaque, and nothing
// written outside the rectangle.
TEST_F(KernelPaths, PixelKernelsMatchTheirRuleAtEveryWidthAndOffset)
{
    constexpr int32_t kPitch = 80 * 4;
    constexpr int32_t kLines = 3;
    const std::vector<uint8_t> src = randomBytes(size_t(kPitch) * kLines, 1);
    for (const auto& kernel : kRectKernels) {
        for (const std::vector<uint8_t>& start : destinations(size_t(kPitch) * kLines, 2)) {
            for (Path path : vectorPaths()) {
                for (int32_t width = 1; width <= 64; ++width) {
                    for (int32_t offset : {1, 3, 7, 13}) {
                        std::vector<uint8_t> expected = start;
                        std::vector<uint8_t> actual = start;
                        const size_t top = size_t(kPitch) * (kLines - 1);
                        kernel.scalar(expected.data() + top + 4 * size_t(offset), -kPitch,
                                      src.data() + top + 4 * size_t(offset + 2), -kPitch, width, kLines);
                        ASSERT_TRUE(kernels::setPath(path));
                        kernel.fast(actual.data() + top + 4 * size_t(offset), -kPitch,
                                    src.data() + top + 4 * size_t(offset + 2), -kPitch, width, kLines);
                        ASSERT_EQ(actual, expected)
                            << kernel.name << ", " << name(path) << ", width " << width << ", offset " << offset;
                    }
                }
            }
        }
    }
}

// The same through Image::blitAlpha and Image::blitOver, clipping included:
// every path gives the scalar path's image.
TEST_F(KernelPaths, BlitAlphaAndBlitOverGiveTheScalarImageOnEveryPath)
{
    Image src;
    ASSERT_TRUE(src.create(70, 40, 4));
    fillImage(src, randomBytes(70 * 40 * 4, 3));
    for (auto member : {&Image::blitAlpha, &Image::blitOver}) {
        for (const std::vector<uint8_t>& start : destinations(90 * 50 * 4, 4)) {
            auto blitAll = [&](Path path) {
                EXPECT_TRUE(kernels::setPath(path));
                Image dst;
                EXPECT_TRUE(dst.create(90, 50, 4));
                fillImage(dst, start);
                for (int32_t width = 1; width <= 64; ++width) {
                    Rect rect(width % 5, width % 7, width % 5 + width, 40);
                    (dst.*member)(src, 2 * width - 37, width - 20, &rect);
                }
                return bytesOf(dst);
            };
            const std::vector<uint8_t> expected = blitAll(Path::Scalar);
            EXPECT_NE(expected, start);
            for (Path path : vectorPaths())
                EXPECT_EQ(blitAll(path), expected) << name(path) << (member == &Image::blitOver ? " over" : " alpha");
        }
    }
}

// An image drawn onto itself, overlapping, by the rule's walk: rows from
// the rectangle's top down, pixels left to right (the opaque copy moves
// each row as one block), each reading what the image holds by then.
TEST_F(KernelPaths, AnImageDrawnOntoItselfFollowsTheWalk)
{
    constexpr int32_t kWidth = 40;
    constexpr int32_t kHeight = 30;
    const std::vector<uint8_t> start = randomBytes(kWidth * kHeight * 4, 14);
    auto at = [](std::vector<uint8_t>& bytes, int32_t column, int32_t row) {
        return bytes.data() + size_t(kHeight - 1 - row) * kWidth * 4 + size_t(column) * 4;
    };
    const int32_t places[][2] = {{5, 4}, {3, 3}, {1, 2}, {2, 1}};
    for (Path path : {Path::Scalar, Path::Sse2, Path::Avx2}) {
        if (!kernels::setPath(path))
            continue;
        for (const auto& place : places) {
            for (const char* mode : {"copy", "blend", "over"}) {
                const std::string which = mode;
                std::vector<uint8_t> expected = start;
                for (int32_t k = 0; k < 22; ++k) {
                    uint8_t* d = at(expected, place[0], place[1] + k);
                    const uint8_t* s = at(expected, 2, 3 + k);
                    if (which == "copy") {
                        std::memmove(d, s, 28 * 4);
                        continue;
                    }
                    for (int32_t j = 0; j < 28; ++j, d += 4, s += 4) {
                        if (which == "over") {
                            kernels::overPixel(d, s);
                            continue;
                        }
                        const int32_t a = s[3];
                        for (int32_t c : {2, 1, 0, 3})
                            d[c] = kernels::blendByte(s[c], d[c], a);
                    }
                }
                Image image;
                ASSERT_TRUE(image.create(kWidth, kHeight, 4));
                fillImage(image, start);
                Rect rect(2, 3, 30, 25);
                if (which == "blend")
                    image.blitAlpha(image, place[0], place[1], &rect);
                else if (which == "over")
                    image.blitOver(image, place[0], place[1], &rect);
                else
                    image.blit(image, place[0], place[1], &rect);
                EXPECT_EQ(bytesOf(image), expected)
                    << name(path) << " " << which << " at " << place[0] << ", " << place[1];
            }
        }
    }
}

// --- blitOver.

TEST(OverRule, Div255IsTheQuotientRoundedToNearest)
{
    for (int32_t x = 0; x <= 255 * 255; ++x)
        ASSERT_EQ(kernels::div255(x), int32_t(std::floor(x / 255.0 + 0.5))) << x;
}

// Straight-alpha source-over in fractions of 1, worked out in doubles apart
// from the kernel: byte k of the result (alpha for k = 3) before rounding.
double overModel(const uint8_t* s, const uint8_t* d, int32_t k)
{
    const double as = s[3] / 255.0;
    const double ad = d[3] / 255.0;
    const double out = as + ad * (1 - as);
    if (k == 3)
        return out * 255;
    if (out == 0)
        return d[k];
    return (s[k] / 255.0 * as + d[k] / 255.0 * ad * (1 - as)) / out * 255;
}

// Alphas 0, 1, 127, 128, 254 and 255 of source and destination, colours
// across the range in each of the three colour bytes (the others holding
// other values): by the rule itself, its scalar rectangle and every vector
// path, each byte a nearest integer to the model, alpha 255 the source
// exactly, alpha 0 the destination exactly.
TEST_F(KernelPaths, OverMatchesAModelAtEdgeAlphasInEveryColourByte)
{
    const int32_t alphas[] = {0, 1, 127, 128, 254, 255};
    const int32_t values[] = {0, 1, 2, 100, 127, 128, 129, 200, 254, 255};
    std::vector<uint8_t> src;
    std::vector<uint8_t> start;
    // Destination alpha outermost: runs of opaque destinations take the
    // vector paths' opaque groups.
    for (int32_t da : alphas)
        for (int32_t sa : alphas)
            for (int32_t byte = 0; byte < 3; ++byte)
                for (int32_t sv : values)
                    for (int32_t dv : values) {
                        uint8_t s[4] = {uint8_t(255 - sv), uint8_t(sv ^ 0x5A), uint8_t(dv), uint8_t(sa)};
                        uint8_t d[4] = {uint8_t(dv ^ 0x3C), uint8_t(255 - dv), uint8_t(sv), uint8_t(da)};
                        s[byte] = uint8_t(sv);
                        d[byte] = uint8_t(dv);
                        src.insert(src.end(), s, s + 4);
                        start.insert(start.end(), d, d + 4);
                    }
    const int32_t count = int32_t(start.size() / 4);
    auto check = [&](const std::vector<uint8_t>& out, const std::string& how) {
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* s = &src[size_t(i) * 4];
            const uint8_t* d = &start[size_t(i) * 4];
            const uint8_t* o = &out[size_t(i) * 4];
            for (int32_t k = 0; k < 4; ++k) {
                const double model = overModel(s, d, k);
                ASSERT_LE(std::abs(o[k] - model), 0.5 + 1e-9)
                    << how << ": byte " << k << " of " << int(s[k]) << " alpha " << int(s[3]) << " over " << int(d[k])
                    << " alpha " << int(d[3]) << " is " << int(o[k]) << ", model " << model;
                if (s[3] == 255) {
                    ASSERT_EQ(o[k], s[k]) << how << ": alpha 255 gives the source";
                }
                if (s[3] == 0) {
                    ASSERT_EQ(o[k], d[k]) << how << ": alpha 0 leaves the destination";
                }
            }
        }
    };
    std::vector<uint8_t> byPixel = start;
    for (int32_t i = 0; i < count; ++i)
        kernels::overPixel(&byPixel[size_t(i) * 4], &src[size_t(i) * 4]);
    check(byPixel, "overPixel");
    std::vector<uint8_t> scalar = start;
    kernels::composeOverScalar(scalar.data(), 0, src.data(), 0, count, 1);
    check(scalar, "composeOverScalar");
    for (Path path : {Path::Scalar, Path::Sse2, Path::Avx2}) {
        if (!kernels::setPath(path))
            continue;
        std::vector<uint8_t> out = start;
        kernels::composeOver(out.data(), 0, src.data(), 0, count, 1);
        check(out, name(path));
        ASSERT_EQ(out, scalar) << name(path);
    }
}

// Every (source, destination, alpha) for each colour byte, through the
// rectangle walk: one 256-pixel line per destination value, one call per
// alpha. blitAlpha's destination alpha takes every value too, so its alpha
// byte meets every (weight, destination alpha); composeOver's destinations
// are opaque, where its vector paths compute.
TEST_F(KernelPaths, PixelKernelsMatchTheirRuleForEveryByteCombination)
{
    std::vector<uint8_t> src(256 * 4);
    for (const auto& kernel : kRectKernels) {
        const bool opaque = kernel.fast == kernels::composeOver;
        std::vector<uint8_t> start(256 * 256 * 4);
        for (int32_t d = 0; d < 256; ++d)
            for (int32_t k = 0; k < 256; ++k) {
                uint8_t* p = &start[size_t(d) * 1024 + size_t(k) * 4];
                p[0] = uint8_t(d);
                p[1] = uint8_t(255 - d);
                p[2] = uint8_t(d ^ 0x5A);
                p[3] = opaque ? 255 : uint8_t(d);
            }
        for (Path path : vectorPaths()) {
            for (int32_t a = 0; a < 256; ++a) {
                for (int32_t k = 0; k < 256; ++k) {
                    src[size_t(k) * 4 + 0] = uint8_t(k);
                    src[size_t(k) * 4 + 1] = uint8_t(255 - k);
                    src[size_t(k) * 4 + 2] = uint8_t(k ^ 0xA5);
                    src[size_t(k) * 4 + 3] = uint8_t(a);
                }
                std::vector<uint8_t> expected = start;
                std::vector<uint8_t> actual = start;
                kernel.scalar(expected.data(), 1024, src.data(), 0, 256, 256);
                ASSERT_TRUE(kernels::setPath(path));
                kernel.fast(actual.data(), 1024, src.data(), 0, 256, 256);
                ASSERT_EQ(actual, expected) << kernel.name << ", " << name(path) << ", alpha " << a;
            }
        }
    }
}

// --- Opaque copies.

// Source and destination at every distance up to 80 bytes apart modulo
// 4 KiB, at sizes below, at and above the ones that take the vector copy.
TEST(OpaqueCopy, CopiesEveryByteAtEveryDistanceAndSize)
{
    std::vector<uint8_t> memory(3 * 65536);
    uint8_t* base = memory.data() + (4096 - reinterpret_cast<uintptr_t>(memory.data()) % 4096);
    const std::vector<uint8_t> bytes = randomBytes(20000, 5);
    for (size_t size : {1u, 63u, 2047u, 2048u, 2049u, 2112u, 4096u, 4100u, 20000u}) {
        for (size_t distance = 0; distance <= 80; ++distance) {
            uint8_t* src = base + 5;
            uint8_t* dst = base + 5 + 32768 + distance;
            std::memcpy(src, bytes.data(), size);
            std::memset(dst - 1, 0xEE, size + 2);
            kernels::copyRect(dst, 0, src, 0, size, 1);
            ASSERT_EQ(std::memcmp(dst, bytes.data(), size), 0) << size << " bytes, " << distance << " apart";
            ASSERT_EQ(dst[-1], 0xEE);
            ASSERT_EQ(dst[size], 0xEE);
        }
    }
}

// Whole lines of equal pitches go in one block, others line by line; both
// walk down the picture like the blits.
TEST(OpaqueCopy, BlocksAndLinesLandWhereTheLineWalkPutsThem)
{
    const std::vector<uint8_t> src = randomBytes(64 * 10, 6);
    for (ptrdiff_t dstPitch : {64, 80}) {
        std::vector<uint8_t> dst(size_t(dstPitch) * 10, 0xEE);
        kernels::copyRect(dst.data() + dstPitch * 9, -dstPitch, src.data() + 64 * 9, -64, 64, 10);
        for (size_t line = 0; line < 10; ++line) {
            ASSERT_EQ(std::memcmp(dst.data() + line * size_t(dstPitch), src.data() + line * 64, 64), 0) << line;
            for (ptrdiff_t k = 64; k < dstPitch; ++k)
                ASSERT_EQ(dst[line * size_t(dstPitch) + size_t(k)], 0xEE);
        }
    }
}

TEST(OpaqueCopy, FullWidthBlitEqualsTheLineByLineCopy)
{
    Image src;
    Image dst;
    ASSERT_TRUE(src.create(1024, 64, 4));
    ASSERT_TRUE(dst.create(1024, 80, 4));
    fillImage(src, randomBytes(1024 * 64 * 4, 7));
    const std::vector<uint8_t> start = randomBytes(1024 * 80 * 4, 8);
    fillImage(dst, start);
    Rect rect(0, 3, 1024, 60);
    dst.blit(src, 0, 11, &rect);
    for (int32_t row = 0; row < 80; ++row) {
        const uint8_t* line = dst.getLinePtr(79 - row);
        const bool drawn = row >= 11 && row < 11 + 57;
        const uint8_t* want = drawn ? src.getLinePtr(63 - (row - 11 + 3)) : start.data() + size_t(79 - row) * 4096;
        ASSERT_EQ(std::memcmp(line, want, 4096), 0) << "row " << row;
    }
}

// --- scaleBilinear.

namespace {

std::vector<uint8_t> scaled(const std::vector<uint8_t>& src, int32_t srcWidth, int32_t srcHeight, int32_t width,
                            int32_t height, bool scalar)
{
    std::vector<uint8_t> dst(size_t(width) * size_t(height) * 4, 0xEE);
    if (scalar)
        kernels::scaleBilinearScalar(dst.data(), width * 4, width, height, src.data(), srcWidth * 4, srcWidth,
                                     srcHeight);
    else
        kernels::scaleBilinear(dst.data(), width * 4, width, height, src.data(), srcWidth * 4, srcWidth, srcHeight);
    return dst;
}

}  // namespace

// A tile enlarged to its preview, at every output position: in the 256
// sources byte k of pixel (x, y) is m + 17x + 59y + 101k, so as m runs
// through 0..255 every one of the four neighbours of every output byte
// takes every value; then random tiles and two-valued ones.
TEST_F(KernelPaths, TileToPreviewMatchesTheRuleEverywhere)
{
    std::vector<std::vector<uint8_t>> sources;
    for (int32_t m = 0; m < 256; ++m) {
        std::vector<uint8_t> src(32 * 32 * 4);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x)
                for (int32_t k = 0; k < 4; ++k)
                    src[size_t(y * 32 + x) * 4 + size_t(k)] = uint8_t(m + 17 * x + 59 * y + 101 * k);
        sources.push_back(src);
    }
    for (uint32_t seed = 0; seed < 64; ++seed) {
        std::vector<uint8_t> src = randomBytes(32 * 32 * 4, 100 + seed);
        if (seed % 4 == 1)
            for (uint8_t& b : src)
                b = b & 1 ? 255 : 0;
        if (seed % 4 == 2)
            for (uint8_t& b : src)
                b = b & 1 ? 200 : 0;
        sources.push_back(src);
    }
    for (Path path : vectorPaths()) {
        for (size_t n = 0; n < sources.size(); ++n) {
            const std::vector<uint8_t> expected = scaled(sources[n], 32, 32, 100, 100, true);
            ASSERT_TRUE(kernels::setPath(path));
            ASSERT_EQ(scaled(sources[n], 32, 32, 100, 100, false), expected) << name(path) << ", source " << n;
        }
    }
}

// Other sizes: shrinking (the wide gathers), widths that leave a partial
// group of eight, one-pixel sources, the largest vector sizes, and 2 to 130,
// whose weights include some below 2^-22 (those lines take the rule).
TEST_F(KernelPaths, OtherSizesMatchTheRule)
{
    const int32_t sizes[][4] = {{100, 100, 32, 32}, {7, 5, 13, 11}, {1, 1, 5, 3},      {1, 3, 65, 9},
                                {2, 2, 130, 130},   {3, 3, 195, 4}, {128, 20, 256, 7}, {64, 64, 64, 64},
                                {33, 31, 99, 101},  {200, 9, 50, 9}};
    for (Path path : vectorPaths()) {
        for (const auto& s : sizes) {
            const std::vector<uint8_t> src = randomBytes(size_t(s[0]) * size_t(s[1]) * 4, uint32_t(s[0] * 7 + s[2]));
            const std::vector<uint8_t> expected = scaled(src, s[0], s[1], s[2], s[3], true);
            ASSERT_TRUE(kernels::setPath(path));
            EXPECT_EQ(scaled(src, s[0], s[1], s[2], s[3], false), expected)
                << name(path) << ", " << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3];
        }
    }
}

// Weights below 2^-22 are not exact in the AVX2 path's integers, so the
// pixels they touch take the rule. 1 x 2 to 243 x 6 gives a line weight of
// 2^-26, 2 x 1 to 6 x 243 the same as a column weight (1:3 enlargements
// have such weights); with the pattern of the preview test, some sources
// come out one lower without the rule.
TEST_F(KernelPaths, TinyWeightsOfALineOrAColumnTakeTheRule)
{
    const int32_t sizes[][4] = {{1, 2, 243, 6}, {2, 1, 6, 243}, {4, 1, 12, 243}, {32, 32, 96, 96}};
    for (Path path : vectorPaths()) {
        for (const auto& s : sizes) {
            for (int32_t m = 0; m < 256; ++m) {
                std::vector<uint8_t> src(size_t(s[0]) * size_t(s[1]) * 4);
                for (int32_t y = 0; y < s[1]; ++y)
                    for (int32_t x = 0; x < s[0]; ++x)
                        for (int32_t k = 0; k < 4; ++k)
                            src[(size_t(y) * size_t(s[0]) + size_t(x)) * 4 + size_t(k)] =
                                uint8_t(m + 17 * x + 59 * y + 101 * k);
                const std::vector<uint8_t> expected = scaled(src, s[0], s[1], s[2], s[3], true);
                ASSERT_TRUE(kernels::setPath(path));
                ASSERT_EQ(scaled(src, s[0], s[1], s[2], s[3], false), expected)
                    << name(path) << ", " << s[0] << "x" << s[1] << " to " << s[2] << "x" << s[3] << ", m " << m;
            }
        }
    }
}

// Through Image::scaleBilinear: bottom-up lines, the tileset's sizes.
TEST_F(KernelPaths, ScaleBilinearGivesTheScalarImageOnEveryPath)
{
    Image src;
    ASSERT_TRUE(src.create(32, 32, 4));
    fillImage(src, randomBytes(32 * 32 * 4, 9));
    auto scale = [&](Path path) {
        EXPECT_TRUE(kernels::setPath(path));
        Image dst;
        EXPECT_TRUE(dst.create(100, 100, 4));
        dst.scaleBilinear(src);
        return bytesOf(dst);
    };
    const std::vector<uint8_t> expected = scale(Path::Scalar);
    for (Path path : vectorPaths())
        EXPECT_EQ(scale(path), expected) << name(path);
}
