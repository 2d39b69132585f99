// The image buffer: creation, release, line addressing and the solid fills.
#include "imagebytes.h"
#include "jovimage.h"
#include "platform/bitmapsize.h"
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

using imagebytes::pixelAt;

bool hasColor(const Image& image, int32_t column, int32_t row, uint8_t red, uint8_t green, uint8_t blue)
{
    const uint8_t* p = pixelAt(image, column, row);
    return p[0] == blue && p[1] == green && p[2] == red;
}

// Gives every alpha byte a value that depends on its position, so that a
// test can tell whether an operation kept it.
void markAlpha(Image& image)
{
    // Needs four bytes per pixel, since alpha is taken at column * 4 + 3. The added 1 keeps the
    // first mark different from the zero that create leaves. Marks stay distinct up to 16 columns;
    // in a 6x4 image the largest is 3 * 16 + 5 + 1 = 54, so the cast loses nothing.
    for (int32_t line = 0; line < image.getHeight(); ++line)
        for (int32_t column = 0; column < image.getWidth(); ++column)
            image.getLinePtr(line)[column * 4 + 3] = uint8_t(line * 16 + column + 1);
}

// A snapshot of what the getters report, taken to compare an image before and after a release. It
// holds no pixels, and dc is a borrowed pointer that is only compared.
struct Fields {
    int32_t width, height, channels, pitch;
    plat::DeviceContext* dc;
};

Fields fieldsOf(const Image& image)
{
    // The values must follow the declaration order of Fields. Four of them share one type, so
    // swapping two would still compile.
    return {image.getWidth(), image.getHeight(), image.getChannels(), image.getPitch(), image.getDC()};
}

void expectSameFields(const Fields& a, const Fields& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.dc, b.dc);
}

// The state of an image that was never created or was fully released. getLinePtr is not called
// here because with a height of 0 no line number passes its range assertion.
void expectEmpty(const Image& image)
{
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getHeight(), 0);
    EXPECT_EQ(image.getChannels(), 0);
    EXPECT_EQ(image.getPitch(), 0);
    EXPECT_EQ(image.getDC(), nullptr);
}

}  // namespace

TEST(ImageBuffer, ConstructedImageIsEmpty)
{
    Image image;
    expectEmpty(image);
}

TEST(ImageBuffer, PitchIsRoundedUpToFourAndPixelsStartZero)
{
    headless::reset();
    struct Case {
        int32_t width, height, channels, pitch;
    } cases[] = {
        {1, 1, 3, 4}, {2, 1, 3, 8}, {3, 1, 3, 12}, {4, 1, 3, 12}, {5, 2, 3, 16}, {3, 3, 4, 12}, {7, 5, 4, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
        Image image;
        // ASSERT_TRUE leaves the test on failure, which keeps the byte loop below from reading
        // through a null line pointer.
        ASSERT_TRUE(image.create(c.width, c.height, c.channels));
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getChannels(), c.channels);
        EXPECT_EQ(image.getPitch(), c.pitch);
        EXPECT_NE(image.getDC(), nullptr);
        // Runs to the pitch and not to width * channels, so the padding must be zero too. For
        // 5x2x3 a line has 15 colour bytes and 1 byte of padding.
        for (int32_t line = 0; line < c.height; ++line)
            for (int32_t i = 0; i < c.pitch; ++i)
                ASSERT_EQ(image.getLinePtr(line)[i], 0) << "line " << line << " byte " << i;
    }
}

TEST(ImageBuffer, LinesArePitchApart)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(5, 3, 3));
    // Five pixels of 3 bytes take 15 bytes, rounded up to 16. The differences are positive: a
    // higher line number lies at a higher address.
    EXPECT_EQ(image.getLinePtr(1) - image.getLinePtr(0), 16);
    EXPECT_EQ(image.getLinePtr(2) - image.getLinePtr(0), 32);
}

