// Text output, clearing, geometry, styles and the fullscreen toggle; and the
// headless text model underneath.
#include "imagebytes.h"
#include "jovutf8.h"
#include "jovwindow.h"
#include "platform/headless/testing/headless_testing.h"

#include "testsupport.h"
#include "testwindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEditorStyle =
    plat::kStyleClipSiblings | plat::kStyleClipChildren | plat::kStyleCaption | plat::kStyleSysMenu;
// The frame takes one border on each of the two sides, and its height also has the caption. Adding
// these to a client size gives the outer size, and taking them from an outer size gives the client
// size; the size and style tests below convert in both directions.
constexpr int kFrameWidth = 2 * headless::kFrameBorder;
constexpr int kFrameHeight = headless::kFrameCaption + 2 * headless::kFrameBorder;

// Width and height are the client size, while 50 and 60 are the left and top of the outer frame.
// Tests that check for an unmoved window compare against these two numbers.
WindowDesc extrasWindow(int32_t width = 64, int32_t height = 48, uint32_t exStyle = plat::kExStyleAppWindow)
{
    return windowDesc("Extras", kEditorStyle, exStyle, width, height, 50, 60);
}

plat::Box windowRect()
{
    plat::Box rect{};
    plat::getWindowRect(gWindow->getHwnd(), rect);
    return rect;
}

bool sameBox(const plat::Box& a, const plat::Box& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using imagebytes::bytesOf;

// Fills every byte of the image from its position, alpha included.
void fillPattern(Image& image)
{
    for (int32_t line = 0; line < image.getHeight(); ++line) {
        uint8_t* p = image.getLinePtr(line);
        for (int32_t i = 0; i < image.getPitch(); ++i)
            p[i] = uint8_t(line * 31 + i * 7 + 1);
    }
}

// The pixels the text model inks for a text at (x, y): each non-blank code
// point outlines a kGlyphWidth x kGlyphHeight box, one advance after the last.
std::vector<bool> inkedPixels(const std::string& text, int x, int y, int width, int height)
{
    // The mask is row-major with row 0 at the top, unlike the image lines, which start at the
    // bottom. Callers index it as row * width + x.
    std::vector<bool> inked(size_t(width) * size_t(height), false);
    // Cells are counted in code points, not bytes, so a two-byte character moves the next glyph by
    // one advance only.
    const std::u32string codes = utf8::decode(text.data(), text.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        // A blank inks nothing but still takes its cell, because the position comes from the index
        // i and not from a count of drawn glyphs.
        if (codes[i] == ' ')
            continue;
        const int left = x + int(i) * headless::kGlyphAdvance;
        for (int py = y; py < y + headless::kGlyphHeight; ++py)
            for (int px = left; px < left + headless::kGlyphWidth; ++px) {
                const bool edge = px == left || px == left + headless::kGlyphWidth - 1 || py == y
                                  || py == y + headless::kGlyphHeight - 1;
                // The bounds are tested before the cast to size_t; a negative coordinate would
                // otherwise turn into a huge index. Text that is partly outside therefore keeps
                // just its visible pixels.
                if (edge && px >= 0 && py >= 0 && px < width && py < height)
                    inked[size_t(py) * size_t(width) + size_t(px)] = true;
            }
    }
    return inked;
}

// Compares an image with its earlier bytes: inked pixels must hold the
// colour (0x00BBGGRR) with their alpha kept, all others must be unchanged.
void expectOnlyInkChanged(const Image& image, const std::vector<uint8_t>& before, const std::vector<bool>& inked,
                          uint32_t color)
{
    const int32_t width = image.getWidth();
    const int32_t height = image.getHeight();
    int changed = 0;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t line = height - 1 - row;
        const uint8_t* now = image.getLinePtr(line);
        // The saved bytes have the same layout as the image, padding included, so the offset uses
        // the pitch. The pixel step of 4 below means that the image must have four channels.
        const uint8_t* was = before.data() + size_t(line) * size_t(image.getPitch());
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = now + 4 * x;
            const uint8_t* q = was + 4 * x;
            if (inked[size_t(row) * size_t(width) + size_t(x)]) {
                ++changed;
                // Pixels lie in memory as blue, green, red, alpha, and the colour value has blue
                // in bits 16 to 23. 0x00FF8040 is expected as the bytes FF, 80, 40.
                EXPECT_EQ(p[0], uint8_t(color >> 16)) << x << "," << row;
                EXPECT_EQ(p[1], uint8_t(color >> 8)) << x << "," << row;
                EXPECT_EQ(p[2], uint8_t(color)) << x << "," << row;
                EXPECT_EQ(p[3], q[3]) << "alpha is never written, " << x << "," << row;
            } else {
                EXPECT_EQ(std::memcmp(p, q, 4), 0) << x << "," << row;
            }
        }
    }
    // The counter counts inked mask pixels, whether or not their bytes differ from before. An
    // empty mask would let an untouched image pass, so at least one inked pixel is demanded.
    EXPECT_GT(changed, 0);
}

}  // namespace

