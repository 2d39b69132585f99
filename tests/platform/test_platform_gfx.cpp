// Memory device contexts and bitmaps of the platform layer.
#include "platform/common/bitmap.h"
#include "platform/headless/testing/headless_testing.h"

#include <gtest/gtest.h>

#include <climits>

TEST(PlatformGfx, DibSectionIsZeroFilledAndSelectable)
{
    headless::reset();
    plat::DeviceContext* dc = plat::createMemoryDC();
    ASSERT_NE(dc, nullptr);
    plat::BitmapHeader header;
    header.width = 3;
    header.height = 2;
    header.bitCount = 24;
    uint8_t* bits = nullptr;
    plat::Bitmap* bitmap = plat::createDibSection(dc, header, &bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(bits[i], 0) << i;
    plat::Bitmap* stock = plat::selectBitmap(dc, bitmap);
    ASSERT_NE(stock, nullptr);
    EXPECT_FALSE(plat::deleteBitmap(bitmap)) << "a selected bitmap cannot be deleted";
    EXPECT_EQ(plat::selectBitmap(dc, stock), bitmap);
    EXPECT_TRUE(plat::deleteBitmap(bitmap));
    EXPECT_TRUE(plat::deleteDC(dc));
}

TEST(PlatformGfx, RefusesSizesOutsideTheLimits)
{
    headless::reset();
    plat::DeviceContext* dc = plat::createMemoryDC();
    struct Case {
        int32_t width, height;
        uint16_t bits;
    } cases[] = {
        {0, 1, 32},
        {1, 0, 32},
        {-1, 1, 32},
        {1, -1, 32},
        {plat::kMaxBitmapSide + 1, 1, 32},
        {1, plat::kMaxBitmapSide + 1, 32},
        {4, 4, 16},
        {4, 4, 8},
    };
    for (const Case& c : cases) {
        plat::BitmapHeader header;
        header.width = c.width;
        header.height = c.height;
        header.bitCount = c.bits;
        uint8_t* bits = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(plat::createDibSection(dc, header, &bits), nullptr) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(bits, nullptr);
    }
    plat::deleteDC(dc);
}

TEST(PlatformGfx, InjectedFailuresHitOnlyTheNextCall)
{
    headless::reset();
    headless::failNext(headless::Fault::CreateMemoryDC);
    EXPECT_EQ(plat::createMemoryDC(), nullptr);
    plat::DeviceContext* dc = plat::createMemoryDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(plat::deleteDC(dc));
}

// The one clip rule of the emulated contexts: a block trimmed to an area,
// the other side's origin moved with it; far-off origins never overflow.
TEST(PlatformGfx, ClipBlockTrimsAndMovesTheOtherSide)
{
    using plat::detail::Block;
    const plat::Box area{0, 0, 10, 8};
    const struct {
        Block in;
        bool left;
        Block out;
    } cases[] = {
        {{2, 3, 20, 30, 4, 2}, true, {2, 3, 20, 30, 4, 2}},               // inside: unchanged
        {{-3, -2, 20, 30, 6, 5}, true, {0, 0, 23, 32, 3, 3}},             // left and top cut
        {{8, 6, 20, 30, 6, 5}, true, {8, 6, 20, 30, 2, 2}},               // right and bottom cut
        {{10, 0, 0, 0, 5, 5}, false, {}},                                 // just right of the area
        {{-5, 0, 0, 0, 5, 5}, false, {}},                                 // just left of it
        {{INT32_MIN, INT32_MIN, 0, 0, INT32_MAX, INT32_MAX}, false, {}},  // ends one short of it
        {{INT32_MAX, 0, 0, 0, INT32_MAX, 1}, false, {}},
    };
    for (const auto& c : cases) {
        Block block = c.in;
        EXPECT_EQ(plat::detail::clipBlock(block, area), c.left) << c.in.x << "," << c.in.y;
        if (!c.left)
            continue;
        EXPECT_EQ(block.x, c.out.x);
        EXPECT_EQ(block.y, c.out.y);
        EXPECT_EQ(block.otherX, c.out.otherX);
        EXPECT_EQ(block.otherY, c.out.otherY);
        EXPECT_EQ(block.width, c.out.width);
        EXPECT_EQ(block.height, c.out.height);
    }
}

// Rows are counted from the top of the picture; lines are stored bottom-up.
// A row outside the bitmap stops the program instead of reaching memory
// that is not the bitmap's.
TEST(PlatformGfx, RowAccessIsChecked)
{
    headless::reset();
    plat::DeviceContext* dc = plat::createMemoryDC();
    plat::BitmapHeader header;
    header.width = 3;
    header.height = 4;
    header.bitCount = 24;
    uint8_t* bits = nullptr;
    plat::Bitmap* bitmap = plat::createDibSection(dc, header, &bits);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->rowFromTop(3), bits) << "the bottom row is line 0";
    EXPECT_EQ(bitmap->rowFromTop(0), bits + 3 * 12);
    EXPECT_DEATH(bitmap->rowFromTop(-1), "row -1 outside a bitmap of 4 rows");
    EXPECT_DEATH(bitmap->rowFromTop(4), "row 4 outside a bitmap of 4 rows");
    EXPECT_TRUE(plat::deleteBitmap(bitmap));
    EXPECT_TRUE(plat::deleteDC(dc));
}