TEST(ImageBuffer, UnsupportedChannelCountKeepsTheRequestedFields)
{
    headless::reset();
    Image image;
    // A failed create still records what was asked for, so a non-zero width or height does not
    // prove that there are pixels. The pitch is worked out as well: 10 * 2 = 20, already a
    // multiple of four.
    EXPECT_FALSE(image.create(10, 10, 2));
    EXPECT_EQ(image.getWidth(), 10);
    EXPECT_EQ(image.getHeight(), 10);
    EXPECT_EQ(image.getChannels(), 2);
    EXPECT_EQ(image.getPitch(), 20);
    EXPECT_EQ(image.getDC(), nullptr);
    EXPECT_EQ(image.getLinePtr(0), nullptr) << "no pixels";
}

TEST(ImageBuffer, RefusesSizesOutsideTheLimits)
{
    headless::reset();
    struct Case {
        int32_t width, height, channels;
    } cases[] = {
        {0, 1, 4},
        {1, 0, 4},
        {0, 0, 3},
        {-1, 1, 4},
        {1, -1, 4},
        {INT32_MIN, INT32_MIN, 4},
        {Image::kMaxSide + 1, 1, 4},
        {1, Image::kMaxSide + 1, 3},
        {INT32_MAX, INT32_MAX, 4},
        // Sizes inside the limits, but a channel count whose pitch would not fit 32 bits.
        {Image::kMaxSide, 1, INT32_MAX},
        {Image::kMaxSide, 1, INT32_MIN},
        {1, 1, 0},
        {1, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.channels);
        Image image;
        // The refused values are still stored as given, even zero or negative ones, and no context
        // is left behind. The last two cases have acceptable sides and fail on the channel count
        // alone.
        EXPECT_FALSE(image.create(c.width, c.height, c.channels));
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getChannels(), c.channels);
        EXPECT_EQ(image.getDC(), nullptr);
    }
}

// The one size rule behind create, the backends' bitmaps and the loaders.
TEST(BitmapSize, PitchRoundsUpToFourAndTheLimitsHold)
{
    constexpr int32_t kMax = plat::kMaxBitmapSide;
    // sidesFit depends on the sides only, while fits also needs a usable pixel size and total.
    // Pitch and bytes are filled in whenever the sides fit, even if fits is false, and are 0
    // otherwise. The expected pitches for kMax * 3 and kMax * INT32_MAX carry no rounding, so they
    // rely on kMax being a multiple of four. The casts to int64_t come before the multiplication
    // so that it is not done in 32 bits.
    const struct {
        int64_t width, height, bytesPerPixel;
        bool sidesFit, fits;
        int64_t pitch, bytes;
    } cases[] = {
        {1, 1, 3, true, true, 4, 4},
        {5, 2, 3, true, true, 16, 32},
        {7, 5, 4, true, true, 28, 140},
        {10, 10, 2, true, false, 20, 200},  // sized, but no such bitmap
        {kMax, kMax, 4, true, true, int64_t(kMax) * 4, plat::kMaxBitmapBytes},
        {kMax, kMax, 3, true, true, int64_t(kMax) * 3, int64_t(kMax) * 3 * kMax},
        {kMax, 1, INT32_MAX, true, false, int64_t(kMax) * INT32_MAX, int64_t(kMax) * INT32_MAX},
        {kMax + 1, 1, 4, false, false, 0, 0},
        {1, kMax + 1, 4, false, false, 0, 0},
        {0, 1, 4, false, false, 0, 0},
        {1, -1, 4, false, false, 0, 0},
        {INT32_MIN, INT32_MIN, 4, false, false, 0, 0},
        {int64_t(1) << 40, 1, 4, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bytesPerPixel);
        const plat::BitmapSize size = plat::bitmapSize(c.width, c.height, c.bytesPerPixel);
        EXPECT_EQ(size.sidesFit, c.sidesFit);
        EXPECT_EQ(size.fits, c.fits);
        EXPECT_EQ(size.pitch, c.pitch);
        EXPECT_EQ(size.bytes, c.bytes);
    }
}

