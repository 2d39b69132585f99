// Nearest-neighbour and bilinear scaling.
#include "imagebytes.h"
#include "jovimage.h"
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Pixels here are addressed by line number (line 0 at the bottom), as the
// scaling operations count them.
uint8_t* pixel(const Image& image, int32_t column, int32_t line)
{
    // The column is multiplied by the channel count, so one helper serves three- and four-byte
    // pixels. Nothing checks the range: a caller must keep column and line inside the image.
    return image.getLinePtr(line) + column * image.getChannels();
}

// blue = column, green = line, red = column + line, alpha 255 - column.
void makePattern(Image& image, int32_t width, int32_t height, int32_t channels)
{
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on, with
    // its image not filled.
    ASSERT_TRUE(image.create(width, height, channels));
    for (int32_t line = 0; line < height; ++line)
        for (int32_t column = 0; column < width; ++column) {
            // The largest pattern here is 32 by 32, so red reaches at most 31 + 31 = 62 and no
            // byte wraps. A copied pixel therefore tells which source pixel it came from.
            uint8_t* p = pixel(image, column, line);
            p[0] = uint8_t(column);
            p[1] = uint8_t(line);
            p[2] = uint8_t(column + line);
            if (channels == 4)
                p[3] = uint8_t(255 - column);
        }
}

// Writes width times channels bytes in each line, so bytes that pad a line to its pitch keep their
// value.
void setAll(Image& image, uint8_t value)
{
    for (int32_t line = 0; line < image.getHeight(); ++line)
        for (int32_t i = 0; i < image.getWidth() * image.getChannels(); ++i)
            image.getLinePtr(line)[i] = value;
}

using imagebytes::bytesOf;

// A 4-channel image of pixels all `value` (0 to 255 in every byte).
void makeUniform(Image& image, int32_t width, int32_t height, uint8_t value)
{
    ASSERT_TRUE(image.create(width, height, 4));
    setAll(image, value);
}

}  // namespace

TEST(ScaleNearest, EqualSizesReproduceTheSource)
{
    headless::reset();
    Image src;
    makePattern(src, 7, 5, 4);
    Image dst;
    ASSERT_TRUE(dst.create(7, 5, 4));
    dst.scaleNearest(src);
    EXPECT_EQ(bytesOf(dst), bytesOf(src));
}

TEST(ScaleNearest, FloatRatioPicksTheLowerColumn)
{
    headless::reset();
    Image src;
    makePattern(src, 32, 32, 4);
    Image dst;
    ASSERT_TRUE(dst.create(100, 100, 4));
    // The ratio is 32 / 100 and the product is truncated: column 3 gives 0.96 and reads source 0,
    // column 4 gives 1.28 and reads 1, column 99 gives 31.68 and reads 31.
    dst.scaleNearest(src);
    // 0.32 held as a float is just below 0.32: 25, 50 and 75 times it fall
    // below 8, 16 and 24.
    struct Case {
        int32_t destination, source;
    } cases[] = {
        {0, 0}, {1, 0}, {3, 0}, {4, 1}, {25, 7}, {50, 15}, {75, 23}, {99, 31},
    };
    for (const Case& c : cases) {
        // Blue holds the source column and green the source line, so each axis is checked by a
        // byte of its own.
        EXPECT_EQ(pixel(dst, c.destination, 0)[0], c.source) << "column " << c.destination;
        EXPECT_EQ(pixel(dst, 0, c.destination)[1], c.source) << "line " << c.destination;
        EXPECT_EQ(pixel(dst, c.destination, 0)[3], 255 - c.source) << "all four bytes copied";
    }
}

TEST(ScaleNearest, Downscale)
{
    headless::reset();
    Image src;
    makePattern(src, 9, 6, 4);
    Image dst;
    ASSERT_TRUE(dst.create(3, 2, 4));
    dst.scaleNearest(src);
    for (int32_t line = 0; line < 2; ++line)
        for (int32_t column = 0; column < 3; ++column) {
            const uint8_t* d = pixel(dst, column, line);
            EXPECT_EQ(d[0], column * 3);
            EXPECT_EQ(d[1], line * 3);
        }
}