// --- Text

TEST(WindowText, DrawTextChangesOnlyGlyphPixelsAndRestoresTheContext)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    Image& back = *gWindow->getBackBuffer();
    fillPattern(back);
    plat::DeviceContext* dc = gWindow->getBackBufferDC();
    // Mode and colour are set to values that drawText must replace while it draws, so the two
    // checks after the call show that it puts both back. Opaque mode matters twice: if it stayed
    // on during the call, the cells would be filled and pixels outside the ink would change.
    plat::setBkMode(dc, plat::kBkOpaque);
    plat::setTextColor(dc, 0x00123456);
    const std::vector<uint8_t> before = bytesOf(back);

    gWindow->drawText("Hi A", 0x00FF8040, 3, 5);

    EXPECT_EQ(plat::getBkMode(dc), plat::kBkOpaque);
    EXPECT_EQ(plat::getTextColor(dc), 0x00123456u);
    // The blank in "Hi A" is part of the test: its cell, the third one, must keep the pattern, as
    // must the inside of each glyph box.
    expectOnlyInkChanged(back, before, inkedPixels("Hi A", 3, 5, 64, 48), 0x00FF8040);
}

TEST(WindowText, TransparentModeStaysTransparent)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    plat::DeviceContext* dc = gWindow->getBackBufferDC();
    plat::setBkMode(dc, plat::kBkTransparent);
    gWindow->drawText("x", 0x00FFFFFF, 0, 0);
    EXPECT_EQ(plat::getBkMode(dc), plat::kBkTransparent);
    // This test sets no text colour, so 0 is the value the context had before the call, and the
    // white used for drawing must not stay behind.
    EXPECT_EQ(plat::getTextColor(dc), 0u);
}

TEST(WindowText, TextIsClippedToTheBackBuffer)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    Image& back = *gWindow->getBackBuffer();
    fillPattern(back);
    const std::vector<uint8_t> before = bytesOf(back);
    // The texts start near the right and bottom edges, beyond the top left corner, and far to the
    // left, so that glyphs are cut or dropped on different sides of the 64 x 48 buffer.
    struct Case {
        const char* text;
        int x, y;
    } cases[] = {{"WW", 60, 40}, {"ab", -3, -5}, {"long line of text", -100, 20}};
    // The three texts are drawn into one buffer without clearing it, so the expected mask is the
    // union of their masks. They share one colour, which makes overlaps harmless.
    std::vector<bool> inked(64 * 48, false);
    for (const Case& c : cases) {
        gWindow->drawText(c.text, 0x000000FF, c.x, c.y);
        const std::vector<bool> mine = inkedPixels(c.text, c.x, c.y, 64, 48);
        for (size_t i = 0; i < inked.size(); ++i)
            inked[i] = inked[i] || mine[i];
    }
    // This text lies wholly outside and is left out of the mask on purpose: a single pixel drawn
    // by it would fail the comparison.
    gWindow->drawText("far away", 0x000000FF, 5000, -5000);
    expectOnlyInkChanged(back, before, inked, 0x000000FF);
}

TEST(WindowText, DrawFpsReadsZeroBeforeTheFirstSecond)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    Image& back = *gWindow->getBackBuffer();
    // No tick has run yet, so no second has been counted. The buffer is still as it was created;
    // comparing it with one cleared to black also requires that both have the same background
    // bytes.
    gWindow->drawFPS(0x0000FF00, 2, 3);
    const std::vector<uint8_t> fps = bytesOf(back);

    back.clear(0, 0, 0);
    gWindow->drawText("FPS = 0", 0x0000FF00, 2, 3);
    EXPECT_EQ(bytesOf(back), fps);
    back.clear(0, 0, 0);
    // The counter-check shows that the comparison can fail: one more digit inks one more box.
    gWindow->drawText("FPS = 00", 0x0000FF00, 2, 3);
    EXPECT_NE(bytesOf(back), fps);
}

