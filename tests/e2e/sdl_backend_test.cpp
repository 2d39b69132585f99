// The SDL2 backend against a real X server (run by run_with_xvfb.sh): window
// creation and messages, geometry, the display, the clock, keys, buttons and
// cursor driven with xdotool, and text into memory contexts.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace plat;

namespace {

constexpr const char* kClassName = "BackendTestWindow";

struct Received {
    NativeWindow* window;
    uint32_t msg;
    WParam wParam;
    void* createParam;  // for kMsgNcCreate and kMsgCreate
};
std::vector<Received> gReceived;

LResult recordingProc(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    void* param = nullptr;
    if (msg == kMsgCreate || msg == kMsgNcCreate)
        param = reinterpret_cast<const CreateInfo*>(lParam)->createParam;
    gReceived.push_back(Received{window, msg, wParam, param});
    return defWindowProc(window, msg, wParam, lParam);
}

void registerOnce()
{
    static const bool registered = registerClass(
        WindowClass{kClassOwnDC | kClassHRedraw | kClassVRedraw, recordingProc, getModuleInstance(),
                    loadArrowCursor(), kClassName});
    ASSERT_TRUE(registered);
}

std::vector<uint32_t> messagesOf(NativeWindow* window)
{
    std::vector<uint32_t> result;
    for (const Received& r : gReceived) {
        if (r.window == window)
            result.push_back(r.msg);
    }
    return result;
}

// Dispatches every waiting message.
void pump()
{
    Message m;
    while (peekMessage(m)) {
        translateMessage(m);
        dispatchMessage(m);
    }
}

// True when the window received the message since gReceived had `mark` entries.
bool seenSince(size_t mark, NativeWindow* window, uint32_t msg, WParam wParam)
{
    for (size_t i = mark; i < gReceived.size(); ++i) {
        if (gReceived[i].window == window && gReceived[i].msg == msg && gReceived[i].wParam == wParam)
            return true;
    }
    return false;
}

// Bounded polling: the condition is tried every 10 ms until it holds or
// 5 s have passed.
template <typename Condition>
bool waitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

std::string runTool(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    pclose(pipe);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

struct TestWindow {
    NativeWindow* handle = nullptr;
    std::string title;
    std::string xid;  // X window id, once focused

    TestWindow(int32_t width, int32_t height, uint32_t style = kStyleCaption | kStyleSysMenu)
    {
        static int serial = 0;
        title = "Backend Test " + std::to_string(++serial);
        handle = createWindow(0, kClassName, title.c_str(), style, 40, 30, width, height,
                              getModuleInstance(), this);
    }
    ~TestWindow()
    {
        destroyWindow(handle);
        Message m;
        while (peekMessage(m)) {
        }
    }

    // Shows the window and gives it the input focus as a window manager
    // would; true once the window has been told it is active.
    bool showAndFocus()
    {
        showWindow(handle, kShowNormal);
        xid = runTool("timeout 10 xdotool search --sync --name '^" + title + "$' | head -n 1");
        if (xid.empty())
            return false;
        const size_t mark = gReceived.size();
        runTool("xdotool windowfocus --sync " + xid);
        return waitFor([&] {
            pump();
            return seenSince(mark, handle, kMsgActivate, kActive);
        });
    }
};

// Waits until both the down and the up message of a key have been dispatched.
bool waitForTap(size_t mark, NativeWindow* window, WParam vk)
{
    return waitFor([&] {
        pump();
        return seenSince(mark, window, kMsgKeyDown, vk) && seenSince(mark, window, kMsgKeyUp, vk);
    });
}

// Forgets whatever earlier tests latched.
void drainKeys()
{
    for (int vk = 0; vk < 256; ++vk)
        getAsyncKeyState(vk);
}

// --- Windows and messages.

TEST(SdlWindow, CreationDeliversNcCreateThenCreateBeforeReturning)
{
    registerOnce();
    gReceived.clear();
    int param = 0;
    NativeWindow* window = createWindow(0, kClassName, "Creation", kStyleCaption, kUseDefault, kUseDefault,
                                        200, 100, getModuleInstance(), &param);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].msg, kMsgNcCreate);
    EXPECT_EQ(gReceived[1].msg, kMsgCreate);
    EXPECT_EQ(gReceived[0].window, window);
    EXPECT_EQ(gReceived[1].window, window);
    EXPECT_EQ(gReceived[1].createParam, &param);
    EXPECT_EQ(getUserData(window), 0);
    EXPECT_EQ(setUserData(window, 42), 0);
    EXPECT_EQ(getUserData(window), 42);
    EXPECT_TRUE(destroyWindow(window));
}

