// The five blits: shared clipping and line walk, and each member's pixel rule.
#include "imagebytes.h"
#include "jovimage.h"
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

namespace {

using imagebytes::pixelAt;

// Stores the colour in memory order, blue first, so the argument order is blue, green, red, the
// reverse of the red, green, blue order that fill takes. On a 3-channel image the alpha argument
// is ignored.
void setPixel(Image& image, int32_t column, int32_t row, uint8_t blue, uint8_t green, uint8_t red, uint8_t alpha)
{
    uint8_t* p = pixelAt(image, column, row);
    p[0] = blue;
    p[1] = green;
    p[2] = red;
    // A 3-channel pixel ends after red; a fourth byte written here would land on the next pixel's
    // blue or on the line's spare bytes.
    if (image.getChannels() == 4)
        p[3] = alpha;
}

// Every pixel tells where it came from: blue = column + 1, green = row + 1
// (row from the top), red 200, alpha 255.
void makePattern(Image& image, int32_t width, int32_t height, int32_t channels)
{
    // The assertion is fatal only for this helper: on failure it returns early and marks the test
    // failed, but the calling test goes on. Both coordinates start at 1, so a drawn pixel can't be
    // mistaken for a zero one; they stay distinct while width and height are at most 255, and the
    // largest pattern here is 32 x 32.
    ASSERT_TRUE(image.create(width, height, channels));
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            setPixel(image, column, row, uint8_t(column + 1), uint8_t(row + 1), 200, 255);
}

using BlitCall = std::function<void(Image& dst, const Image& src, int32_t x, int32_t y, Rect* rect)>;

// One row of the table that lets the clipping tests run the same cases through every blit. The
// call hides the extra key and weight arguments, so the tests pass just the source, position and
// rectangle.
struct Member {
    const char* name;
    BlitCall call;
    bool writesAlpha;  // with an opaque source over zeros, alpha becomes 255
};

// Each member called so that, over a zero destination, an opaque pattern
// pixel lands unchanged in bytes 0 to 2: weight 255 over 0 is exact, and the
// key (red 0) never matches the pattern.
const Member kMembers[] = {
    {"blit", [](Image& d, const Image& s, int32_t x, int32_t y, Rect* r) { d.blit(s, x, y, r); }, true},
    {"blitAlpha", [](Image& d, const Image& s, int32_t x, int32_t y, Rect* r) { d.blitAlpha(s, x, y, r); }, true},
    {"blitOver", [](Image& d, const Image& s, int32_t x, int32_t y, Rect* r) { d.blitOver(s, x, y, r); }, true},
    {"blitColorKey",
     [](Image& d, const Image& s, int32_t x, int32_t y, Rect* r) { d.blitColorKey(s, x, y, r, 0, 0, 0); }, false},
    {"blitBlend", [](Image& d, const Image& s, int32_t x, int32_t y, Rect* r) { d.blitBlend(s, x, y, r, 255); }, false},
    {"blitBlendColorKey",
     [](Image& d, const Image& s, int32_t x, int32_t y, Rect* r) { d.blitBlendColorKey(s, x, y, r, 255, 0, 0, 0); },
     false},
};

// Compares field by field with non-fatal checks, so one run shows every side that is wrong.
void expectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

// Checks a zero destination after one blit of a pattern source: the trimmed
// rectangle `drawn`, placed with its top-left at (x, y), shows the source
// wherever it lies inside the source image; everything else is still zero.
void expectDrawn(const Image& dst, const Image& src, bool draws, int32_t x, int32_t y, const Rect& drawn,
                 bool writesAlpha)
{
    // Walks the whole destination rather than the drawn part, so a blit that writes one pixel too
    // far is caught as well as one that writes too little. It reads byte 3 everywhere, so the
    // destination must have four channels.
    for (int32_t row = 0; row < dst.getHeight(); ++row)
        for (int32_t column = 0; column < dst.getWidth(); ++column) {
            // Maps a destination pixel back to the source pixel it should show. With the
            // rectangle's left at -4 placed at x 10, column 14 maps to source column 0. The sum is
            // taken in 64 bits because the rectangles reach INT32_MIN and INT32_MAX.
            const int64_t srcColumn = int64_t(drawn.left) + column - x;
            const int64_t srcRow = int64_t(drawn.top) + row - y;
            // The lower bounds on column and row matter apart from the source bounds: with left 5
            // placed at x 90, column 88 maps to source column 3, which exists but lies left of the
            // rectangle and must not be drawn. An empty rectangle, such as 10 to 5, satisfies no
            // column, so nothing is expected even when draws is true.
            const bool inside = draws && column >= x && row >= y && srcColumn < drawn.right && srcRow < drawn.bottom
                                && srcColumn >= 0 && srcColumn < src.getWidth() && srcRow >= 0
                                && srcRow < src.getHeight();
            const uint8_t* d = pixelAt(dst, column, row);
            if (!inside) {
                ASSERT_TRUE(d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0)
                    << "untouched at " << column << "," << row;
                continue;
            }
            // The narrowing casts can't lose anything: both values were just checked to lie inside
            // the source image.
            const uint8_t* s = pixelAt(src, int32_t(srcColumn), int32_t(srcRow));
            ASSERT_EQ(d[0], s[0]) << column << "," << row;
            ASSERT_EQ(d[1], s[1]) << column << "," << row;
            ASSERT_EQ(d[2], s[2]) << column << "," << row;
            // Zero here means the blit left the destination's alpha alone, since the destination
            // began as all zeros.
            ASSERT_EQ(d[3], writesAlpha ? 255 : 0) << column << "," << row;
        }
}

// One position and rectangle, with what the call should leave behind. When draws is false the call
// returns early, so the rectangle must come back unchanged and drawnX and drawnY play no part.
// When it is true the rectangle has passed the early returns, which doesn't promise that any pixel
// changes.
struct ClipCase {
    const char* what;
    int32_t x, y;
    Rect rect;
    bool draws;
    Rect after;              // the caller's rectangle after the call
    int32_t drawnX, drawnY;  // where the trimmed rectangle's top-left lands
};

// All cases assume a 100 x 100 destination and a 32 x 32 source. Trimming at the left or top moves
// the rectangle's start and pins the landing point to 0: x -5 turns left 0 into 5. Trimming at the
// right or bottom moves its end: x 90 with width 32 would reach 122, so right drops by 22 to 10.
// In the far left case the width is 2^32 - 1; cutting 2^31 columns off the left brings left to 0,
// and the right is then cut to 100, though the source fills only 32 of those columns.
const ClipCase kClipCases[] = {
    {"inside", 10, 20, {0, 0, 32, 32}, true, {0, 0, 32, 32}, 10, 20},
    {"part of the source", 10, 20, {4, 6, 20, 30}, true, {4, 6, 20, 30}, 10, 20},
    {"x at the width", 100, 0, {0, 0, 32, 32}, false, {0, 0, 32, 32}, 0, 0},
    {"y at the height", 0, 100, {0, 0, 32, 32}, false, {0, 0, 32, 32}, 0, 0},
    {"ends above", 0, -32, {0, 0, 32, 32}, false, {0, 0, 32, 32}, 0, 0},
    {"ends left", -32, 0, {0, 0, 32, 32}, false, {0, 0, 32, 32}, 0, 0},
    {"left edge", -5, 0, {0, 0, 32, 32}, true, {5, 0, 32, 32}, 0, 0},
    {"top edge", 0, -5, {0, 0, 32, 32}, true, {0, 5, 32, 32}, 0, 0},
    {"right edge", 90, 0, {0, 0, 32, 32}, true, {0, 0, 10, 32}, 90, 0},
    {"bottom edge", 0, 90, {0, 0, 32, 32}, true, {0, 0, 32, 10}, 0, 90},
    {"two edges", -5, 90, {0, 0, 32, 32}, true, {5, 0, 32, 10}, 0, 90},
    {"one pixel left", 99, 99, {3, 4, 32, 32}, true, {3, 4, 4, 5}, 99, 99},
    {"empty width past the early returns", 20, 0, {10, 0, 5, 32}, true, {10, 0, 5, 32}, 20, 0},
    {"empty height", 0, 20, {0, 10, 32, 10}, true, {0, 10, 32, 10}, 0, 20},
    // Sums that overflow 32 bits still clip as exact arithmetic would.
    {"huge rectangle far left", INT32_MIN, 0, {INT32_MIN, 0, INT32_MAX, 32}, true, {0, 0, 100, 32}, 0, 0},
    {"huge position", INT32_MIN, INT32_MIN, {0, 0, 32, 32}, false, {0, 0, 32, 32}, 0, 0},
    // Rectangles that leave the source: only what lies inside it is drawn,
    // where it would have landed; the rectangle gets only the destination's trimming.
    {"around the source", 10, 10, {-4, -3, 40, 36}, true, {-4, -3, 40, 36}, 10, 10},
    {"around the source, left edge", -2, 0, {-4, 0, 32, 32}, true, {-2, 0, 32, 32}, 0, 0},
    {"beside the source", 0, 0, {40, 0, 50, 10}, true, {40, 0, 50, 10}, 0, 0},
    {"whole plane",
     0,
     0,
     {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
     true,
     {INT32_MIN, INT32_MIN, INT32_MIN + 100, INT32_MIN + 100},
     0,
     0},
};

}  // namespace

// Runs the full product of members and clip cases, so a blit that clips differently from the
// others fails under its own name and case.
TEST(BlitClipping, EveryMemberClipsTheSameWay)
{
    headless::reset();
    Image src;
    makePattern(src, 32, 32, 4);
    for (const Member& member : kMembers)
        for (const ClipCase& c : kClipCases) {
            SCOPED_TRACE(std::string(member.name) + ": " + c.what);
            Image dst;
            // A new destination for every case: expectDrawn needs one that starts at zero, and
            // pixels left by an earlier case would look like stray writes.
            ASSERT_TRUE(dst.create(100, 100, 4));
            // The blit trims the rectangle it is given, so each call gets a copy and the shared
            // table stays intact.
            Rect rect = c.rect;
            member.call(dst, src, c.x, c.y, &rect);
            expectRect(rect, c.after);
            // Uses the expected rectangle, not the one the blit returned, so a wrong trim can't
            // also shift what the pixel check expects.
            expectDrawn(dst, src, c.draws, c.drawnX, c.drawnY, c.after, member.writesAlpha);
        }
}

// The caller's rectangle is both input and output, and a caller who reuses it gets the trimmed
// size. Here the first blit cuts it to 10 columns, and a second at 0, 0, where all 32 would fit,
// still draws just those 10.
TEST(BlitClipping, TrimmedRectangleDrawsOnlyTheTrimmedPartAgain)
{
    headless::reset();
    Image src;
    makePattern(src, 32, 32, 4);
    Image dst;
    ASSERT_TRUE(dst.create(100, 100, 4));
    Rect rect(0, 0, 32, 32);
    dst.blit(src, 90, 0, &rect);
    expectRect(rect, Rect(0, 0, 10, 32));

    Image again;
    ASSERT_TRUE(again.create(100, 100, 4));
    again.blit(src, 0, 0, &rect);
    expectRect(rect, Rect(0, 0, 10, 32));
    expectDrawn(again, src, true, 0, 0, Rect(0, 0, 10, 32), true);
}

TEST(BlitClipping, SourceImageWithoutPixelsDrawsNothing)
{
    headless::reset();
    Image src;
    // Two channels are refused, which is how the test gets a source image that holds no pixels.
    EXPECT_FALSE(src.create(32, 32, 2));
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.name);
        Image dst;
        ASSERT_TRUE(dst.create(10, 10, 4));
        Rect rect(0, 0, 32, 32);
        member.call(dst, src, 0, 0, &rect);
        expectDrawn(dst, src, false, 0, 0, rect, false);
    }
}

