// The present scale on the headless window system: a window shown at scale 2
// keeps its client size, shows every back-buffer pixel as a 2 x 2 block and
// maps the cursor back to the client pixel under it.
#include "jovinput.h"
#include "jovwindow.h"
#include "platform/headless/testing/headless_testing.h"

#include "testwindow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr int32_t kLeft = 30;
constexpr int32_t kTop = 20;
// The client area's top-left on the screen.
constexpr int32_t kClientLeft = kLeft + headless::kFrameBorder;
constexpr int32_t kClientTop = kTop + headless::kFrameCaption + headless::kFrameBorder;

WindowDesc scaledWindow(int32_t scale)
{
    WindowDesc desc = windowDesc("Scaled", plat::kStyleCaption, 0, 1024, 768, kLeft, kTop);
    desc.scale = scale;
    return desc;
}

// A different colour in every pixel of the back buffer.
void paintPattern(Image& image)
{
    for (int32_t line = 0; line < image.getHeight(); ++line) {
        uint8_t* p = image.getLinePtr(line);
        for (int32_t x = 0; x < image.getWidth(); ++x, p += 4) {
            p[0] = uint8_t(x);
            p[1] = uint8_t(line);
            p[2] = uint8_t((x >> 8) | (line >> 8) << 4);
            p[3] = 0;
        }
    }
}

// The back buffer's pixel at (x, y), top row first, as a frame holds it.
uint32_t backBufferPixel(const Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.getLinePtr(image.getHeight() - 1 - y) + size_t(x) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A display the doubled window fits on where it stands.
bool openOnBigDisplay(const WindowDesc& desc)
{
    headless::reset();
    headless::setDisplaySize(2560, 1600);
    return gWindow->create(plat::getModuleInstance(), &desc);
}

}  // namespace

TEST(PresentScale, TheClientSizeStaysWhileTheWindowDoubles)
{
    ASSERT_TRUE(openOnBigDisplay(scaledWindow(2)));
    EXPECT_EQ(gWindow->getClientWidth(), 1024);
    EXPECT_EQ(gWindow->getClientHeight(), 768);
    EXPECT_EQ(gWindow->getBackBuffer()->getWidth(), 1024);
    EXPECT_EQ(gWindow->getBackBuffer()->getHeight(), 768);
    plat::Box outer{};
    ASSERT_TRUE(plat::getWindowRect(gWindow->getHwnd(), outer));
    EXPECT_EQ(outer.left, kLeft) << "the window keeps its place";
    EXPECT_EQ(outer.top, kTop);
    EXPECT_EQ(outer.right - outer.left, 2048 + 2 * headless::kFrameBorder);
    EXPECT_EQ(outer.bottom - outer.top, 1536 + headless::kFrameCaption + 2 * headless::kFrameBorder);
}

// The doubled window moves in from the right and bottom edges of the work
// area as far as it reaches past them, never past the left or top one.
TEST(PresentScale, TheDoubledWindowMovesOntoTheWorkArea)
{
    const int32_t width = 2048 + 2 * headless::kFrameBorder;
    const int32_t height = 1536 + headless::kFrameCaption + 2 * headless::kFrameBorder;
    struct Case {
        uint32_t displayWidth, displayHeight;
        int32_t left, top;
    } cases[] = {
        {2560, 1600, kLeft, kTop},           // fits where it is
        {2070, 1600, 2070 - width, kTop},    // moves left
        {2560, 1580, kLeft, 1580 - height},  // moves up
        {1920, 1080, 0, 0},                  // too big: at the corner
    };
    for (const Case& c : cases) {
        headless::reset();
        headless::setDisplaySize(c.displayWidth, c.displayHeight);
        plat::Box client{0, 0, 1024, 768};
        plat::adjustWindowRect(client, plat::kStyleCaption, false, 0);
        const plat::WindowClass cls{0, plat::defWindowProc, plat::getModuleInstance(), nullptr, "Scaled"};
        ASSERT_TRUE(plat::registerClass(cls));
        plat::NativeWindow* window =
            plat::createWindow(0, "Scaled", "Scaled", plat::kStyleCaption, kLeft, kTop, client.right - client.left,
                               client.bottom - client.top, plat::getModuleInstance(), nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(plat::setPresentScale(window, 2));
        plat::Box outer{};
        ASSERT_TRUE(plat::getWindowRect(window, outer));
        EXPECT_EQ(outer.left, c.left) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(outer.top, c.top) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(outer.right - outer.left, width);
        EXPECT_EQ(outer.bottom - outer.top, height);
    }
}

TEST(PresentScale, EveryTwoByTwoBlockOfTheFrameIsOneBackBufferPixel)
{
    ASSERT_TRUE(openOnBigDisplay(scaledWindow(2)));
    Image& back = *gWindow->getBackBuffer();
    paintPattern(back);
    gWindow->present();
    const headless::Frame& frame = headless::lastFrame();
    ASSERT_EQ(frame.width, 2048);
    ASSERT_EQ(frame.height, 1536);
    int32_t wrong = 0;
    for (int32_t y = 0; y < 1536; ++y)
        for (int32_t x = 0; x < 2048; ++x)
            if (frame.at(x, y) != backBufferPixel(back, x / 2, y / 2) && ++wrong <= 5)
                ADD_FAILURE() << "window pixel " << x << "," << y;
    EXPECT_EQ(wrong, 0);
}

// A block of a 24-bit bitmap blitted at (dx, dy): it lands doubled at
// (2 dx, 2 dy) and nothing around it changes.
TEST(PresentScale, ABlockLandsDoubledAtTwiceItsPosition)
{
    ASSERT_TRUE(openOnBigDisplay(scaledWindow(2)));
    Image block;
    ASSERT_TRUE(block.create(5, 3, 3));
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t x = 0; x < 5; ++x) {
            uint8_t* p = block.getLinePtr(line) + x * 3;
            p[0] = uint8_t(10 + x);
            p[1] = uint8_t(20 + line);
            p[2] = 0x80;
        }
    ASSERT_TRUE(plat::blitDC(plat::getWindowDC(gWindow->getHwnd()), 1020, 100, 5, 3, block.getDC(), 0, 0));
    const headless::Frame& frame = headless::lastFrame();
    ASSERT_EQ(frame.width, 2048);
    for (int32_t y = 196; y < 210; ++y)
        for (int32_t x = 2032; x < 2048; ++x) {
            const int32_t cx = x / 2 - 1020;
            const int32_t cy = y / 2 - 100;
            const bool inside = cx >= 0 && cx < 4 && cy >= 0 && cy < 3;  // cut at the client area's edge
            const uint32_t expected = inside ? 0x800000u | uint32_t(20 + 2 - cy) << 8 | uint32_t(10 + cx) : 0u;
            EXPECT_EQ(frame.at(x, y), expected) << x << "," << y;
        }
}