TEST(SdlWindow, ClientAreaHasExactlyTheRequestedSize)
{
    registerOnce();
    TestWindow window(1024, 768);
    ASSERT_NE(window.handle, nullptr);
    Box client{};
    ASSERT_TRUE(getClientRect(window.handle, client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    Box outer{};
    ASSERT_TRUE(getWindowRect(window.handle, outer));
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right - outer.left, 1024);
    EXPECT_EQ(outer.bottom - outer.top, 768);
    // No frame of our own: the outer rectangle of a client rectangle is itself.
    Box grown{0, 0, 1024, 768};
    EXPECT_TRUE(adjustWindowRect(grown, kStyleCaption | kStyleSysMenu, false, 0));
    EXPECT_EQ(grown.right, 1024);
    EXPECT_EQ(grown.bottom, 768);
}

TEST(SdlWindow, StaysHiddenUntilShown)
{
    registerOnce();
    TestWindow window(100, 80);
    ASSERT_NE(window.handle, nullptr);
    EXPECT_FALSE(showWindow(window.handle, kShowNormal));  // was hidden
    EXPECT_TRUE(showWindow(window.handle, kShow));         // was visible
    EXPECT_TRUE(updateWindow(window.handle));
}

TEST(SdlWindow, UnknownClassAndTakenNameFail)
{
    registerOnce();
    EXPECT_EQ(createWindow(0, "NoSuchClass", "x", kStyleCaption, 0, 0, 10, 10, getModuleInstance(), nullptr),
              nullptr);
    EXPECT_FALSE(registerClass(WindowClass{0, recordingProc, getModuleInstance(), loadArrowCursor(), kClassName}));
}

TEST(SdlWindow, CloseDestroysTheWindowAfterDeliveringDestroy)
{
    registerOnce();
    TestWindow window(100, 80);
    ASSERT_NE(window.handle, nullptr);
    gReceived.clear();
    EXPECT_EQ(sendMessage(window.handle, kMsgClose, 0, 0), 0);
    EXPECT_EQ(messagesOf(window.handle), (std::vector<uint32_t>{kMsgClose, kMsgDestroy}));
    Box rect{};
    EXPECT_FALSE(getClientRect(window.handle, rect));
    EXPECT_EQ(getWindowDC(window.handle), nullptr);
    EXPECT_FALSE(destroyWindow(window.handle));
}

TEST(SdlMessages, QuitMessageCarriesTheExitCode)
{
    Message m;
    while (peekMessage(m)) {
    }
    postQuitMessage(7);
    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.msg, kMsgQuit);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(peekMessage(m));
}

// --- Geometry, styles, placement, display, clock.

TEST(SdlGeometry, SetWindowPosSizesAndMoves)
{
    registerOnce();
    TestWindow window(300, 200);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(setWindowPos(window.handle, 0, 0, 420, 310, kPosNoMove | kPosNoZOrder));
    Box client{};
    ASSERT_TRUE(getClientRect(window.handle, client));
    EXPECT_EQ(client.right, 420);
    EXPECT_EQ(client.bottom, 310);
    ASSERT_TRUE(setWindowPos(window.handle, 70, 90, 0, 0, kPosNoSize | kPosNoZOrder));
    Box outer{};
    ASSERT_TRUE(getWindowRect(window.handle, outer));
    EXPECT_EQ(outer.left, 70);
    EXPECT_EQ(outer.top, 90);
    EXPECT_EQ(outer.right, 70 + 420);
    EXPECT_EQ(outer.bottom, 90 + 310);
}