TEST(ImageBuffer, LargestSideIsAccepted)
{
    headless::reset();
    Image image;
    // A height of 1 reaches the side limit without asking for a huge bitmap.
    ASSERT_TRUE(image.create(Image::kMaxSide, 1, 4));
    EXPECT_EQ(image.getPitch(), Image::kMaxSide * 4);
}

TEST(ImageBuffer, FailedGdiCallsLeaveNoPixels)
{
    // Calls that create depends on; a failure in any one of them must make it return false.
    const headless::Fault faults[] = {
        headless::Fault::CreateMemoryDC,
        headless::Fault::CreateDibSection,
        headless::Fault::SelectBitmap,
    };
    for (headless::Fault fault : faults) {
        SCOPED_TRACE(int(fault));
        headless::reset();
        // Armed after the reset and before create. The fault is used up by one failing call, which
        // is why the second create below can succeed.
        headless::failNext(fault);
        Image image;
        EXPECT_FALSE(image.create(4, 4, 4));
        EXPECT_EQ(image.getWidth(), 4);
        EXPECT_EQ(image.getPitch(), 16);
        // The context made before the failure is deleted again.
        EXPECT_EQ(image.getDC(), nullptr);
        // Nothing is left half made: the next create succeeds.
        EXPECT_TRUE(image.create(4, 4, 4));
    }
}

TEST(ImageBuffer, ReleaseEmptiesTheImageAndIsRepeatable)
{
    headless::reset();
    Image image;
    // Releasing an image that never had a bitmap must be harmless, as must the second release in a
    // row further down.
    image.release();
    expectEmpty(image);
    ASSERT_TRUE(image.create(8, 8, 4));
    image.release();
    expectEmpty(image);
    image.release();
    expectEmpty(image);
}

TEST(ImageBuffer, ReleaseStopsAtAFailedStepAndCanBeRetried)
{
    // The steps of release in the order it takes them: select the bitmap out of the context,
    // delete the bitmap, delete the context.
    const headless::Fault faults[] = {
        headless::Fault::SelectBitmap,
        headless::Fault::DeleteBitmap,
        headless::Fault::DeleteDC,
    };
    for (headless::Fault fault : faults) {
        SCOPED_TRACE(int(fault));
        headless::reset();
        Image image;
        ASSERT_TRUE(image.create(6, 5, 3));
        const Fields before = fieldsOf(image);
        // Must come after create, which also selects a bitmap and would otherwise use up the
        // SelectBitmap fault itself.
        headless::failNext(fault);
        image.release();
        // A release that stops early leaves every reported field as it was, and that is what lets
        // the next call pick up the remaining work.
        expectSameFields(fieldsOf(image), before);
        image.release();
        expectEmpty(image);
    }
}

TEST(ImageBuffer, PixelsSurviveAReleaseThatFailsBeforeDeletingTheBitmap)
{
    // DeleteDC is left out because by that step the bitmap is already deleted; the next test
    // covers it.
    const headless::Fault faults[] = {headless::Fault::SelectBitmap, headless::Fault::DeleteBitmap};
    for (headless::Fault fault : faults) {
        SCOPED_TRACE(int(fault));
        headless::reset();
        Image image;
        ASSERT_TRUE(image.create(3, 2, 4));
        headless::failNext(fault);
        image.release();
        image.fill(1, 2, 3);
        // The last column of the bottom row. Finding the colour there shows that fill still had
        // its pixels after the failed release.
        EXPECT_TRUE(hasColor(image, 2, 1, 1, 2, 3));
    }
}

TEST(ImageBuffer, ReleaseThatFailsAtTheContextDropsThePixels)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(3, 2, 4));
    headless::failNext(headless::Fault::DeleteDC);
    image.release();
    // The bitmap is gone; the fills must not write into its memory.
    EXPECT_EQ(image.getLinePtr(0), nullptr);
    // There is nothing to expect afterwards: the test passes if both calls return without touching
    // the freed memory.
    image.fill(1, 2, 3);
    image.clear(1, 2, 3);
}