// Window pixels (2x or 2x + 1, 2y or 2y + 1) are client pixel (x, y), also
// outside the client area.
TEST(PresentScale, TheCursorMapsBackToTheClientPixelUnderIt)
{
    ASSERT_TRUE(openOnBigDisplay(scaledWindow(2)));
    struct Case {
        int32_t windowX, windowY, clientX, clientY;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 1, 0, 0},
        {1, 0, 0, 0},
        {2, 3, 1, 1},
        {121, 121, 60, 60},
        {120, 121, 60, 60},
        {122, 120, 61, 60},
        {2046, 1534, 1023, 767},
        {2047, 1535, 1023, 767},
        {2048, 1536, 1024, 768},
        {-1, -1, -1, -1},
        {-2, -3, -1, -2},
    };
    for (const Case& c : cases) {
        headless::setCursorScreenPos(kClientLeft + c.windowX, kClientTop + c.windowY);
        headless::advanceClock(0.03125);
        ASSERT_TRUE(gWindow->tick());
        const plat::Point client = getCursorClientPos(gWindow->getHwnd());
        EXPECT_EQ(client.x, c.clientX) << "window " << c.windowX << "," << c.windowY;
        EXPECT_EQ(client.y, c.clientY) << "window " << c.windowX << "," << c.windowY;
    }
}

TEST(PresentScale, SettingTheCursorInClientPixelsPutsItOnThatPixel)
{
    ASSERT_TRUE(openOnBigDisplay(scaledWindow(2)));
    headless::setCursorClientPos(60, 7);
    EXPECT_EQ(headless::cursorScreenPos().x, kClientLeft + 120);
    EXPECT_EQ(headless::cursorScreenPos().y, kClientTop + 14);
}

TEST(PresentScale, OnlyOneAndTwoAreTakenAndScaleOneGoesBack)
{
    ASSERT_TRUE(openOnBigDisplay(scaledWindow(2)));
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    for (const int32_t refused : {0, 3, -1, 4}) {
        plat::setLastError(0);
        EXPECT_FALSE(plat::setPresentScale(hwnd, refused)) << refused;
        EXPECT_EQ(plat::getLastError(), plat::kErrorInvalidParameter) << refused;
    }
    plat::Box client{};
    ASSERT_TRUE(plat::getClientRect(hwnd, client));
    EXPECT_EQ(client.right, 1024) << "a refused scale leaves the window";
    ASSERT_TRUE(plat::setPresentScale(hwnd, 1));
    plat::Box outer{};
    ASSERT_TRUE(plat::getWindowRect(hwnd, outer));
    EXPECT_EQ(outer.right - outer.left, 1024 + 2 * headless::kFrameBorder);
    ASSERT_TRUE(plat::getClientRect(hwnd, client));
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    gWindow->present();
    EXPECT_EQ(headless::lastFrame().width, 1024);
}

TEST(PresentScale, AWindowThatCannotBeResizedIsNotCreated)
{
    headless::reset();
    headless::failNext(headless::Fault::SetWindowPos);
    const WindowDesc desc = scaledWindow(2);
    EXPECT_FALSE(gWindow->create(plat::getModuleInstance(), &desc));
}