TEST(SdlGeometry, StylesReturnThePreviousValue)
{
    registerOnce();
    const uint32_t caption = kStyleCaption | kStyleSysMenu;
    TestWindow window(120, 90, caption);
    ASSERT_NE(window.handle, nullptr);
    setLastError(0);
    EXPECT_EQ(setWindowStyle(window.handle, kStylePopup), caption);
    EXPECT_EQ(setWindowStyle(window.handle, caption), kStylePopup);
    EXPECT_EQ(setWindowExStyle(window.handle, kExStyleAppWindow), 0u);
    EXPECT_EQ(getLastError(), 0u);
    EXPECT_EQ(setWindowExStyle(window.handle, 0), kExStyleAppWindow);
}

TEST(SdlGeometry, PlacementBringsBackTheRectangle)
{
    registerOnce();
    TestWindow window(320, 240);
    ASSERT_NE(window.handle, nullptr);
    showWindow(window.handle, kShowNormal);
    WindowPlacement saved{};
    ASSERT_TRUE(getWindowPlacement(window.handle, saved));
    EXPECT_EQ(saved.showCommand, kShowNormal);
    EXPECT_EQ(saved.normalPosition.left, 40);
    EXPECT_EQ(saved.normalPosition.right - saved.normalPosition.left, 320);
    ASSERT_TRUE(setWindowPos(window.handle, 0, 0, 640, 480, kPosNoZOrder));
    ASSERT_TRUE(setWindowPlacement(window.handle, saved));
    Box outer{};
    ASSERT_TRUE(getWindowRect(window.handle, outer));
    EXPECT_EQ(outer.left, saved.normalPosition.left);
    EXPECT_EQ(outer.top, saved.normalPosition.top);
    EXPECT_EQ(outer.right, saved.normalPosition.right);
    EXPECT_EQ(outer.bottom, saved.normalPosition.bottom);
}

TEST(SdlDisplay, CurrentModeIsTheScreenSize)
{
    const char* width = std::getenv("JOV_E2E_SCREEN_WIDTH");
    const char* height = std::getenv("JOV_E2E_SCREEN_HEIGHT");
    ASSERT_TRUE(width && height) << "run under run_with_xvfb.sh, which names the screen size";
    DisplayMode mode{};
    ASSERT_TRUE(getCurrentDisplayMode(mode));
    EXPECT_EQ(mode.width, uint32_t(std::atoi(width)));
    EXPECT_EQ(mode.height, uint32_t(std::atoi(height)));
    EXPECT_EQ(mode.bitsPerPixel, 32u);
}

TEST(SdlClock, CounterRunsForwardAtItsFrequency)
{
    int64_t frequency = 0;
    ASSERT_TRUE(queryPerformanceFrequency(frequency));
    EXPECT_GT(frequency, 0);
    int64_t first = 0;
    ASSERT_TRUE(queryPerformanceCounter(first));
    int64_t last = first;
    EXPECT_TRUE(waitFor([&] {
        int64_t now = 0;
        queryPerformanceCounter(now);
        EXPECT_GE(now, last);
        last = now;
        return now > first;
    }));
}

// --- Keys, buttons, cursor (real X input through xdotool).

TEST(SdlInput, TapBetweenTwoPollsReadsDownOnce)
{
    registerOnce();
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    drainKeys();
    const size_t mark = gReceived.size();
    runTool("xdotool key --window " + window.xid + " a");
    ASSERT_TRUE(waitForTap(mark, window.handle, 0x41));
    // Both the press and the release came before this poll.
    EXPECT_EQ(getAsyncKeyState(0x41) & 0x8000, 0x8000);
    EXPECT_EQ(getAsyncKeyState(0x41) & 0x8000, 0);
}