TEST(WindowText, DrawFpsShowsTheCountOfTheLastSecond)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    // 17 steps of 1/16 second make 1.0625 seconds, just past the first full second. 1/16 is exact
    // in binary, so the sum has no rounding that could move the second's end to another tick.
    for (int i = 0; i < 17; ++i) {
        headless::advanceClock(0.0625);
        ASSERT_TRUE(gWindow->tick());
    }
    // The number is checked here because the picture cannot tell digits apart: the text model inks
    // the same box for each non-blank code point. The image comparison below covers the prefix
    // layout and the number of digits.
    ASSERT_EQ(gWindow->getFPS(), 17);
    Image& back = *gWindow->getBackBuffer();
    gWindow->drawFPS(0x00FFFFFF, 0, 0);
    const std::vector<uint8_t> fps = bytesOf(back);
    back.clear(0, 0, 0);
    gWindow->drawText("FPS = 17", 0x00FFFFFF, 0, 0);
    EXPECT_EQ(bytesOf(back), fps);
}

TEST(WindowText, ClearBackBufferPassesRedBlueGreen)
{
    ASSERT_TRUE(openWindow(extrasWindow(5, 3)));
    // The second argument ends up as blue and the third as green. Three different values make the
    // order visible: 10, 20, 30 must be read back from memory as 20, 30, 10.
    gWindow->clearBackBuffer(10, 20, 30);
    const Image& back = *gWindow->getBackBuffer();
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t x = 0; x < 5; ++x) {
            const uint8_t* p = back.getLinePtr(line) + 4 * x;
            EXPECT_EQ(p[0], 20) << "blue";
            EXPECT_EQ(p[1], 30) << "green";
            EXPECT_EQ(p[2], 10) << "red";
        }
}

// --- Styles

TEST(WindowStyle, ZeroAndZeroChangesNoStyleButRereadsAndShows)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    // The window is hidden first; otherwise the visibility check after setStyle would hold without
    // setStyle showing anything.
    plat::showWindow(hwnd, 0);
    // Resize behind the object's back, so that only a re-read can see it.
    ASSERT_TRUE(
        plat::setWindowPos(hwnd, 0, 0, 100 + kFrameWidth, 70 + kFrameHeight, plat::kPosNoMove | plat::kPosNoZOrder));
    // The faults act as tripwires: if setStyle(0, 0) set a style or touched the frame, the armed
    // call would fail and setStyle would return false.
    headless::failNext(headless::Fault::SetWindowPos);
    headless::failNext(headless::Fault::SetWindowStyle);

    EXPECT_TRUE(gWindow->setStyle(0, 0));
    EXPECT_EQ(gWindow->getClientWidth(), 100);
    EXPECT_EQ(gWindow->getClientHeight(), 70);
    EXPECT_TRUE(headless::isVisible(hwnd));
    EXPECT_EQ(gWindow->getStyle(), kEditorStyle);
    EXPECT_EQ(gWindow->getExStyle(), plat::kExStyleAppWindow);
    EXPECT_EQ(headless::windowStyle(hwnd), kEditorStyle);
    // Neither a style nor the frame was touched: both faults are still pending.
    EXPECT_EQ(plat::setWindowStyle(hwnd, kEditorStyle), 0u);
    // The flags ask for neither a move nor a resize, so false can only come from the fault armed
    // above. The two calls also use up both faults.
    EXPECT_FALSE(plat::setWindowPos(hwnd, 0, 0, 0, 0, plat::kPosNoSize | plat::kPosNoMove));
}

