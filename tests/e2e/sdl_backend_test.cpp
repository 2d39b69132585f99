// What the SDL2 backend does beyond the platform contract (the contract's
// cases, tests/contract/, run against it too), on a real X server (run by
// run_with_xvfb.sh): its frame model and its font.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace plat;

namespace {

LResult plainProc(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    return defWindowProc(window, msg, wParam, lParam);
}

}  // namespace

// SDL sizes a window by its client area and draws no frame of its own: the
// outer rectangle of a client rectangle is itself, and the window's outer
// rectangle is its client area on the screen.
TEST(SdlWindow, HasNoFrameOfItsOwn)
{
    ASSERT_TRUE(registerClass(WindowClass{0, plainProc, getModuleInstance(), loadArrowCursor(), "SdlFrame"}));
    Box grown{0, 0, 1024, 768};
    EXPECT_TRUE(adjustWindowRect(grown, kStyleCaption | kStyleSysMenu, false, 0));
    EXPECT_EQ(grown.left, 0);
    EXPECT_EQ(grown.top, 0);
    EXPECT_EQ(grown.right, 1024);
    EXPECT_EQ(grown.bottom, 768);

    NativeWindow* window = createWindow(0, "SdlFrame", "Frame", kStyleCaption | kStyleSysMenu, 40, 30, 1024, 768,
                                        getModuleInstance(), nullptr);
    ASSERT_NE(window, nullptr);
    Box client{};
    ASSERT_TRUE(getClientRect(window, client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    Box outer{};
    ASSERT_TRUE(getWindowRect(window, outer));
    EXPECT_EQ(outer.right - outer.left, 1024);
    EXPECT_EQ(outer.bottom - outer.top, 768);
    ASSERT_TRUE(setWindowPos(window, 0, 0, 420, 310, kPosNoMove | kPosNoZOrder));
    ASSERT_TRUE(getClientRect(window, client));
    EXPECT_EQ(client.right, 420);
    EXPECT_EQ(client.bottom, 310);
    EXPECT_TRUE(destroyWindow(window));
}

// The font's line reaches below the baseline: the bottom line of an opaque
// text box without descenders is background from end to end.
TEST(SdlText, OpaqueBoxReachesBelowTheBaseline)
{
    DeviceContext* dc = createMemoryDC();
    ASSERT_NE(dc, nullptr);
    BitmapHeader header;
    header.width = 200;
    header.height = 40;
    header.bitCount = 24;
    uint8_t* bits = nullptr;
    Bitmap* bitmap = createDibSection(dc, header, &bits);
    ASSERT_NE(bitmap, nullptr);
    Bitmap* stock = selectBitmap(dc, bitmap);
    const int32_t pitch = (200 * 3 + 3) / 4 * 4;
    std::memset(bits, 7, size_t(pitch) * 40);
    const auto pixel = [&](int32_t x, int32_t y) { return bits + size_t(39 - y) * size_t(pitch) + size_t(x) * 3; };
    ASSERT_TRUE(textOut(dc, 4, 6, "Wide", 4));
    int32_t right = 0;
    int32_t bottom = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 200; ++x)
            if (pixel(x, y)[0] != 7) {
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
    ASSERT_GT(right, 4);
    for (int32_t x = 4; x < right; ++x) {
        const uint8_t* p = pixel(x, bottom - 1);
        EXPECT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << "column " << x;
    }
    selectBitmap(dc, stock);
    deleteBitmap(bitmap);
    deleteDC(dc);
}