TEST(SdlInput, KeysMapToTheirVirtualNumbers)
{
    registerOnce();
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    struct Row {
        const char* keysym;
        int vk;
    };
    const Row rows[] = {
        {"Escape", kVkEscape}, {"space", kVkSpace}, {"Left", kVkLeft}, {"Up", kVkUp},
        {"Right", kVkRight}, {"Down", kVkDown}, {"Return", 0x0D}, {"Tab", 0x09},
        {"BackSpace", 0x08}, {"z", 0x5A}, {"7", 0x37}, {"F1", 0x70}, {"F12", 0x7B},
        {"Shift_L", kVkShift}, {"Shift_R", kVkShift}, {"Control_L", kVkControl}, {"Control_R", kVkControl},
    };
    for (const Row& row : rows) {
        drainKeys();
        const size_t mark = gReceived.size();
        runTool("xdotool key --window " + window.xid + " " + row.keysym);
        EXPECT_TRUE(waitForTap(mark, window.handle, WParam(row.vk))) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.vk) & 0x8000, 0x8000) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.vk) & 0x8000, 0) << row.keysym;
    }
}

TEST(SdlInput, ShiftAndCtrlReadAsEitherSideAndAsTheirOwnSide)
{
    registerOnce();
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    struct Row {
        const char* keysym;
        int neutral;
        int side;
        int otherSide;  // 0: not checked (xdotool holds Shift_L/Control_L with a right-side key)
    };
    const Row rows[] = {
        {"Shift_L", kVkShift, 0xA0, 0xA1},
        {"Shift_R", kVkShift, 0xA1, 0},
        {"Control_L", kVkControl, 0xA2, 0xA3},
        {"Control_R", kVkControl, 0xA3, 0},
    };
    for (const Row& row : rows) {
        drainKeys();
        const size_t mark = gReceived.size();
        runTool("xdotool key --window " + window.xid + " " + row.keysym);
        ASSERT_TRUE(waitForTap(mark, window.handle, WParam(row.neutral))) << row.keysym;
        // Polling the neutral key first does not take the side's latch.
        EXPECT_EQ(getAsyncKeyState(row.neutral) & 0x8000, 0x8000) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.side) & 0x8000, 0x8000) << row.keysym;
        if (row.otherSide) {
            EXPECT_EQ(getAsyncKeyState(row.otherSide) & 0x8000, 0) << row.keysym;
        }
        EXPECT_EQ(getAsyncKeyState(row.neutral) & 0x8000, 0) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.side) & 0x8000, 0) << row.keysym;
    }
}

TEST(SdlInput, TranslateMessageMakesCharacters)
{
    registerOnce();
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    const size_t mark = gReceived.size();
    runTool("xdotool key --window " + window.xid + " b shift+c");
    EXPECT_TRUE(waitFor([&] {
        pump();
        return seenSince(mark, window.handle, kMsgChar, 'b') && seenSince(mark, window.handle, kMsgChar, 'C');
    }));
    // Each character follows its key-down directly.
    for (size_t i = mark; i + 1 < gReceived.size(); ++i) {
        if (gReceived[i].msg == kMsgKeyDown && gReceived[i].wParam == 0x42) {
            EXPECT_EQ(gReceived[i + 1].msg, kMsgChar);
        }
    }
}

TEST(SdlInput, CursorAndButtonsInClientCoordinates)
{
    registerOnce();
    TestWindow window(300, 200);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    runTool("xdotool mousemove --window " + window.xid + " 25 35");
    Point client{};
    EXPECT_TRUE(waitFor([&] {
        pump();
        Point screen{};
        getCursorPos(screen);
        client = screen;
        screenToClient(window.handle, client);
        return client.x == 25 && client.y == 35;
    })) << "cursor at " << client.x << "," << client.y << " of the client area";

    drainKeys();
    runTool("xdotool click --window " + window.xid + " 1");
    bool clicked = false;
    EXPECT_TRUE(waitFor([&] {
        pump();
        clicked = clicked || (getAsyncKeyState(kVkLButton) & 0x8000) != 0;
        return clicked;
    }));

    ASSERT_TRUE(setCursorPos(40 + 100, 30 + 60));
    EXPECT_TRUE(waitFor([&] {
        pump();
        Point screen{};
        getCursorPos(screen);
        return screen.x == 140 && screen.y == 90;
    }));
}

// --- Presents, seen on the screen.