TEST(WindowStyle, ANewStyleTakesEffectOnTheFrame)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    const plat::Box outer = windowRect();
    // A zero argument leaves that style alone, so only the normal style changes here. The outer
    // rectangle has to stay the same, which makes the client area grow by the former frame.
    EXPECT_TRUE(gWindow->setStyle(plat::kStylePopup, 0));
    EXPECT_EQ(gWindow->getStyle(), plat::kStylePopup);
    EXPECT_EQ(gWindow->getExStyle(), plat::kExStyleAppWindow);
    EXPECT_EQ(headless::windowStyle(gWindow->getHwnd()), plat::kStylePopup);
    EXPECT_EQ(headless::windowExStyle(gWindow->getHwnd()), plat::kExStyleAppWindow);
    EXPECT_TRUE(sameBox(windowRect(), outer));
    // No frame any more: the client area is the whole window.
    EXPECT_EQ(gWindow->getClientWidth(), 64 + kFrameWidth);
    EXPECT_EQ(gWindow->getClientHeight(), 48 + kFrameHeight);
    EXPECT_EQ(gWindow->getBackBuffer()->getWidth(), 64) << "the back buffer is not touched";
}

TEST(WindowStyle, APreviousValueOfZeroIsNoFailure)
{
    // The window starts with an extended style of 0. The call that sets a style returns the
    // previous value, and 0 is also what it returns on failure, so setStyle has to use the last
    // error to tell the two apart.
    ASSERT_TRUE(openWindow(extrasWindow(64, 48, 0)));
    plat::setLastError(99);  // stale: setStyle clears it first
    EXPECT_TRUE(gWindow->setStyle(0, plat::kExStyleAppWindow));
    EXPECT_EQ(gWindow->getExStyle(), plat::kExStyleAppWindow);
    EXPECT_EQ(gWindow->getStyle(), kEditorStyle);
}

TEST(WindowStyle, FailuresKeepWhatWasAlreadyStored)
{
    // The columns after the fault are the arguments, then the stored values expected after the
    // failure. In "exStyle" the style argument is 0 and its write is skipped, so the fault hits
    // the extended style. In "frame" both writes have succeeded before the frame update fails, and
    // nothing is rolled back.
    struct Case {
        const char* name;
        headless::Fault fault;
        uint32_t style, exStyle;
        uint32_t styleAfter, exStyleAfter;
    } cases[] = {
        {"style", headless::Fault::SetWindowStyle, plat::kStylePopup, 0, kEditorStyle, plat::kExStyleAppWindow},
        {"exStyle", headless::Fault::SetWindowStyle, 0, 0x8, kEditorStyle, plat::kExStyleAppWindow},
        {"frame", headless::Fault::SetWindowPos, plat::kStylePopup, 0x8, plat::kStylePopup, 0x8},
    };
    ASSERT_TRUE(openWindow(extrasWindow()));
    for (const Case& c : cases) {
        // The base styles are set before the fault is armed, so the fault hits the call under test
        // and each case starts from the same state.
        gWindow->setStyle(kEditorStyle, plat::kExStyleAppWindow);
        headless::failNext(c.fault);
        EXPECT_FALSE(gWindow->setStyle(c.style, c.exStyle)) << c.name;
        EXPECT_EQ(gWindow->getStyle(), c.styleAfter) << c.name;
        EXPECT_EQ(gWindow->getExStyle(), c.exStyleAfter) << c.name;
    }
}

// --- Sizes

TEST(WindowSize, SetWindowSizeRecreatesTheBackBufferAtTheClientSize)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    Image* back = gWindow->getBackBuffer();
    // A non-zero pattern is needed here: the zero bytes checked at the end then prove that the
    // buffer was created anew and not just left alone.
    fillPattern(*back);
    // 300 x 200 is the outer size. The client area, and with it the new back buffer, is smaller by
    // the frame.
    ASSERT_TRUE(gWindow->setWindowSize(300, 200));
    const plat::Box outer = windowRect();
    EXPECT_EQ(outer.left, 50) << "not moved";
    EXPECT_EQ(outer.top, 60);
    EXPECT_EQ(outer.right - outer.left, 300);
    EXPECT_EQ(outer.bottom - outer.top, 200);
    EXPECT_EQ(gWindow->getClientWidth(), 300 - kFrameWidth);
    EXPECT_EQ(gWindow->getClientHeight(), 200 - kFrameHeight);
    ASSERT_EQ(gWindow->getBackBuffer(), back) << "the same image, created anew";
    EXPECT_EQ(back->getWidth(), 300 - kFrameWidth);
    EXPECT_EQ(back->getHeight(), 200 - kFrameHeight);
    EXPECT_EQ(back->getChannels(), 4);
    for (uint8_t byte : bytesOf(*back))
        ASSERT_EQ(byte, 0);
}