// The 3 x 2 rectangle starting at source 1, 1 lands at 2, 3, so it covers columns 2 to 4 and rows
// 3 to 4 of the destination.
TEST(Blit, CopiesAllBytesBetweenEqualChannelCounts)
{
    headless::reset();
    for (int32_t channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Image src;
        makePattern(src, 5, 4, channels);
        Image dst;
        ASSERT_TRUE(dst.create(7, 6, channels));
        // A background of 9 makes untouched colour bytes differ from zero. With four channels,
        // fill leaves alpha at 0, which is why the check below expects 0 for byte 3 outside the
        // rectangle.
        dst.fill(9, 9, 9);
        Rect rect(1, 1, 4, 3);
        dst.blit(src, 2, 3, &rect);
        for (int32_t row = 0; row < 6; ++row)
            for (int32_t column = 0; column < 7; ++column) {
                const bool inside = column >= 2 && column < 5 && row >= 3 && row < 5;
                const uint8_t* d = pixelAt(dst, column, row);
                // Destination column 2 comes from source column 1 and row 3 from row 1, hence the
                // offsets of 1 and 2.
                const uint8_t* s = inside ? pixelAt(src, column - 1, row - 2) : nullptr;
                for (int32_t k = 0; k < channels; ++k)
                    ASSERT_EQ(d[k], inside ? s[k] : k == 3 ? 0 : 9) << column << "," << row << " byte " << k;
            }
        // The spare bytes at the end of a 3-channel line are not part of a pixel.
        if (channels == 3) {
            // Seven pixels of 3 bytes take 21 bytes, so byte 21 is the first one past the last
            // pixel. It must still be 0 after both the fill and the blit.
            for (int32_t line = 0; line < 6; ++line)
                EXPECT_EQ(dst.getLinePtr(line)[21], 0);
        }
    }
}

TEST(Blit, ConvertsBetweenThreeAndFourChannels)
{
    headless::reset();
    Image rgb;
    makePattern(rgb, 4, 4, 3);
    Image rgba;
    makePattern(rgba, 4, 4, 4);
    // One pixel gets four distinct values, so a swapped colour byte or an alpha copied into a
    // colour shows up.
    setPixel(rgba, 1, 1, 11, 22, 33, 44);

    // 3 to 4: colour copied, the pixel made opaque.
    Image opaque;
    ASSERT_TRUE(opaque.create(4, 4, 4));
    Rect all(0, 0, 4, 4);
    opaque.blit(rgb, 0, 0, &all);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t column = 0; column < 4; ++column) {
            const uint8_t* d = pixelAt(opaque, column, row);
            EXPECT_EQ(d[0], column + 1);
            EXPECT_EQ(d[1], row + 1);
            EXPECT_EQ(d[2], 200);
            EXPECT_EQ(d[3], 255);
        }

    // 4 to 3: alpha dropped, the line's spare bytes untouched.
    Image dropped;
    ASSERT_TRUE(dropped.create(3, 4, 3));  // pitch 12, 3 spare bytes
    Rect wide(0, 0, 4, 4);
    dropped.blit(rgba, 0, 0, &wide);
    expectRect(wide, Rect(0, 0, 3, 4));
    const uint8_t* d = pixelAt(dropped, 1, 1);
    EXPECT_EQ(d[0], 11);
    EXPECT_EQ(d[1], 22);
    EXPECT_EQ(d[2], 33);
    // The last column that fits still carries its pattern value, column 2 plus 1, right next to
    // the spare bytes.
    EXPECT_EQ(pixelAt(dropped, 2, 1)[0], 3);
    for (int32_t line = 0; line < 4; ++line)
        for (int32_t i = 9; i < 12; ++i)
            EXPECT_EQ(dropped.getLinePtr(line)[i], 0);
}

// The expected values follow d + (((s - d) * weight + 255) >> 8), where the shift rounds down for
// negative values too. 200 over 100 at 128 gives 13055 >> 8 = 50, so 150. 0 over 255 at 255 gives
// -64770 >> 8 = -254, so 1 and not 0. At weight 0 the added 255 shifts away to nothing and the
// destination stays as it was.
TEST(BlitBlend, FormulaValues)
{
    headless::reset();
    struct Case {
        uint8_t s, d, weight, expected;
    } cases[] = {
        {255, 0, 255, 255},   {0, 255, 255, 1}, {255, 0, 1, 1},   {0, 255, 128, 128}, {100, 100, 200, 100},
        {200, 100, 128, 150}, {255, 0, 0, 0},   {0, 255, 0, 255}, {100, 37, 0, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.s) << " over " << int(c.d) << " at " << int(c.weight));
        Image src;
        ASSERT_TRUE(src.create(1, 1, 4));
        // The weight goes into the source's alpha for blitAlpha, and is passed as an argument to
        // blitBlend below, so both must reach the same result from the same numbers.
        setPixel(src, 0, 0, c.s, c.s, c.s, c.weight);
        Image byAlpha;
        ASSERT_TRUE(byAlpha.create(1, 1, 4));
        setPixel(byAlpha, 0, 0, c.d, c.d, c.d, 0);
        Image byArgument;
        ASSERT_TRUE(byArgument.create(1, 1, 4));
        setPixel(byArgument, 0, 0, c.d, c.d, c.d, 77);

        Rect rect(0, 0, 1, 1);
        byAlpha.blitAlpha(src, 0, 0, &rect);
        byArgument.blitBlend(src, 0, 0, &rect, c.weight);
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(pixelAt(byAlpha, 0, 0)[k], c.expected) << "blitAlpha byte " << k;
            EXPECT_EQ(pixelAt(byArgument, 0, 0)[k], c.expected) << "blitBlend byte " << k;
        }
        EXPECT_EQ(pixelAt(byArgument, 0, 0)[3], 77) << "blitBlend keeps alpha";
    }
}

// At weight 255 the blend isn't a plain copy: when the source byte is below the destination byte,
// the result is one higher than the source. 10 over 50 gives -9945 >> 8 = -39, so 11. It can't
// overflow, since a source byte below another byte is at most 254.
TEST(BlitBlend, OpaqueWeightGivesTheSourceOrOneMore)
{
    headless::reset();
    // Source byte s in column s, destination byte d in row d: all 65536 pairs.
    Image src;
    ASSERT_TRUE(src.create(256, 256, 4));
    Image dst;
    ASSERT_TRUE(dst.create(256, 256, 4));
    for (int32_t row = 0; row < 256; ++row)
        for (int32_t column = 0; column < 256; ++column) {
            setPixel(src, column, row, uint8_t(column), uint8_t(column), uint8_t(column), 255);
            setPixel(dst, column, row, uint8_t(row), uint8_t(row), uint8_t(row), uint8_t(row));
        }
    Rect rect(0, 0, 256, 256);
    dst.blitAlpha(src, 0, 0, &rect);
    for (int32_t row = 0; row < 256; ++row)
        for (int32_t column = 0; column < 256; ++column) {
            const int32_t expected = column >= row ? column : column + 1;
            const uint8_t* d = pixelAt(dst, column, row);
            ASSERT_EQ(d[2], expected) << "s " << column << " d " << row;
            ASSERT_EQ(d[0], expected) << "s " << column << " d " << row;
            // Alpha is blended by the same rule as the colours, and the source's 255 is never
            // below the destination's, so it comes out exact.
            ASSERT_EQ(d[3], 255) << "alpha moves to the source's";
        }
}

// Over zeros each byte becomes (s * alpha + 255) >> 8, and alpha is weighted by itself too. At
// alpha 128, colour 200 gives 25855 >> 8 = 100 and alpha gives 16639 >> 8 = 64, so the stored
// alpha is about a quarter, not a half.
TEST(BlitAlpha, IntoAFreshImage)
{
    headless::reset();
    struct Case {
        uint8_t alpha, colour, expectedColour, expectedAlpha;
    } cases[] = {
        {128, 200, 100, 64}, {255, 200, 200, 255}, {0, 200, 0, 0}, {1, 255, 1, 1}, {64, 100, 25, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        Image src;
        ASSERT_TRUE(src.create(2, 2, 4));
        for (int32_t row = 0; row < 2; ++row)
            for (int32_t column = 0; column < 2; ++column)
                setPixel(src, column, row, c.colour, c.colour, c.colour, c.alpha);
        Image dst;
        ASSERT_TRUE(dst.create(2, 2, 4));
        Rect rect(0, 0, 2, 2);
        dst.blitAlpha(src, 0, 0, &rect);
        for (int32_t row = 0; row < 2; ++row)
            for (int32_t column = 0; column < 2; ++column) {
                const uint8_t* d = pixelAt(dst, column, row);
                EXPECT_EQ(d[0], c.expectedColour);
                EXPECT_EQ(d[1], c.expectedColour);
                EXPECT_EQ(d[2], c.expectedColour);
                EXPECT_EQ(d[3], c.expectedAlpha);
            }
    }
}

// A 3-channel source has no alpha: blitAlpha blends it at weight 255 (10
// under 50 comes out one higher), blitOver copies it, both alpha 255.
TEST(BlitAlphaAndOver, ThreeChannelSourceIsOpaque)
{
    headless::reset();
    const struct {
        const char* name;
        void (Image::*member)(const Image&, int32_t, int32_t, Rect*);
        uint8_t expected[2][4];
    } cases[] = {
        {"blitAlpha", &Image::blitAlpha, {{11, 200, 1, 255}, {255, 255, 255, 255}}},
        {"blitOver", &Image::blitOver, {{10, 200, 0, 255}, {255, 255, 255, 255}}},
    };
    for (const auto& c : cases) {
        Image src;
        ASSERT_TRUE(src.create(2, 1, 3));
        // The alpha argument of 0 is dropped by setPixel for this 3-channel source, so it can't
        // make the pixel transparent.
        setPixel(src, 0, 0, 10, 200, 0, 0);
        setPixel(src, 1, 0, 255, 255, 255, 0);
        Image dst;
        ASSERT_TRUE(dst.create(2, 1, 4));
        setPixel(dst, 0, 0, 50, 50, 50, 0);
        // The second pixel starts with alpha 100, so a result of 255 shows that both members raise
        // alpha from a value other than zero.
        setPixel(dst, 1, 0, 0, 0, 0, 100);
        Rect rect(0, 0, 2, 1);
        (dst.*c.member)(src, 0, 0, &rect);
        for (int32_t i = 0; i < 2; ++i)
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(pixelAt(dst, i, 0)[k], c.expected[i][k]) << c.name << " pixel " << i << " byte " << k;
    }
}

// The near misses each differ from the key by 1 in a single channel, so a comparison that skips a
// channel or allows a tolerance would wrongly drop one of them.
TEST(BlitColorKey, KeyPixelsAreSkippedOthersCopiedWithoutAlpha)
{
    headless::reset();
    // Bytes blue, green, red of each source pixel; only the first matches
    // the key red 255, green 0, blue 255.
    const uint8_t colours[][3] = {{255, 0, 255}, {254, 0, 255}, {255, 1, 255}, {255, 0, 254}, {0, 0, 0}};
    const int32_t count = 5;
    Image src;
    ASSERT_TRUE(src.create(count, 1, 4));
    for (int32_t i = 0; i < count; ++i)
        setPixel(src, i, 0, colours[i][0], colours[i][1], colours[i][2], 77);
    for (int32_t channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Image source;
        ASSERT_TRUE(source.create(count, 1, channels));
        Rect all(0, 0, count, 1);
        // Converts the prepared row to the channel count under test. The 4-channel copy keeps
        // alpha 77, which must not appear in the results, where the destination's 99 stays.
        source.blit(src, 0, 0, &all);

        Image keyed;
        ASSERT_TRUE(keyed.create(count, 1, 4));
        Image blended;
        ASSERT_TRUE(blended.create(count, 1, 4));
        for (int32_t i = 0; i < count; ++i) {
            setPixel(keyed, i, 0, 10, 20, 30, 99);
            setPixel(blended, i, 0, 10, 20, 30, 99);
        }
        Rect rect(0, 0, count, 1);
        keyed.blitColorKey(source, 0, 0, &rect, 255, 0, 255);
        blended.blitBlendColorKey(source, 0, 0, &rect, 128, 255, 0, 255);
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* k = pixelAt(keyed, i, 0);
            const uint8_t* b = pixelAt(blended, i, 0);
            for (int32_t byte = 0; byte < 3; ++byte) {
                const int32_t d = byte == 0 ? 10 : byte == 1 ? 20 : 30;
                const int32_t s = colours[i][byte];
                EXPECT_EQ(k[byte], i == 0 ? d : s) << "pixel " << i << " byte " << byte;
                // The blend at weight 128 for pixels that miss the key: blue 254 over 10 gives
                // 31487 >> 8 = 122, so 132, and blue 0 over 10 gives -1025 >> 8 = -5, so 5.
                EXPECT_EQ(b[byte], i == 0 ? d : d + (((s - d) * 128 + 255) >> 8)) << "pixel " << i << " byte " << byte;
            }
            EXPECT_EQ(k[3], 99);
            EXPECT_EQ(b[3], 99);
        }
    }
}

// The rectangle fits the destination exactly, so no early return hides the assertion. Each
// statement dies in a child process, which is why the five can share one image and rectangle.
// Plain blit isn't listed because it accepts three channels.
TEST(BlitDeathTest, PerPixelMembersNeedAFourChannelDestination)
{
    headless::reset();
    Image src;
    makePattern(src, 8, 8, 4);
    Image dst;
    ASSERT_TRUE(dst.create(8, 8, 3));
    Rect rect(0, 0, 8, 8);
    EXPECT_DEATH(dst.blitAlpha(src, 0, 0, &rect), "Assertion failed: mChannels == 4");
    EXPECT_DEATH(dst.blitOver(src, 0, 0, &rect), "Assertion failed: mChannels == 4");
    EXPECT_DEATH(dst.blitColorKey(src, 0, 0, &rect, 1, 2, 3), "Assertion failed: mChannels == 4");
    EXPECT_DEATH(dst.blitBlend(src, 0, 0, &rect, 9), "Assertion failed: mChannels == 4");
    EXPECT_DEATH(dst.blitBlendColorKey(src, 0, 0, &rect, 9, 1, 2, 3), "Assertion failed: mChannels == 4");
}

// A blit that misses the destination returns before it checks the channel count, so these calls on
// a 3-channel image must not abort. They miss at the right edge, below, exactly at the height,
// above and at the left, and none may change the rectangle.
TEST(BlitDeathTest, AssertionComesAfterTheEarlyReturns)
{
    headless::reset();
    Image src;
    makePattern(src, 8, 8, 4);
    Image dst;
    ASSERT_TRUE(dst.create(8, 8, 3));
    dst.fill(1, 2, 3);
    Rect rect(0, 0, 8, 8);
    dst.blitAlpha(src, 8, 0, &rect);
    dst.blitOver(src, 0, 9, &rect);
    dst.blitColorKey(src, 0, 8, &rect, 1, 2, 3);
    dst.blitBlend(src, 0, -8, &rect, 9);
    dst.blitBlendColorKey(src, -8, 0, &rect, 9, 1, 2, 3);
    expectRect(rect, Rect(0, 0, 8, 8));
    // Blue is the first byte in memory and the last argument of fill, so an untouched pixel still
    // begins with 3.
    EXPECT_EQ(pixelAt(dst, 0, 0)[0], 3);
}