struct Screenshot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;

    // 0xRRGGBB of a screen pixel; 0xFF000000 outside the picture.
    uint32_t at(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFF000000u;
        const uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// The whole screen, through ImageMagick's import (binary PPM).
Screenshot takeScreenshot()
{
    Screenshot shot;
    const std::string path = "/tmp/sdl_backend_test_" + std::to_string(getpid()) + ".ppm";
    if (std::system(("import -window root -depth 8 " + path + " 2>/dev/null").c_str()) != 0)
        return shot;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return shot;
    int width = 0;
    int height = 0;
    int maxValue = 0;
    if (std::fscanf(file, "P6 %d %d %d", &width, &height, &maxValue) == 3 && maxValue == 255 && width > 0
        && height > 0 && width <= 8192 && height <= 8192 && std::fgetc(file) != EOF) {
        std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
        if (std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size()) {
            shot.width = width;
            shot.height = height;
            shot.rgb = std::move(rgb);
        }
    }
    std::fclose(file);
    std::remove(path.c_str());
    return shot;
}

// A width x height memory bitmap whose picture (top row first) is green
// above the middle and blue below, with one red pixel at (5, 3).
struct Picture {
    DeviceContext* dc = nullptr;
    Bitmap* bitmap = nullptr;
    Bitmap* stock = nullptr;

    Picture(int32_t width, int32_t height, int bitCount)
    {
        dc = createMemoryDC();
        BitmapHeader header;
        header.width = width;
        header.height = height;
        header.bitCount = uint16_t(bitCount);
        uint8_t* bits = nullptr;
        bitmap = createDibSection(dc, header, &bits);
        stock = selectBitmap(dc, bitmap);
        if (!bits)
            return;
        const int32_t bytes = bitCount / 8;
        const int32_t pitch = (width * bytes + 3) / 4 * 4;
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* line = bits + size_t(height - 1 - row) * size_t(pitch);  // bottom-up
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = line + size_t(x) * size_t(bytes);
                const bool red = x == 5 && row == 3;
                p[0] = red ? 0 : (row < height / 2 ? 0 : 255);
                p[1] = red ? 0 : (row < height / 2 ? 255 : 0);
                p[2] = red ? 255 : 0;
            }
        }
    }
    ~Picture()
    {
        selectBitmap(dc, stock);
        deleteBitmap(bitmap);
        deleteDC(dc);
    }
};

void expectPresentShowsThePicture(int bitCount)
{
    registerOnce();
    TestWindow window(64, 48);
    ASSERT_NE(window.handle, nullptr);
    showWindow(window.handle, kShowNormal);
    Picture picture(64, 48, bitCount);
    ASSERT_NE(picture.bitmap, nullptr);
    DeviceContext* windowDC = getWindowDC(window.handle);
    ASSERT_NE(windowDC, nullptr);
    Box outer{};
    ASSERT_TRUE(getWindowRect(window.handle, outer));

    // Whole picture, then its blue bottom rows again into a block at (40, 2).
    ASSERT_TRUE(blitDC(windowDC, 0, 0, 64, 48, picture.dc, 0, 0));
    ASSERT_TRUE(blitDC(windowDC, 40, 2, 8, 6, picture.dc, 0, 42));
    Screenshot shot;
    const auto shows = [&](int32_t x, int32_t y, uint32_t rgb) {
        return shot.at(outer.left + x, outer.top + y) == rgb;
    };
    EXPECT_TRUE(waitFor([&] {
        pump();
        shot = takeScreenshot();
        return shows(5, 3, 0xFF0000) && shows(4, 3, 0x00FF00) && shows(5, 4, 0x00FF00) && shows(0, 0, 0x00FF00)
               && shows(63, 23, 0x00FF00) && shows(0, 24, 0x0000FF) && shows(63, 47, 0x0000FF)
               && shows(40, 2, 0x0000FF) && shows(47, 7, 0x0000FF) && shows(48, 7, 0x00FF00)
               && shows(40, 8, 0x00FF00) && shows(39, 2, 0x00FF00);
    })) << bitCount << "-bit picture: saw " << std::hex << shot.at(outer.left + 5, outer.top + 3) << " at (5, 3), "
        << shot.at(outer.left, outer.top) << " at (0, 0), " << shot.at(outer.left + 40, outer.top + 2)
        << " at (40, 2)";

    // A block reaching beyond the client area is cut at its edge.
    EXPECT_TRUE(blitDC(windowDC, 60, 44, 64, 48, picture.dc, 0, 0));
}