TEST(WindowSize, SetWindowSizeFailsWhenTheWindowCannotBeSized)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    const plat::Box outer = windowRect();
    // The failure comes before the client size is read again and before the buffer is recreated,
    // so window, stored size and image must all still agree on the old size.
    headless::failNext(headless::Fault::SetWindowPos);
    EXPECT_FALSE(gWindow->setWindowSize(300, 200));
    EXPECT_TRUE(sameBox(windowRect(), outer));
    EXPECT_EQ(gWindow->getClientWidth(), 64);
    EXPECT_EQ(gWindow->getBackBuffer()->getWidth(), 64);
}

TEST(WindowSize, SetClientSizeLeavesTheBackBuffer)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    // Here the numbers are the client size and the frame is added outside. Unlike setWindowSize,
    // this call does not recreate the image, so client and back buffer may differ in size
    // afterwards.
    ASSERT_TRUE(gWindow->setClientSize(120, 90));
    EXPECT_EQ(gWindow->getClientWidth(), 120);
    EXPECT_EQ(gWindow->getClientHeight(), 90);
    const plat::Box outer = windowRect();
    EXPECT_EQ(outer.left, 50);
    EXPECT_EQ(outer.right - outer.left, 120 + kFrameWidth);
    EXPECT_EQ(outer.bottom - outer.top, 90 + kFrameHeight);
    EXPECT_EQ(gWindow->getBackBuffer()->getWidth(), 64);
    EXPECT_EQ(gWindow->getBackBuffer()->getHeight(), 48);
}

TEST(WindowSize, SetClientSizeFailures)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    // The two faults hit the two steps in turn: working out the outer rectangle, then applying it.
    // Each is used up by its own call, so the second round starts without a leftover fault.
    for (headless::Fault fault : {headless::Fault::AdjustWindowRect, headless::Fault::SetWindowPos}) {
        headless::failNext(fault);
        EXPECT_FALSE(gWindow->setClientSize(120, 90)) << int(fault);
        EXPECT_EQ(gWindow->getClientWidth(), 64) << int(fault);
    }
}

