// Memory device contexts and bitmaps of the platform layer.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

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
    // A line of 3 pixels at 24 bits takes 9 bytes and is padded to 12, so two lines make 24 bytes.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(bits[i], 0) << i;
    // Selecting returns the bitmap that was in the context before. It must be selected back before
    // the new one can be deleted, and the refused deletion in between leaves the bitmap usable.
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
    // Each case breaks one rule: a side of zero, below zero or one above the limit, or a depth of
    // 16 or 8 bits.
    struct Case { int32_t width, height; uint16_t bits; } cases[] = {
        {0, 1, 32}, {1, 0, 32}, {-1, 1, 32}, {1, -1, 32}, {plat::kMaxBitmapSide + 1, 1, 32},
        {1, plat::kMaxBitmapSide + 1, 32}, {4, 4, 16}, {4, 4, 8},
    };
    for (const Case& c : cases) {
        plat::BitmapHeader header;
        header.width = c.width;
        header.height = c.height;
        header.bitCount = c.bits;
        // A non-null marker that is never dereferenced; it shows that a refused call sets the
        // pointer to null.
        uint8_t* bits = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(plat::createDibSection(dc, header, &bits), nullptr) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(bits, nullptr);
    }
    plat::deleteDC(dc);
}

TEST(PlatformGfx, InjectedFailuresHitOnlyTheNextCall)
{
    headless::reset();
    // The fault is used up by the first call, so the second must succeed.
    headless::failNext(headless::Fault::CreateMemoryDC);
    EXPECT_EQ(plat::createMemoryDC(), nullptr);
    plat::DeviceContext* dc = plat::createMemoryDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(plat::deleteDC(dc));
}