TEST(SdlPresent, ShowsA32BitPictureTopRowFirst)
{
    expectPresentShowsThePicture(32);
}

TEST(SdlPresent, ShowsA24BitPictureTopRowFirst)
{
    expectPresentShowsThePicture(24);
}

// --- Text into memory contexts.

struct TextTarget {
    DeviceContext* dc = nullptr;
    Bitmap* bitmap = nullptr;
    Bitmap* stock = nullptr;
    uint8_t* bits = nullptr;
    int32_t width;
    int32_t height;
    int32_t bytesPerPixel;
    int32_t pitch;

    TextTarget(int32_t w, int32_t h, int bitCount) : width(w), height(h), bytesPerPixel(bitCount / 8)
    {
        pitch = (width * bytesPerPixel + 3) / 4 * 4;
        dc = createMemoryDC();
        BitmapHeader header;
        header.width = width;
        header.height = height;
        header.bitCount = uint16_t(bitCount);
        bitmap = createDibSection(dc, header, &bits);
        stock = selectBitmap(dc, bitmap);
    }
    ~TextTarget()
    {
        selectBitmap(dc, stock);
        deleteBitmap(bitmap);
        deleteDC(dc);
    }
    // Pixel bytes at picture row y (0 = top), column x.
    uint8_t* at(int32_t x, int32_t y) { return bits + size_t(height - 1 - y) * pitch + size_t(x) * bytesPerPixel; }
    void fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
    {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = at(x, y);
                p[0] = b;
                p[1] = g;
                p[2] = r;
                if (bytesPerPixel == 4)
                    p[3] = a;
            }
        }
    }
    bool same(int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r)
    {
        const uint8_t* p = at(x, y);
        return p[0] == b && p[1] == g && p[2] == r;
    }
    // Bounding box (right, bottom exclusive) of the pixels that differ from
    // the fill colour; empty when none do.
    Box changed(uint8_t b, uint8_t g, uint8_t r)
    {
        Box box{width, height, -1, -1};
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (same(x, y, b, g, r))
                    continue;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
        return box;
    }
};

TEST(SdlText, TransparentTextChangesOnlyGlyphPixelsAndNeverTheFourthByte)
{
    TextTarget target(200, 40, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(10, 20, 30, 0x5A);
    EXPECT_EQ(setBkMode(target.dc, kBkTransparent), kBkOpaque);
    EXPECT_EQ(setTextColor(target.dc, 0x0000FF), 0u);  // red
    ASSERT_TRUE(textOut(target.dc, 5, 8, "Hello", 5));
    const Box box = target.changed(10, 20, 30);
    ASSERT_LT(box.left, box.right) << "no glyph pixels";
    EXPECT_GE(box.left, 5);
    EXPECT_GE(box.top, 8);
    EXPECT_LT(box.bottom, 8 + 24);
    int fullCoverage = 0;
    for (int32_t y = 0; y < target.height; ++y) {
        for (int32_t x = 0; x < target.width; ++x) {
            EXPECT_EQ(target.at(x, y)[3], 0x5A);
            fullCoverage += target.same(x, y, 0, 0, 255) ? 1 : 0;
        }
    }
    EXPECT_GT(fullCoverage, 0) << "text colour is 0x00BBGGRR: red in the lowest byte";
    // The white background of the opaque mode appears nowhere here.
    for (int32_t y = 0; y < target.height; ++y) {
        for (int32_t x = 0; x < target.width; ++x)
            EXPECT_FALSE(target.same(x, y, 255, 255, 255));
    }
}

TEST(SdlText, OpaqueTextFillsItsBoxWithWhiteFirst)
{
    TextTarget target(200, 40, 24);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(10, 20, 30, 0);
    EXPECT_EQ(getBkMode(target.dc), kBkOpaque);
    ASSERT_TRUE(textOut(target.dc, 4, 6, "Wide", 4));
    const Box box = target.changed(10, 20, 30);
    ASSERT_LT(box.left, box.right);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 6);
    // The box's bottom line lies below the baseline ("Wide" has no
    // descender): background from end to end.
    for (int32_t x = box.left; x < box.right; ++x)
        EXPECT_TRUE(target.same(x, box.bottom - 1, 255, 255, 255)) << "column " << x;
    EXPECT_TRUE(target.same(3, 10, 10, 20, 30));
}