TEST(WindowSize, PresentIntoALargerClientCopiesOnlyTheBackBuffer)
{
    ASSERT_TRUE(openWindow(extrasWindow(4, 3)));
    // White differs from the 0 expected in the uncovered part of the frame, so copied and
    // untouched pixels can be told apart.
    gWindow->clearBackBuffer(0xFF, 0xFF, 0xFF);
    ASSERT_TRUE(gWindow->setClientSize(6, 5));
    gWindow->present();
    const headless::Frame& frame = headless::lastFrame();
    ASSERT_EQ(frame.width, 6);
    ASSERT_EQ(frame.height, 5);
    // The image sits in the top left corner at its own size, without scaling: columns 4 and 5 and
    // rows 3 and 4 of the 6 x 5 frame stay 0.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(frame.at(x, y) & 0xFFFFFFu, x < 4 && y < 3 ? 0xFFFFFFu : 0u) << x << "," << y;
    EXPECT_EQ(headless::lastPresentBlock().width, 4);
    EXPECT_EQ(headless::lastPresentBlock().height, 3);

    // A smaller client takes only what fits.
    ASSERT_TRUE(gWindow->setClientSize(2, 2));
    gWindow->present();
    EXPECT_EQ(headless::lastFrame().width, 2);
    EXPECT_EQ(headless::lastFrame().height, 2);
    EXPECT_EQ(headless::lastFrame().at(1, 1) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(WindowSizeDeathTest, SizesMustBePositiveAndTheWindowMustExist)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    // The expression is the text of the assertion that must end the process. With -5, -5 both
    // sizes are wrong and the width is the one reported, so it is checked before the height. The
    // temporary Window objects have never been opened and so have neither a handle nor a back
    // buffer.
    struct Case {
        const char* expression;
        void (*call)();
    } cases[] = {
        {"wid > 0", [] { gWindow->setWindowSize(0, 10); }},
        {"wid > 0", [] { gWindow->setWindowSize(-5, -5); }},
        {"hgt > 0", [] { gWindow->setWindowSize(10, 0); }},
        {"wid > 0", [] { gWindow->setClientSize(0, 10); }},
        {"hgt > 0", [] { gWindow->setClientSize(10, -1); }},
        {"mHwnd != NULL", [] { Window().setWindowSize(10, 10); }},
        {"mHwnd != NULL", [] { Window().setClientSize(10, 10); }},
        {"mBackBuff", [] { Window().clearBackBuffer(1, 2, 3); }},
        {"mBackBuff", [] { Window().drawText("x", 0, 0, 0); }},
    };
    // A death test runs the call in a child process, so gWindow in the test itself survives for
    // the next case.
    for (const Case& c : cases)
        EXPECT_DEATH(c.call(), assertionPattern(c.expression, "jovwindow.cpp")) << c.expression;
}

// --- Fullscreen

TEST(WindowFullscreen, ThereAndBackAgain)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    // The display size must be set before the toggle, which takes the fullscreen size from it.
    headless::setDisplaySize(800, 600);
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    const plat::Box outer = windowRect();
    plat::WindowPlacement before{};
    // The placement is kept besides the rectangle because the way back must restore the show state
    // and the normal position too.
    ASSERT_TRUE(plat::getWindowPlacement(hwnd, before));
    Image* back = gWindow->getBackBuffer();
    // The colour marks the buffer contents: it must still be there in fullscreen, where the image
    // is kept, and be gone after the return, where the image is created anew.
    gWindow->clearBackBuffer(9, 9, 9);

    ASSERT_TRUE(gWindow->toggleFullscreen());
    EXPECT_TRUE(gWindow->isFullscreen());
    EXPECT_EQ(gWindow->getClientWidth(), 800);
    EXPECT_EQ(gWindow->getClientHeight(), 600);
    EXPECT_TRUE(sameBox(windowRect(), plat::Box{0, 0, 800, 600}));
    EXPECT_EQ(headless::windowStyle(hwnd), plat::kStylePopup);
    EXPECT_EQ(headless::windowExStyle(hwnd), plat::kExStyleAppWindow);
    EXPECT_EQ(back->getWidth(), 64) << "the back buffer keeps its size";
    EXPECT_EQ(back->getHeight(), 48);
    gWindow->present();
    EXPECT_EQ(headless::lastFrame().width, 800);
    // (63, 47) is the last pixel of the 64 x 48 buffer and (64, 47) the first one right of it, so
    // the pair pins the edge of the copied area.
    EXPECT_EQ(headless::lastFrame().at(63, 47) & 0xFFFFFFu, 0x090909u);
    EXPECT_EQ(headless::lastFrame().at(64, 47), 0u);

    ASSERT_TRUE(gWindow->toggleFullscreen());
    EXPECT_FALSE(gWindow->isFullscreen());
    EXPECT_EQ(headless::windowStyle(hwnd), kEditorStyle);
    EXPECT_EQ(headless::windowExStyle(hwnd), plat::kExStyleAppWindow);
    EXPECT_EQ(gWindow->getStyle(), kEditorStyle);
    EXPECT_TRUE(sameBox(windowRect(), outer));
    EXPECT_EQ(gWindow->getClientWidth(), 64);
    EXPECT_EQ(gWindow->getClientHeight(), 48);
    plat::WindowPlacement after{};
    ASSERT_TRUE(plat::getWindowPlacement(hwnd, after));
    EXPECT_EQ(after.showCommand, before.showCommand);
    EXPECT_TRUE(sameBox(after.normalPosition, before.normalPosition));
    EXPECT_TRUE(headless::isVisible(hwnd));
    // Created anew at the client size: the cleared colour is gone.
    ASSERT_EQ(gWindow->getBackBuffer(), back);
    EXPECT_EQ(back->getWidth(), 64);
    EXPECT_EQ(back->getHeight(), 48);
    EXPECT_EQ(back->getLinePtr(0)[0], 0);
}

TEST(WindowFullscreen, TheWayBackRestoresTheStateBeforeTheLatestSwitch)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    ASSERT_TRUE(gWindow->toggleFullscreen());
    ASSERT_TRUE(gWindow->toggleFullscreen());
    // The size changes between two round trips. If the state were saved on the first switch only,
    // the last toggle would bring back the old 64 x 48 client instead of this rectangle.
    ASSERT_TRUE(gWindow->setWindowSize(200, 150));
    const plat::Box outer = windowRect();
    ASSERT_TRUE(gWindow->toggleFullscreen());
    // This test sets no display size, so 1920 is the width of the headless display's default mode.
    EXPECT_EQ(gWindow->getClientWidth(), 1920);
    ASSERT_TRUE(gWindow->toggleFullscreen());
    EXPECT_TRUE(sameBox(windowRect(), outer));
    EXPECT_EQ(gWindow->getBackBuffer()->getWidth(), 200 - kFrameWidth);
}

TEST(WindowFullscreen, AFailedSwitchInLeavesTheFlag)
{
    // The cases follow the order of the switch. The first two fail before the new style is stored;
    // the last two fail after it, so the window is left as a popup although the fullscreen flag is
    // still false.
    struct Case {
        const char* name;
        headless::Fault fault;
        bool styleChanged;
    } cases[] = {
        {"display mode", headless::Fault::DisplayMode, false},
        {"style", headless::Fault::SetWindowStyle, false},
        {"frame", headless::Fault::SetWindowPos, true},
        {"adjust", headless::Fault::AdjustWindowRect, true},
    };
    ASSERT_TRUE(openWindow(extrasWindow()));
    for (const Case& c : cases) {
        // A failed switch does not undo the style, so it is set back here before the next fault is
        // armed. The 0 leaves the extended style as it is.
        ASSERT_TRUE(gWindow->setStyle(kEditorStyle, 0)) << c.name;
        headless::failNext(c.fault);
        EXPECT_FALSE(gWindow->toggleFullscreen()) << c.name;
        EXPECT_FALSE(gWindow->isFullscreen()) << c.name;
        EXPECT_EQ(gWindow->getStyle(), c.styleChanged ? plat::kStylePopup : kEditorStyle) << c.name;
    }
}

TEST(WindowFullscreen, AFailedRestoreLeavesTheFlag)
{
    ASSERT_TRUE(openWindow(extrasWindow()));
    ASSERT_TRUE(gWindow->toggleFullscreen());
    // The placement is restored after the style, so this fault leaves a window with its old style
    // that still counts as fullscreen.
    headless::failNext(headless::Fault::SetWindowPlacement);
    EXPECT_FALSE(gWindow->toggleFullscreen());
    EXPECT_TRUE(gWindow->isFullscreen());
    EXPECT_EQ(gWindow->getStyle(), kEditorStyle) << "the steps before the failure stay done";
    // Because the flag is still set, the next toggle takes the way back again instead of saving
    // the half-restored state as a new starting point. The fault is used up, so it succeeds.
    EXPECT_TRUE(gWindow->toggleFullscreen());
    EXPECT_FALSE(gWindow->isFullscreen());
}

// --- The text model of the headless backend

TEST(HeadlessText, OpaqueModeFillsTheTextBoxFirst)
{
    // The text model tests work on a bare image without opening a window, so they reset the
    // backend themselves to start from its defaults.
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(40, 20, 4));
    fillPattern(image);
    const std::vector<uint8_t> before = bytesOf(image);
    plat::DeviceContext* dc = image.getDC();
    EXPECT_EQ(plat::getBkMode(dc), plat::kBkOpaque) << "the default";
    ASSERT_TRUE(plat::textOut(dc, 2, 3, "a b", 3));
    const std::vector<bool> inked = inkedPixels("a b", 2, 3, 40, 20);
    for (int32_t row = 0; row < 20; ++row)
        for (int32_t x = 0; x < 40; ++x) {
            const uint8_t* p = image.getLinePtr(20 - 1 - row) + 4 * x;
            const uint8_t* q = before.data() + size_t(20 - 1 - row) * size_t(image.getPitch()) + 4 * x;
            // The filled box spans whole advances, three for "a b", so it includes the blank's
            // cell and the gap after the last glyph.
            const bool inBox =
                x >= 2 && x < 2 + 3 * headless::kGlyphAdvance && row >= 3 && row < 3 + headless::kGlyphHeight;
            // Ink wins over the box, and the box over the old contents. Text and background colour
            // are left at their defaults, which gives 0x00 for ink and 0xFF for the fill; blue
            // alone is compared, and alpha must keep its pattern value.
            const uint8_t expected = inked[size_t(row) * 40 + size_t(x)] ? 0x00 : inBox ? 0xFF : q[0];
            EXPECT_EQ(p[0], expected) << x << "," << row;
            EXPECT_EQ(p[3], q[3]) << x << "," << row;
        }
}