TEST(ImageBuffer, CreateGivesTheOldPixelsBackFirst)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(4, 4, 4));
    // A non-zero colour, so that old pixels could not pass for the zeros expected at the end.
    image.fill(9, 9, 9);
    // Kept because the image holds a different context after the second create and can no longer
    // reach this one.
    plat::DeviceContext* oldDC = image.getDC();
    // The release inside create reaches its last step (the context) only
    // after the old bitmap was selected out and deleted; failing that step
    // shows it was taken, and leaves the old context for the test to delete.
    headless::failNext(headless::Fault::DeleteDC);
    ASSERT_TRUE(image.create(2, 3, 3));
    // Had create not used the fault, this call would have met it and returned false.
    EXPECT_TRUE(plat::deleteDC(oldDC)) << "the injected failure was used by create";
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 3);
    EXPECT_EQ(image.getPitch(), 8);
    // Eight bytes a line: two pixels of 3 bytes and 2 bytes of padding.
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(image.getLinePtr(line)[i], 0);
}

TEST(ImageBufferDeathTest, LineOutsideTheImageIsAProgrammingError)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(4, 3, 4));
    EXPECT_DEATH(image.getLinePtr(3), "Assertion failed: lineNum >= 0 && lineNum < mHeight");
    EXPECT_DEATH(image.getLinePtr(-1), "Assertion failed: lineNum >= 0 && lineNum < mHeight");
}

TEST(ImageFill, LineZeroIsTheBottomRow)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(5, 4, 4));
    Rect top(0, 0, 5, 1);
    image.fillRect(&top, 10, 20, 30);
    for (int32_t column = 0; column < 5; ++column) {
        const uint8_t* topLine = image.getLinePtr(3) + column * 4;
        EXPECT_EQ(topLine[0], 30);
        EXPECT_EQ(topLine[1], 20);
        EXPECT_EQ(topLine[2], 10);
        for (int32_t line = 0; line < 3; ++line)
            EXPECT_EQ(image.getLinePtr(line)[column * 4 + 2], 0) << "line " << line;
    }
}

TEST(ImageFill, RectangleIsTrimmedInPlace)
{
    headless::reset();
    // Right and bottom are exclusive: {4, 4, 6, 5} colours columns 4 and 5 of row 4. A rectangle
    // with nothing to fill comes back unchanged, so {10, 0, 12, 5} keeps its right edge of 12.
    // Those cases use 0, 0, 0, 0 as the filled area, which contains no pixel.
    struct Case {
        Rect rect;
        Rect expected;                                             // the caller's rectangle afterwards
        int32_t filledLeft, filledTop, filledRight, filledBottom;  // what changed colour
    } cases[] = {
        {{2, 3, 100, 100}, {2, 3, 10, 10}, 2, 3, 10, 10},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, 0, 0, 10, 10},
        {{4, 4, 6, 5}, {4, 4, 6, 5}, 4, 4, 6, 5},
        {{10, 0, 12, 5}, {10, 0, 12, 5}, 0, 0, 0, 0},  // left == width
        {{0, 10, 5, 12}, {0, 10, 5, 12}, 0, 0, 0, 0},  // top == height
        {{5, 2, 5, 8}, {5, 2, 5, 8}, 0, 0, 0, 0},      // right == left
        {{5, 6, 8, 2}, {5, 6, 8, 2}, 0, 0, 0, 0},      // bottom < top
        // Negative left and top are trimmed to the image like right and bottom.
        {{-3, -2, 2, 1}, {0, 0, 2, 1}, 0, 0, 2, 1},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, 0, 10, 10}, 0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                        << c.rect.bottom);
        Image image;
        ASSERT_TRUE(image.create(10, 10, 4));
        // fillRect writes the trimmed edges back through the pointer, so it gets a copy and the
        // case stays intact.
        Rect rect = c.rect;
        image.fillRect(&rect, 200, 100, 50);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
        for (int32_t row = 0; row < 10; ++row)
            for (int32_t column = 0; column < 10; ++column) {
                const bool inside =
                    column >= c.filledLeft && column < c.filledRight && row >= c.filledTop && row < c.filledBottom;
                // Comparing with inside checks both directions: each pixel in the area has the
                // colour and no pixel outside it does.
                ASSERT_EQ(hasColor(image, column, row, 200, 100, 50), inside) << column << "," << row;
                ASSERT_EQ(pixelAt(image, column, row)[3], 0) << "alpha is never written";
            }
    }
}