TEST(ScaleNearestRect, WholeSourceEqualsScaleNearest)
{
    headless::reset();
    Image src;
    makePattern(src, 32, 20, 4);
    // The destinations run from 7 by 10 to 100 by 103 against a source of 32 by 20. The two axes
    // have different ratios in each case, so swapping them would show.
    for (int32_t size : {7, 20, 32, 100}) {
        SCOPED_TRACE(size);
        Image whole;
        ASSERT_TRUE(whole.create(size, size + 3, 4));
        whole.scaleNearest(src);
        Image rect;
        ASSERT_TRUE(rect.create(size, size + 3, 4));
        rect.scaleNearestRect(src, 0, 0, 32, 20);
        EXPECT_EQ(bytesOf(rect), bytesOf(whole));
    }
}

TEST(ScaleNearestRect, SamplesTheRectangleByLineNumbers)
{
    headless::reset();
    Image src;
    makePattern(src, 8, 8, 4);
    struct Case {
        int32_t left, top, right, bottom;  // top and bottom are lines from the bottom
        int32_t width, height;             // destination size
        int32_t firstColumn, firstLine;    // where the rectangle starts after clamping
        // Steps are held doubled so that a half step stays an integer: in the doubled case columns
        // 0 to 3 add 0/2, 1/2, 2/2 and 3/2, which is 0, 0, 1, 1.
        int32_t columnStep2, lineStep2;    // source steps per destination pixel, times 2
    } cases[] = {
        {2, 1, 6, 5, 4, 4, 2, 1, 2, 2},    // one to one
        {2, 2, 4, 4, 4, 4, 2, 2, 1, 1},    // doubled
        {0, 0, 8, 8, 4, 4, 0, 0, 4, 4},    // halved
        {-3, -2, 4, 3, 4, 3, 0, 0, 2, 2},  // clamped to the source
        {6, 5, 12, 40, 2, 3, 6, 5, 2, 2},  // clamped at the far edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        Image dst;
        ASSERT_TRUE(dst.create(c.width, c.height, 4));
        // The rectangle is cut to the source before the ratio is taken. Left -3 and right 4 leave
        // 4 columns for 4 destination pixels, a step of 1; the uncut width of 7 would give 1.75.
        dst.scaleNearestRect(src, c.left, c.top, c.right, c.bottom);
        for (int32_t line = 0; line < c.height; ++line)
            for (int32_t column = 0; column < c.width; ++column) {
                const uint8_t* d = pixel(dst, column, line);
                EXPECT_EQ(d[0], c.firstColumn + column * c.columnStep2 / 2) << column << "," << line;
                EXPECT_EQ(d[1], c.firstLine + line * c.lineStep2 / 2) << column << "," << line;
            }
    }
}