TEST(HeadlessText, DrawTextAlignsAndClipsToTheRectangle)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(60, 20, 4));
    plat::DeviceContext* dc = image.getDC();
    plat::setBkMode(dc, plat::kBkTransparent);
    plat::setTextColor(dc, 0x00FFFFFF);
    // For right-aligned text, inkX is the right edge minus one advance for each code point. The
    // four-byte character followed by "!" has five bytes but two code points, so it starts two
    // advances left of 60.
    struct Case {
        const char* text;
        unsigned format;
        plat::Box rect;
        int inkX;  // where the text's box starts
    } cases[] = {
        {"abc", plat::kDrawTextLeft, {5, 2, 50, 18}, 5},
        {"abc", plat::kDrawTextRight, {5, 2, 50, 18}, 50 - 3 * headless::kGlyphAdvance},
        {"12", plat::kDrawTextRight, {0, 0, 60, 20}, 60 - 2 * headless::kGlyphAdvance},
        {"abcdefgh", plat::kDrawTextLeft, {10, 4, 30, 10}, 10},  // clipped on the right and below
        {"\xC3\xA9t\xC3\xA9", plat::kDrawTextRight, {5, 2, 50, 18}, 50 - 3 * headless::kGlyphAdvance},
        {"\xF0\x9F\x98\x80!", plat::kDrawTextRight, {0, 0, 60, 20}, 60 - 2 * headless::kGlyphAdvance},
        {"a\xFF\xE2\x80 b", plat::kDrawTextLeft, {1, 2, 60, 18}, 1},  // two replacement glyphs, a blank
    };
    for (const Case& c : cases) {
        image.clear(0, 0, 0);
        plat::Box rect = c.rect;
        // A length of -1 means that the text ends at its null byte. The result is the height of
        // the line, even for the case whose rectangle is just 6 rows high and cuts the glyphs off.
        EXPECT_EQ(plat::drawText(dc, c.text, -1, &rect, c.format), headless::kGlyphHeight) << c.text;
        const std::vector<bool> inked = inkedPixels(c.text, c.inkX, c.rect.top, 60, 20);
        for (int32_t row = 0; row < 20; ++row)
            for (int32_t x = 0; x < 60; ++x) {
                // inkedPixels clips to the image only, so the rectangle's own limits are applied
                // here. The right and bottom edges are exclusive.
                const bool inRect = x >= c.rect.left && x < c.rect.right && row >= c.rect.top && row < c.rect.bottom;
                const bool ink = inRect && inked[size_t(row) * 60 + size_t(x)];
                EXPECT_EQ(image.getLinePtr(20 - 1 - row)[4 * x], ink ? 0xFF : 0x00) << c.text << " " << x << "," << row;
            }
    }
    // A null text with a null rectangle draws nothing and yields a height of 0.
    EXPECT_EQ(plat::drawText(dc, nullptr, -1, nullptr, 0), 0);
}

// One glyph box a code point, however many bytes it takes; each maximal
// subpart of bytes that are no UTF-8 is one box too.
TEST(HeadlessText, EveryCodePointIsOneGlyphBox)
{
    headless::reset();
    Image image;
    ASSERT_TRUE(image.create(8, 8, 4));
    // E2 80 is the start of a longer sequence and counts as one box. In ED A0 80 the second byte
    // may not follow ED, so the three bytes fall apart into three boxes. The last text has nine
    // characters up to its second blank and two two-byte ones after it, which makes 11.
    struct Case {
        const char* text;
        int glyphs;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},
        {"\xE2\x80\xA6 *", 3},
        {"\xF0\x9F\x98\x80", 1},
        {"\xFF\xFE", 2},
        {"\xE2\x80", 1},
        {"\xED\xA0\x80", 3},
        {"my level \xC3\x83\xC2\xA9", 11},
    };
    for (const Case& c : cases) {
        // The rectangle starts empty at (3, 4), so its right and bottom edges can only come from
        // the measurement. Three glyphs give 3 + 3 advances, while the empty text keeps its width
        // of 0 but still gets the height of one line.
        plat::Box rect{3, 4, 3, 4};
        EXPECT_EQ(plat::drawText(image.getDC(), c.text, -1, &rect, plat::kDrawTextCalcRect), headless::kGlyphHeight);
        EXPECT_EQ(rect.right, 3 + c.glyphs * headless::kGlyphAdvance) << c.text;
        EXPECT_EQ(rect.bottom, 4 + headless::kGlyphHeight) << c.text;
    }
}