TEST(ImageFill, ThreeChannelFillLeavesTheSpareBytes)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(3, 2, 3));  // pitch 12: 3 spare bytes a line
    image.fill(1, 2, 3);
    for (int32_t line = 0; line < 2; ++line) {
        const uint8_t* p = image.getLinePtr(line);
        for (int32_t column = 0; column < 3; ++column) {
            EXPECT_EQ(p[column * 3 + 0], 3);
            EXPECT_EQ(p[column * 3 + 1], 2);
            EXPECT_EQ(p[column * 3 + 2], 1);
        }
        // The three pixels end at byte 8; bytes 9 to 11 are padding and keep the zero from create.
        EXPECT_EQ(p[9], 0);
        EXPECT_EQ(p[10], 0);
        EXPECT_EQ(p[11], 0);
    }
}

TEST(ImageFill, FillColoursEveryPixelAndKeepsAlpha)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(6, 4, 4));
    markAlpha(image);
    image.fill(255, 0, 0);
    for (int32_t line = 0; line < 4; ++line)
        for (int32_t column = 0; column < 6; ++column) {
            const uint8_t* p = image.getLinePtr(line) + column * 4;
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 255);
            EXPECT_EQ(p[3], uint8_t(line * 16 + column + 1));
        }
}

TEST(ImageFill, ClearTakesRedBlueGreenAndCopiesLineZero)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(5, 4, 4));
    markAlpha(image);
    // Unlike fill, clear takes its arguments as red, blue, green, so 10, 20, 30 is stored as the
    // bytes 20, 30, 10.
    image.clear(10, 20, 30);
    for (int32_t line = 0; line < 4; ++line)
        for (int32_t column = 0; column < 5; ++column) {
            const uint8_t* p = image.getLinePtr(line) + column * 4;
            EXPECT_EQ(p[0], 20) << "blue";
            EXPECT_EQ(p[1], 30) << "green";
            EXPECT_EQ(p[2], 10) << "red";
            EXPECT_EQ(p[3], uint8_t(column + 1)) << "the alpha of line 0 in this column";
        }
}

TEST(ImageFill, ClearOfThreeChannelsCopiesWholeLines)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(3, 3, 3));
    // The coloured bytes of a line are 0 to 8, so clear does not overwrite byte 10 with colour.
    // Finding 77 there in the other lines shows that the copy covers the full pitch.
    image.getLinePtr(0)[10] = 77;  // a spare byte of line 0
    image.clear(1, 2, 3);
    for (int32_t line = 0; line < 3; ++line) {
        const uint8_t* p = image.getLinePtr(line);
        for (int32_t column = 0; column < 3; ++column) {
            EXPECT_EQ(p[column * 3 + 0], 2);
            EXPECT_EQ(p[column * 3 + 1], 3);
            EXPECT_EQ(p[column * 3 + 2], 1);
        }
        EXPECT_EQ(p[10], 77) << "line " << line;
    }
}

TEST(ImageFill, FillsOnAnImageWithoutPixelsDoNothing)
{
    headless::reset();
    Image empty;
    empty.clear(1, 2, 3);
    empty.fill(1, 2, 3);
    Image failed;
    // This image reports 10x10 but has no pixels, so the fills cannot go by the size alone. The
    // empty image above covers the case where the size is zero too.
    EXPECT_FALSE(failed.create(10, 10, 2));
    failed.clear(1, 2, 3);
    failed.fill(1, 2, 3);
    Rect rect(0, 0, 5, 5);
    failed.fillRect(&rect, 1, 2, 3);
    EXPECT_EQ(rect.right, 5);
}