TEST(ScaleNearestRect, EmptyOrOutsideRectangleLeavesTheDestination)
{
    headless::reset();
    Image src;
    makePattern(src, 8, 8, 4);
    // In order: no width, no height, left beyond right, then rectangles lying just outside the
    // right, top, left and bottom edges, and one at the lowest integers. Right and bottom are
    // exclusive, so a rectangle that starts at 8 holds no source pixel.
    struct Case {
        int32_t left, top, right, bottom;
    } cases[] = {
        {5, 0, 5, 8},  {0, 5, 8, 5},  {6, 0, 2, 8},  {8, 0, 16, 8},
        {0, 8, 8, 16}, {-8, 0, 0, 8}, {0, -8, 8, 0}, {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        Image dst;
        // Four-channel lines have no spare bytes, so the whole image holds the marker 9 before the
        // call and any write of another value shows.
        makeUniform(dst, 4, 4, 9);
        dst.scaleNearestRect(src, c.left, c.top, c.right, c.bottom);
        for (uint8_t byte : bytesOf(dst))
            ASSERT_EQ(byte, 9);
    }
}

TEST(ScaleBilinear, EqualSizesReproduceTheSource)
{
    headless::reset();
    for (int32_t channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Image src;
        makePattern(src, 7, 5, channels);
        Image dst;
        ASSERT_TRUE(dst.create(7, 5, channels));
        // At ratio 1 the sample position is (j + 0.5) - 0.5 = j. The fraction is 0 and the first
        // weight 1, so truncating the first product loses nothing.
        dst.scaleBilinear(src);
        EXPECT_EQ(bytesOf(dst), bytesOf(src));
    }
}

TEST(ScaleBilinear, TwoPixelsStretchedToFour)
{
    headless::reset();
    // The same ramp across columns and across lines.
    struct Case {
        int32_t srcWidth, srcHeight, dstWidth, dstHeight;
    } cases[] = {{2, 1, 4, 1}, {1, 2, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcWidth << "x" << c.srcHeight);
        Image src;
        makeUniform(src, c.srcWidth, c.srcHeight, 0);
        std::fill(pixel(src, c.srcWidth - 1, c.srcHeight - 1), pixel(src, c.srcWidth - 1, c.srcHeight - 1) + 4, 255);
        Image dst;
        ASSERT_TRUE(dst.create(c.dstWidth, c.dstHeight, 4));
        dst.scaleBilinear(src);
        // The sample positions are -0.25 (held at 0), 0.25, 0.75 and 1.25. The middle two give
        // 63.75 and 191.25. The last mixes pixel 1 with itself: 191.25 is cut to 191, and adding
        // 63.75 gives 254.75, stored as 254.
        const uint8_t expected[] = {0, 63, 191, 254};
        for (int32_t i = 0; i < 4; ++i) {
            const uint8_t* d = c.dstWidth == 4 ? pixel(dst, i, 0) : pixel(dst, 0, i);
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(d[k], expected[i]) << "pixel " << i << " byte " << k;
        }
    }
}

TEST(ScaleBilinear, FirstProductIsTruncatedBeforeTheSum)
{
    headless::reset();
    // Halving samples the middle of each pair of columns: 201 / 2 is cut to
    // 100 before 255 / 2 is added, so 227.5 comes out 227, not 228.
    Image src;
    ASSERT_TRUE(src.create(4, 1, 4));
    const uint8_t values[] = {0, 101, 201, 255};
    for (int32_t column = 0; column < 4; ++column)
        std::fill(pixel(src, column, 0), pixel(src, column, 0) + 4, values[column]);
    Image dst;
    ASSERT_TRUE(dst.create(2, 1, 4));
    dst.scaleBilinear(src);
    for (int32_t k = 0; k < 4; ++k) {
        // The first product is 0 here, so 101 / 2 = 50.5 is cut just once, at the end.
        EXPECT_EQ(pixel(dst, 0, 0)[k], 50);
        EXPECT_EQ(pixel(dst, 1, 0)[k], 227);
    }
}

TEST(ScaleBilinear, UniformSourceComesOutOneStepDarkerAwayFromTheCorner)
{
    headless::reset();
    Image src;
    makeUniform(src, 32, 32, 255);
    Image dst;
    ASSERT_TRUE(dst.create(100, 100, 4));
    dst.scaleBilinear(src);
    for (int32_t line = 0; line < 100; ++line)
        for (int32_t column = 0; column < 100; ++column) {
            // Positions 0 and 1 map to -0.34 and -0.02, both held at 0, so the weight is 1 and
            // nothing is lost. Position 2 maps to 0.3: 255 * 0.7 = 178.5 is cut to 178, and adding
            // 76.5 gives 254.5, stored as 254.
            const uint8_t expected = line < 2 && column < 2 ? 255 : 254;
            const uint8_t* d = pixel(dst, column, line);
            for (int32_t k = 0; k < 4; ++k)
                ASSERT_EQ(d[k], expected) << column << "," << line << " byte " << k;
        }
}

TEST(ScaleBilinear, EdgesSampleTheOuterPixelAlone)
{
    headless::reset();
    // Only the outer columns (or lines) are lit. Where a destination pixel
    // samples one of them alone it comes out as from a uniform source: 255
    // in the corner of lines and columns 0 and 1, 254 elsewhere.
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "lines");
        Image src;
        makeUniform(src, 32, 32, 0);
        for (int32_t i = 0; i < 32; ++i)
            for (int32_t edge : {0, 31}) {
                uint8_t* p = columns ? pixel(src, edge, i) : pixel(src, i, edge);
                std::fill(p, p + 4, 255);
            }
        Image dst;
        ASSERT_TRUE(dst.create(100, 100, 4));
        dst.scaleBilinear(src);
        for (int32_t i = 0; i < 100; ++i) {
            SCOPED_TRACE(i);
            // The argument is the position across the lit edges and i the position along them, so
            // the same checks serve both passes.
            auto at = [&](int32_t edge) { return columns ? pixel(dst, edge, i) : pixel(dst, i, edge); };
            const uint8_t nearCorner = i < 2 ? 255 : 254;
            for (int32_t k = 0; k < 4; ++k) {
                EXPECT_EQ(at(0)[k], nearCorner);
                EXPECT_EQ(at(1)[k], nearCorner);
                // Position 99 maps to 31.34. Source position 31 has no neighbour beyond it, so the
                // outer pixel is mixed with itself, and the cut of the first product costs one
                // step even in the corner.
                EXPECT_EQ(at(99)[k], 254);
                EXPECT_LT(at(2)[k], 254) << "column 2 mixes columns 0 and 1";
            }
        }
    }
}