TEST(SdlText, DrawTextAlignsOnTheTopLineAndClipsToTheRectangle)
{
    TextTarget target(300, 60, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(0, 0, 0, 0x11);
    setBkMode(target.dc, kBkTransparent);
    setTextColor(target.dc, 0xFFFFFF);

    Box right{100, 10, 280, 50};
    const int lineHeight = drawText(target.dc, "Tile 12", -1, &right, kDrawTextRight);
    EXPECT_GE(lineHeight, 12);
    EXPECT_LE(lineHeight, 24);
    Box box = target.changed(0, 0, 0);
    ASSERT_LT(box.left, box.right);
    EXPECT_LE(box.right, 280);
    EXPECT_GE(box.right, 280 - 3) << "right-aligned text ends at the rectangle's right edge";
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 10 + lineHeight);

    // A rectangle narrower and lower than the text: nothing outside it changes.
    target.fill(0, 0, 0, 0x11);
    Box narrow{20, 5, 40, 12};
    EXPECT_GT(drawText(target.dc, "Clipped text", -1, &narrow, kDrawTextLeft), 0);
    box = target.changed(0, 0, 0);
    ASSERT_LT(box.left, box.right) << "some of the text lies inside the rectangle";
    EXPECT_GE(box.left, 20);
    EXPECT_GE(box.top, 5);
    EXPECT_LE(box.right, 40);
    EXPECT_LE(box.bottom, 12);
}