TEST(ScaleBilinear, ThreeChannelImagesKeepTheirSpareBytes)
{
    headless::reset();
    Image src;
    ASSERT_TRUE(src.create(2, 1, 3));
    // Column 0 is not written: the check for 0 further down counts on create() leaving new pixels
    // at zero.
    std::fill(pixel(src, 1, 0), pixel(src, 1, 0) + 3, 255);
    Image dst;
    ASSERT_TRUE(dst.create(5, 1, 3));  // pitch 16: one spare byte
    // Byte 15 lies just past the fifth pixel's bytes 12 to 14, so writing four bytes for each
    // pixel would overwrite the marker.
    dst.getLinePtr(0)[15] = 42;
    dst.scaleBilinear(src);
    EXPECT_EQ(pixel(dst, 0, 0)[0], 0);
    EXPECT_EQ(pixel(dst, 4, 0)[2], 254) << "column 1 alone, one step darker";
    EXPECT_EQ(dst.getLinePtr(0)[15], 42);
}

TEST(ScaleBilinearDeathTest, ChannelCountsMustMatch)
{
    headless::reset();
    Image src;
    makePattern(src, 4, 4, 3);
    Image dst;
    ASSERT_TRUE(dst.create(8, 8, 4));
    // The statement runs in a child process, so its abort does not end the test program. The text
    // is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(dst.scaleBilinear(src), "Assertion failed: mChannels == src.getChannels\\(\\)");
}

TEST(ScaleNearest, MixedChannelCountsCopyThreeBytes)
{
    headless::reset();
    Image rgb;
    makePattern(rgb, 4, 4, 3);
    Image rgba;
    makePattern(rgba, 4, 4, 4);

    Image toFour;
    makeUniform(toFour, 8, 8, 7);
    toFour.scaleNearest(rgb);
    const uint8_t* d = pixel(toFour, 7, 6);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], 6);
    EXPECT_EQ(d[3], 7) << "alpha untouched";

    Image toThree;
    ASSERT_TRUE(toThree.create(3, 2, 3));  // pitch 12: three spare bytes
    // The rectangle is 3 by 2, the size of the destination, so pixel (2, 1) reads source pixel (3,
    // 3).
    toThree.scaleNearestRect(rgba, 1, 2, 4, 4);
    d = pixel(toThree, 2, 1);
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[1], 3);
    EXPECT_EQ(d[2], 6);
    // A fourth byte copied for column 2 would land at 2 * 3 + 3 = 9, the first spare byte, as
    // alpha 255 - 3 = 252. The check also counts on create() zeroing the spare bytes.
    for (int32_t line = 0; line < 2; ++line)
        for (int32_t i = 9; i < 12; ++i)
            EXPECT_EQ(toThree.getLinePtr(line)[i], 0);
}

TEST(Scale, ImagesWithoutPixelsAreLeftAlone)
{
    headless::reset();
    Image none;
    Image failed;
    // Five channels are refused. An image whose creation failed must behave as a source just like
    // one that was never created.
    EXPECT_FALSE(failed.create(8, 8, 4 + 1));
    for (Image* src : {&none, &failed}) {
        Image dst;
        makeUniform(dst, 4, 4, 9);
        dst.scaleNearest(*src);
        dst.scaleNearestRect(*src, 0, 0, 8, 8);
        for (uint8_t byte : bytesOf(dst))
            ASSERT_EQ(byte, 9);
    }
    Image dst;
    makeUniform(dst, 4, 4, 9);
    Image emptyDst;
    // Here the roles are turned round: the source has pixels and the destination has none.
    emptyDst.scaleNearest(dst);
    emptyDst.scaleNearestRect(dst, 0, 0, 4, 4);
    EXPECT_EQ(emptyDst.getWidth(), 0);

    Image bilinearSrc;
    // Both images fail in the same way, so their channel counts agree and the scaler's assertion
    // on them holds. The call must then return without touching pixels.
    EXPECT_FALSE(bilinearSrc.create(8, 8, 0));
    Image bilinearDst;
    EXPECT_FALSE(bilinearDst.create(8, 8, 0));
    bilinearDst.scaleBilinear(bilinearSrc);
    Image emptyA, emptyB;
    emptyA.scaleBilinear(emptyB);
    EXPECT_EQ(emptyA.getWidth(), 0);
}

namespace {

// The bilinear rule for byte k of destination pixel (j, i), written out
// step by step from its definition, as an oracle for many sizes.
uint8_t referenceBilinear(const Image& src, int32_t dstWidth, int32_t dstHeight, int32_t j, int32_t i, int32_t k)
{
    const int32_t w = src.getWidth();
    const int32_t h = src.getHeight();
    // The places where a value is rounded to float are part of the rule: a difference in the last
    // bit can carry a product across an integer and change the truncated byte.
    const float xRatio = float(double(w) / double(dstWidth));
    const float yRatio = float(double(h) / double(dstHeight));
    // Maps the centre of the destination pixel into the source. When enlarging, the first
    // positions fall below 0 and are held there, so they sample the edge line alone.
    float sy = float((i + 0.5) * double(yRatio) - 0.5);
    sy = sy < 0 ? 0 : sy;
    const int32_t y0 = std::min(int32_t(sy), h - 1);
    // On the last line the neighbour is the line itself; y0 + 1 would lie outside the image.
    const int32_t y1 = y0 == h - 1 ? y0 : y0 + 1;
    const float fy = float(double(sy) - double(y0));
    const float gy = float(1.0 - double(fy));
    float sx = float((j + 0.5) * double(xRatio) - 0.5);
    sx = sx < 0 ? 0 : sx;
    const int32_t x0 = std::min(int32_t(sx), w - 1);
    const int32_t x1 = x0 == w - 1 ? x0 : x0 + 1;
    const float fx = float(double(sx) - double(x0));
    const float gx = float(1.0 - double(fx));
    // The letter gives the line, a for y0 and b for y1; the digit gives the column, x0 or x1.
    const double a0 = pixel(src, x0, y0)[k];
    const double b0 = pixel(src, x0, y1)[k];
    const double a1 = pixel(src, x1, y0)[k];
    const double b1 = pixel(src, x1, y1)[k];
    // Only this first product is cut to an integer before the sum. The other three are added with
    // their fractions, and the cast at the end drops what is left.
    double v = double(int32_t(a0 * double(float(double(gy) * double(gx)))));
    v += b0 * double(float(double(fy) * double(gx)));
    v += a1 * double(float(double(gy) * double(fx)));
    v += b1 * double(float(double(fy) * double(fx)));
    return uint8_t(int32_t(v));
}

}  // namespace

TEST(ScaleBilinear, AgreesWithTheRuleAcrossSizes)
{
    headless::reset();
    // The sizes grow, shrink, and do one on each axis. With the 1x1 source both neighbours are the
    // pixel itself.
    struct Case {
        int32_t srcWidth, srcHeight, dstWidth, dstHeight;
    } cases[] = {
        {32, 32, 100, 100}, {3, 5, 7, 2}, {5, 3, 2, 9}, {1, 1, 6, 4}, {17, 11, 13, 29}, {64, 48, 21, 33},
    };
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcWidth << "x" << c.srcHeight << " to " << c.dstWidth << "x"
                                        << c.dstHeight);
        Image src;
        ASSERT_TRUE(src.create(c.srcWidth, c.srcHeight, 4));
        for (int32_t line = 0; line < c.srcHeight; ++line)
            for (int32_t i = 0; i < c.srcWidth * 4; ++i) {
                // Unsigned arithmetic wraps modulo 2^32, and the fixed starting seed gives the
                // same bytes on every run. The top byte is used because the low bits of such a
                // generator repeat after short periods.
                seed = seed * 1664525u + 1013904223u;
                src.getLinePtr(line)[i] = uint8_t(seed >> 24);
            }
        Image dst;
        ASSERT_TRUE(dst.create(c.dstWidth, c.dstHeight, 4));
        dst.scaleBilinear(src);
        for (int32_t line = 0; line < c.dstHeight; ++line)
            for (int32_t column = 0; column < c.dstWidth; ++column)
                for (int32_t k = 0; k < 4; ++k)
                    ASSERT_EQ(pixel(dst, column, line)[k],
                              referenceBilinear(src, c.dstWidth, c.dstHeight, column, line, k))
                        << column << "," << line << " byte " << k;
    }
}