TEST(SdlText, TextBeyondTheBitmapIsClipped)
{
    TextTarget target(30, 10, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(1, 2, 3, 4);
    EXPECT_TRUE(textOut(target.dc, -7, -5, "Edge", 4));
    EXPECT_TRUE(textOut(target.dc, 25, 6, "Edge", 4));
    EXPECT_TRUE(textOut(target.dc, INT32_MIN, INT32_MAX, "Far", 3));
    Box far{INT32_MAX - 5, 0, INT32_MAX, 10};
    EXPECT_GT(drawText(target.dc, "Far", 3, &far, kDrawTextRight), 0);
    for (int32_t y = 0; y < target.height; ++y) {
        for (int32_t x = 0; x < target.width; ++x)
            EXPECT_EQ(target.at(x, y)[3], 4);
    }
    EXPECT_FALSE(textOut(nullptr, 0, 0, "x", 1));
    EXPECT_EQ(drawText(target.dc, "x", 1, nullptr, kDrawTextLeft), 0);
}

std::vector<uint8_t> pixelsOf(const TextTarget& target)
{
    return std::vector<uint8_t>(target.bits, target.bits + size_t(target.pitch) * size_t(target.height));
}

// Strings are rendered from the font once and kept: what comes back must be
// the string asked for, in the context's colour of the moment.
TEST(SdlText, AStringDrawnAgainMatchesItsFirstDrawingWhateverCameBetween)
{
    TextTarget target(120, 30, 32);
    ASSERT_NE(target.bitmap, nullptr);
    setBkMode(target.dc, kBkTransparent);
    const auto drawn = [&target](const std::string& text, uint32_t color) {
        target.fill(40, 50, 60, 0);
        setTextColor(target.dc, color);
        Box rect{0, 0, 120, 30};
        EXPECT_GT(drawText(target.dc, text.c_str(), -1, &rect, kDrawTextRight), 0) << text;
        return pixelsOf(target);
    };
    const std::vector<uint8_t> first = drawn("12", 0xFFFFFF);
    EXPECT_NE(drawn("7", 0xFFFFFF), first);
    EXPECT_NE(drawn("21", 0xFFFFFF), first);
    // More strings than are kept at once, then the first one again.
    for (int i = 0; i < 300; ++i)
        drawn(std::to_string(i * 7), 0xFFFFFF);
    EXPECT_EQ(drawn("12", 0xFFFFFF), first);
    const std::vector<uint8_t> red = drawn("12", 0x0000FF);
    EXPECT_NE(red, first);
    EXPECT_TRUE(target.changed(40, 50, 60).left < target.width);
    bool redSeen = false;
    for (int32_t y = 0; y < target.height; ++y)
        for (int32_t x = 0; x < target.width; ++x)
            redSeen = redSeen || target.same(x, y, 0, 0, 255);
    EXPECT_TRUE(redSeen) << "the kept string took the new colour";
    EXPECT_EQ(drawn("12", 0xFFFFFF), first);
}

// Run only as a child of the test below, with its cache folder elsewhere.
TEST(SdlFontChoiceChild, DISABLED_DrawsText)
{
    TextTarget target(100, 30, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(0, 0, 0, 0);
    setBkMode(target.dc, kBkTransparent);
    setTextColor(target.dc, 0xFFFFFF);
    Box rect{0, 0, 100, 30};
    ASSERT_GT(drawText(target.dc, "Tile", -1, &rect, kDrawTextLeft), 0);
    EXPECT_LT(target.changed(0, 0, 0).left, target.width) << "no glyph pixels";
}

// Draws text in a child process whose XDG_CACHE_HOME is cacheHome.
bool childDrawsText(const std::string& cacheHome)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        execl("/proc/self/exe", "sdl_backend_test", "--gtest_filter=SdlFontChoiceChild.DISABLED_DrawsText",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string fontconfigChoice()
{
    std::string path;
    if (std::FILE* pipe = popen("fc-match -f '%{file}' sans-serif", "r")) {
        char buffer[4096];
        while (const size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
            path.append(buffer, got);
        pclose(pipe);
    }
    return path;
}

// The kept file: the stamp of what the choice depends on, then the path.
std::pair<std::string, std::string> keptChoice(const std::string& file)
{
    std::ifstream in(file);
    std::string stamp;
    std::string path;
    std::getline(in, stamp);
    std::getline(in, path);
    return {stamp, path};
}

void keep(const std::string& file, const std::string& stamp, const std::string& path)
{
    std::ofstream(file, std::ios::trunc) << stamp << '\n' << path << '\n';
}

TEST(SdlFontChoice, FontconfigsAnswerIsKeptAndAStaleOneReplaced)
{
    const std::string choice = fontconfigChoice();
    ASSERT_FALSE(choice.empty()) << "fc-match names no sans-serif font";
    char folder[] = "/tmp/jov-font-cache.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/brisoka-level-ed/font";

    ASSERT_TRUE(childDrawsText(folder));
    const auto [stamp, path] = keptChoice(file);
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(path, choice);

    // Another real font of the same folder, kept under another stamp.
    std::string otherFont;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(choice).parent_path()))
        if (entry.path().extension() == ".ttf" && entry.path() != choice)
            otherFont = entry.path();
    const std::string notAFont = std::string(folder) + "/notafont.ttf";
    std::ofstream(notAFont) << "no font here\n";
    const std::pair<std::string, std::string> stale[] = {
        {stamp, "/nonexistent/font.ttf"},  // a font that went away
        {stamp, notAFont},                 // a file that is no font
        {stamp, "relative/font.ttf"},
        {"0 changed", otherFont},          // fontconfig's configuration changed since
    };
    for (const auto& [keptStamp, keptPath] : stale) {
        if (keptPath.empty())
            continue;
        keep(file, keptStamp, keptPath);
        EXPECT_TRUE(childDrawsText(folder)) << keptPath;
        EXPECT_EQ(keptChoice(file), std::make_pair(stamp, choice)) << keptPath;
    }
    // A kept answer that stands is what the next start uses.
    if (!otherFont.empty()) {
        keep(file, stamp, otherFont);
        EXPECT_TRUE(childDrawsText(folder));
        EXPECT_EQ(keptChoice(file).second, otherFont);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace

