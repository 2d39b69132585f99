// Window creation, message routing, back buffer and present, on the headless
// window system; and that window system itself.
#include "jovinput.h"
#include "jovwindow.h"
#include "platform/headless/testing/headless_testing.h"

#include "testsupport.h"
#include "testwindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEditorStyle =
    plat::kStyleClipSiblings | plat::kStyleClipChildren | plat::kStyleCaption | plat::kStyleSysMenu;
// The frame model test further down expects a border of 4 and a caption of 24, so the frame adds 8
// to the width and 24 + 8 = 32 to the height: a 64 by 48 client area needs an outer window of 72
// by 80.
constexpr int kFrameWidth = 2 * headless::kFrameBorder;
constexpr int kFrameHeight = headless::kFrameCaption + 2 * headless::kFrameBorder;

WindowDesc makeDesc(int32_t width = 64, int32_t height = 48, int32_t x = 10, int32_t y = 20)
{
    return windowDesc("Test window", kEditorStyle, plat::kExStyleAppWindow, width, height, x, y);
}

// Needs a gWindow that has not tried to create its window yet, since a second attempt on the same
// object fails. The description is a temporary or the caller's, and is passed by address for the
// length of the call.
bool createGlobalWindow(const WindowDesc& desc = makeDesc())
{
    return gWindow->create(plat::getModuleInstance(), &desc);
}

// Removes and dispatches messages as the main loop does, until none is
// waiting; true when the quit message came (its exit value in *exitCode).
bool pumpMessages(int* exitCode = nullptr)
{
    plat::Message msg;
    // peekMessage() returns false on an empty queue instead of waiting, so the loop ends once
    // everything posted so far, and whatever handling it has queued, is used up.
    while (plat::peekMessage(msg)) {
        // The quit message ends the loop before translation and dispatch, so no window procedure
        // sees it. *exitCode is written in this case alone and otherwise keeps the caller's value.
        if (msg.msg == plat::kMsgQuit) {
            if (exitCode)
                *exitCode = int(msg.wParam);
            return true;
        }
        plat::translateMessage(msg);
        plat::dispatchMessage(msg);
    }
    return false;
}

}  // namespace

// --- Creation

TEST(WindowCreate, OpensTheExactClientSizeShownAndReady)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(hwnd, headless::lastWindow());
    EXPECT_TRUE(headless::isVisible(hwnd));
    EXPECT_EQ(headless::windowTitle(hwnd), "Test window");
    EXPECT_EQ(headless::windowStyle(hwnd), kEditorStyle);
    EXPECT_EQ(headless::windowExStyle(hwnd), plat::kExStyleAppWindow);

    EXPECT_EQ(gWindow->getClientWidth(), 64);
    EXPECT_EQ(gWindow->getClientHeight(), 48);
    plat::Box outer{};
    // The description's position is that of the outer frame, while its size is that of the client
    // area. The outer size is therefore larger by the frame.
    ASSERT_TRUE(plat::getWindowRect(hwnd, outer));
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 20);
    EXPECT_EQ(outer.right - outer.left, 64 + kFrameWidth);
    EXPECT_EQ(outer.bottom - outer.top, 48 + kFrameHeight);

    ASSERT_NE(gWindow->getBackBuffer(), nullptr);
    EXPECT_EQ(gWindow->getBackBuffer()->getWidth(), 64);
    EXPECT_EQ(gWindow->getBackBuffer()->getHeight(), 48);
    EXPECT_EQ(gWindow->getBackBuffer()->getChannels(), 4);
    EXPECT_EQ(gWindow->getBackBufferDC(), gWindow->getBackBuffer()->getDC());

    // This is 1 / 60 rounded to float: a new window aims at 60 frames a second without a call to
    // setFPS() by the test.
    EXPECT_EQ(gWindow->getTargetFrameTime(), 0.016666668f);
    ASSERT_NE(gWindow->getTimer(), nullptr);
    EXPECT_EQ(gWindow->getTimer()->getTotal(), 0.0f);
    EXPECT_TRUE(gWindow->isActive());
    EXPECT_FALSE(gWindow->isFullscreen());
    EXPECT_EQ(gWindow->getElapsed(), 0.0f);
    EXPECT_EQ(gWindow->getFPS(), 0);
    // The native window carries the address of its Window object. The shared window procedure uses
    // it to reach the object's own message handler.
    EXPECT_EQ(plat::getUserData(hwnd), reinterpret_cast<intptr_t>(gWindow));
    EXPECT_EQ(headless::debugText(), "");
}

TEST(WindowCreate, SecondCreateFailsAndLeavesTheWindowAlone)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    // The message log is copied before the second attempt, so the comparison afterwards shows
    // whether that attempt sent the window anything.
    const std::vector<uint32_t> messages = headless::receivedMessages(hwnd);
    Image* backBuffer = gWindow->getBackBuffer();

    // Size and position differ from the first description, so values taken over from it would show
    // in the checks below.
    const WindowDesc other = makeDesc(32, 16, 0, 0);
    EXPECT_FALSE(gWindow->create(plat::getModuleInstance(), &other));
    EXPECT_EQ(gWindow->getHwnd(), hwnd);
    EXPECT_EQ(headless::lastWindow(), hwnd);
    EXPECT_EQ(headless::receivedMessages(hwnd), messages);
    EXPECT_EQ(gWindow->getClientWidth(), 64);
    EXPECT_EQ(gWindow->getClientHeight(), 48);
    EXPECT_EQ(gWindow->getBackBuffer(), backBuffer);
    EXPECT_EQ(headless::debugText(), "");
}

TEST(WindowCreate, SetTitleShowsItsUtf8Text)
{
    headless::reset();
    // This object has no native window, so there is nothing to carry a title and the call reports
    // failure.
    Window unmade;
    EXPECT_FALSE(unmade.setTitle("No window")) << "before create";
    ASSERT_TRUE(createGlobalWindow());
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    // In the damaged title FF starts nothing and C3 lacks its second byte, so each becomes one
    // U+FFFD. A null title is shown as an empty one and still counts as success.
    struct Case {
        const char* set;
        const char* shown;
    } cases[] = {
        {"Brisoka Level Ed - v.1 (BETA) - my level é.bkm *", "Brisoka Level Ed - v.1 (BETA) - my level é.bkm *"},
        {"Уровень Ω … 😀", "Уровень Ω … 😀"},
        {"bad \xFF\xC3", "bad ��"},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(gWindow->setTitle(c.set)) << c.shown;
        EXPECT_EQ(headless::windowTitle(hwnd), c.shown);
    }
    gWindow->setTitle("Last");
    // gWindow still holds the handle after this. setTitle() then fails through the window system's
    // invalid handle error, and the recorded title remains the one set last.
    plat::destroyWindow(hwnd);
    EXPECT_FALSE(gWindow->setTitle("Gone"));
    EXPECT_EQ(plat::getLastError(), plat::kErrorInvalidHandle);
    EXPECT_EQ(headless::windowTitle(hwnd), "Last");
}

TEST(WindowCreate, NullInstanceChangesNothing)
{
    headless::reset();
    const WindowDesc desc = makeDesc();
    // The null instance is turned down before any step that stores something, so handle, timer and
    // debug text are all as they were.
    EXPECT_FALSE(gWindow->create(nullptr, &desc));
    EXPECT_EQ(gWindow->getHwnd(), nullptr);
    EXPECT_EQ(headless::lastWindow(), nullptr);
    EXPECT_EQ(gWindow->getTimer(), nullptr);
    EXPECT_EQ(headless::debugText(), "");
    // The instance was not stored, so a real creation still goes ahead.
    EXPECT_TRUE(createGlobalWindow());
}

// The injector is a plain function pointer, so the lambdas given for it must not capture anything.
// windowMade tells whether the failure strikes after the native window exists.
struct CreationFailure {
    const char* name;
    void (*inject)();
    const char* text;
    bool windowMade;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter. Without
// it, the parameter would be shown as raw bytes.
void PrintTo(const CreationFailure& c, std::ostream* out)
{
    *out << c.name;
}

class WindowCreateFailure : public ::testing::TestWithParam<CreationFailure> {};

TEST_P(WindowCreateFailure, WritesItsTextAndReturnsFalse)
{
    headless::reset();
    // The fault is armed just before the creation that is to meet it.
    GetParam().inject();
    EXPECT_FALSE(createGlobalWindow());
    EXPECT_EQ(headless::debugText(), GetParam().text);

    plat::NativeWindow* made = headless::lastWindow();
    if (GetParam().windowMade) {
        // Left as created: neither destroyed nor shown.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(gWindow->getHwnd(), made);
        EXPECT_FALSE(headless::isVisible(made));
    } else {
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(gWindow->getHwnd(), nullptr);
    }
    // Each of these failures comes before the timer and the back buffer are made, so both pointers
    // must still be null.
    EXPECT_EQ(gWindow->getTimer(), nullptr);
    EXPECT_EQ(gWindow->getBackBuffer(), nullptr);

    // The instance stays stored: every later creation fails at once, silently.
    EXPECT_FALSE(createGlobalWindow());
    // The text is unchanged rather than doubled, which shows that the second attempt stopped
    // before any step that reports.
    EXPECT_EQ(headless::debugText(), GetParam().text);
    EXPECT_EQ(headless::lastWindow(), made);
}

// The client size cases miss 64 by 48 by a single pixel, one too short and one too wide, so the
// size must match exactly. The last argument turns each name into part of the test's name, for
// which GoogleTest accepts letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, WindowCreateFailure,
    ::testing::Values(CreationFailure{"RegisterClass", [] { headless::failNext(headless::Fault::RegisterClass); },
                                      "Couldn't register WNDCLASSEX", false},
                      CreationFailure{"CreateWindow", [] { headless::failNext(headless::Fault::CreateWindow); },
                                      "Couldn't create the window", false},
                      CreationFailure{"TrimmedBySystem",
                                      [] { headless::failNext(headless::Fault::ClientRectMismatch); },
                                      "Window's client Rect does not equal desired client size", true},
                      CreationFailure{"ShorterClient", [] { headless::overrideNextClientSize(64, 47); },
                                      "Window's client Rect does not equal desired client size", true},
                      CreationFailure{"WiderClient", [] { headless::overrideNextClientSize(65, 48); },
                                      "Window's client Rect does not equal desired client size", true},
                      CreationFailure{"GetWindowDC", [] { headless::failNext(headless::Fault::GetWindowDC); },
                                      "Couldn't get HDC", true}),
    [](const ::testing::TestParamInfo<CreationFailure>& info) { return std::string(info.param.name); });

TEST(WindowCreate, AnImpossibleSizeIsAMismatchNotAnOverflow)
{
    headless::reset();
    // The frame adds 8 to the width, and INT32_MAX + 8 does not fit in 32 signed bits. Creation
    // has to get past that sum and end in the ordinary size mismatch, with the window left hidden.
    ASSERT_FALSE(createGlobalWindow(makeDesc(INT32_MAX, INT32_MAX, INT32_MAX, 0)));
    EXPECT_EQ(headless::debugText(), "Window's client Rect does not equal desired client size");
    EXPECT_FALSE(headless::isVisible(gWindow->getHwnd()));
}

// These failures leave no debug text, so the fault to arm is all a case needs besides its name.
struct SilentFailure {
    const char* name;
    headless::Fault fault;
};

void PrintTo(const SilentFailure& c, std::ostream* out)
{
    *out << c.name;
}

class WindowCreateSilentFailure : public ::testing::TestWithParam<SilentFailure> {};

// A failed timer start or back buffer comes after the window was shown.
TEST_P(WindowCreateSilentFailure, ReturnsFalseWithoutText)
{
    headless::reset();
    headless::failNext(GetParam().fault);
    EXPECT_FALSE(createGlobalWindow());
    EXPECT_EQ(headless::debugText(), "");
    EXPECT_TRUE(headless::isVisible(gWindow->getHwnd()));
    // The timer object exists even when its start failed, and the target frame time is already
    // set. A caller has to go by the return value, not by the pointer.
    EXPECT_NE(gWindow->getTimer(), nullptr);
    EXPECT_EQ(gWindow->getTargetFrameTime(), 0.016666668f);
}

// Both faults strike single calls inside create(): reading the counter's frequency, and making the
// bitmap behind the back buffer.
INSTANTIATE_TEST_SUITE_P(Steps, WindowCreateSilentFailure,
                         ::testing::Values(SilentFailure{"TimerStart", headless::Fault::PerformanceFrequency},
                                           SilentFailure{"BackBuffer", headless::Fault::CreateDibSection}),
                         [](const ::testing::TestParamInfo<SilentFailure>& info) {
                             return std::string(info.param.name);
                         });

TEST(WindowCreate, FailedFirstRegistrationIsNeverRetried)
{
    headless::reset();
    headless::failNext(headless::Fault::RegisterClass);
    EXPECT_FALSE(createGlobalWindow());
    // A second object is used because gWindow has already stored its instance and would fail at
    // once, without reaching the registration step.
    Window second;
    const WindowDesc desc = makeDesc();
    // The counter says "registered", so creation goes on and finds no class.
    EXPECT_FALSE(second.create(plat::getModuleInstance(), &desc));
    // The two texts follow each other without a separator, as debug output is recorded exactly as
    // written. No fault is armed for the second one: the class is really missing.
    EXPECT_EQ(headless::debugText(), "Couldn't register WNDCLASSEX"
                                     "Couldn't create the window");
}

TEST(WindowCreate, OnlyTheFirstRegistrationRegisters)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    // A further call reports success without registering again, because the class is shared by all
    // Window objects.
    EXPECT_TRUE(gWindow->registerClass());
    // The probe uses the same class name, so the window system refusing it proves that the name
    // was taken.
    plat::WindowClass probe{0, staticWndProc, plat::getModuleInstance(), nullptr, "DefaultWindow"};
    EXPECT_FALSE(plat::registerClass(probe)) << "the class name is taken by the first registration";

    Window second;
    const WindowDesc desc = makeDesc(20, 10);
    ASSERT_TRUE(second.create(plat::getModuleInstance(), &desc));
    EXPECT_NE(second.getHwnd(), gWindow->getHwnd());
    // The native window holds the address of this local object, so it is destroyed while the
    // object still exists.
    plat::destroyWindow(second.getHwnd());
}

TEST(WindowCreate, NegativeCoordinatesAskForTheDefaultPositionEachOnItsOwn)
{
    headless::reset();
    // A negative coordinate is replaced by the default on its own axis alone: (-5, 30) keeps 30.
    // Zero is a real position and is not replaced.
    struct Case {
        int32_t x, y, left, top;
    } cases[] = {
        {-5, 30, headless::kDefaultX, 30},
        {40, -1, 40, headless::kDefaultY},
        {-1, -1, headless::kDefaultX, headless::kDefaultY},
        {0, 0, 0, 0},
        {500, 300, 500, 300},
    };
    for (const Case& c : cases) {
        Window window;
        const WindowDesc desc = makeDesc(40, 30, c.x, c.y);
        ASSERT_TRUE(window.create(plat::getModuleInstance(), &desc)) << c.x << "," << c.y;
        plat::Box outer{};
        ASSERT_TRUE(plat::getWindowRect(window.getHwnd(), outer));
        EXPECT_EQ(outer.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(outer.top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(window.getClientWidth(), 40);
        EXPECT_EQ(window.getClientHeight(), 30);
        // Destroyed inside the loop because the Window object it points to ends with this pass.
        plat::destroyWindow(window.getHwnd());
    }
}

// --- Message routing

TEST(WindowMessages, CreationMessagesBindTheWindowToItsObject)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    const std::vector<uint32_t> messages = headless::receivedMessages(gWindow->getHwnd());
    // The fatal size check comes first so that the two index accesses below stay within the list.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], plat::kMsgNcCreate);
    EXPECT_EQ(messages[1], plat::kMsgCreate);
}

TEST(WindowMessages, BeforeCreateDefaultProcessingAndCreateBindsWithoutIt)
{
    headless::reset();
    // The class is registered by hand with the shared procedure, so the test can watch the time
    // before a Window object is bound, which Window::create() passes through at once.
    plat::WindowClass cls{0, staticWndProc, plat::getModuleInstance(), nullptr, "Probe"};
    ASSERT_TRUE(plat::registerClass(cls));
    // kMsgNcCreate goes to default processing, which lets creation go on;
    // kMsgCreate with a null parameter binds nothing.
    plat::NativeWindow* probe =
        plat::createWindow(0, "Probe", "probe", kEditorStyle, 0, 0, 50, 50, plat::getModuleInstance(), nullptr);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(plat::getUserData(probe), 0);

    // Unbound: Escape and kMsgDestroy get default processing, which does nothing.
    EXPECT_EQ(staticWndProc(probe, plat::kMsgKeyDown, plat::kVkEscape, 0), 0);
    EXPECT_EQ(headless::lastWindow(), probe);
    EXPECT_EQ(staticWndProc(probe, plat::kMsgDestroy, 0, 0), 0);
    EXPECT_FALSE(headless::quitPosted());

    Window object;
    // Sending kMsgCreate by hand with the object's address is what binds it. The object never ran
    // create(), so its own handle is not needed for what follows.
    plat::CreateInfo info{&object};
    EXPECT_EQ(staticWndProc(probe, plat::kMsgCreate, 0, reinterpret_cast<plat::LParam>(&info)), 0);
    EXPECT_EQ(plat::getUserData(probe), reinterpret_cast<intptr_t>(&object));

    // Bound: the object's msgProc closes the window and posts the quit message.
    EXPECT_EQ(staticWndProc(probe, plat::kMsgKeyDown, plat::kVkEscape, 0), 0);
    EXPECT_EQ(headless::lastWindow(), nullptr);
    EXPECT_TRUE(headless::quitPosted());
}

TEST(WindowMessages, ActivationTracksActiveAndNotMinimised)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    // The window counts as active when the state is not kInactive and the minimised word is 0. A
    // state of 7 passes, so any other non-zero state is taken as active, and 0x8000 shows that the
    // word's top bit counts too.
    struct Case {
        uint16_t state;
        uint16_t minimised;
        bool active;
    } cases[] = {
        {plat::kInactive, 0, false},    {plat::kActive, 0, true},
        {plat::kClickActive, 0, true},  {plat::kActive, 1, false},
        {plat::kClickActive, 1, false}, {plat::kInactive, 1, false},
        {plat::kActive, 0x8000, false}, {7, 0, true},
    };
    for (const Case& c : cases) {
        // The state is in the low word and the minimised flag in the high word, so 0x8000 and 1
        // give 0x80000001. The cast comes before the shift because a uint16_t is promoted to int,
        // where 0x8000 << 16 would not fit.
        const plat::WParam wParam = plat::WParam(c.minimised) << 16 | c.state;
        EXPECT_EQ(plat::sendMessage(hwnd, plat::kMsgActivate, wParam, 0), 0);
        EXPECT_EQ(gWindow->isActive(), c.active) << c.state << "/" << c.minimised;
    }

    // Through the queue, as the window system reports a minimised activation.
    headless::postActivate(hwnd, true, false);
    pumpMessages();
    EXPECT_TRUE(gWindow->isActive());
    headless::postActivate(hwnd, true, true);
    pumpMessages();
    EXPECT_FALSE(gWindow->isActive());
}

TEST(WindowMessages, EscapeClosesDestroysAndPostsQuit)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    headless::postKeyDown(hwnd, plat::kVkEscape);
    // Starts at -1 so that the 0 checked below must have come from the quit message.
    int exitCode = -1;
    EXPECT_TRUE(pumpMessages(&exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(headless::quitPosted());
    EXPECT_EQ(headless::quitCode(), 0);
    EXPECT_EQ(headless::lastWindow(), nullptr);

    // The log of received messages can still be read by the old handle after the window is gone.
    const std::vector<uint32_t> messages = headless::receivedMessages(hwnd);
    ASSERT_GE(messages.size(), 3u);
    // Just the end of the log is compared, since the messages of creation and showing come before
    // it. Closing happens while the key is handled, which fixes the order.
    const std::vector<uint32_t> tail(messages.end() - 3, messages.end());
    EXPECT_EQ(tail, (std::vector<uint32_t>{plat::kMsgKeyDown, plat::kMsgClose, plat::kMsgDestroy}));
}

TEST(WindowMessages, TheCloseBoxEndsTheLoopToo)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    headless::postClose(gWindow->getHwnd());
    EXPECT_TRUE(pumpMessages());
    EXPECT_EQ(headless::lastWindow(), nullptr);
}

TEST(WindowMessages, OtherKeysOnlyReturnZero)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow());
    plat::NativeWindow* hwnd = gWindow->getHwnd();
    // 0x1A and 0x1C lie on either side of 0x1B, the code of Escape on Windows, and 0x11B has the
    // same low byte. A comparison cut to 8 bits would close the window for that last one.
    for (int key : {int('A'), int('Q'), plat::kVkSpace, plat::kVkLeft, 0x0D, 0x1A, 0x1C, 0x11B}) {
        EXPECT_EQ(plat::sendMessage(hwnd, plat::kMsgKeyDown, plat::WParam(key), 0), 0) << key;
        // The same key is also sent through the queue, where it passes translation and may add a
        // character message. That must not end the loop either.
        headless::postKeyDown(hwnd, key);
        EXPECT_FALSE(pumpMessages()) << key;
        EXPECT_EQ(headless::lastWindow(), hwnd) << key;
    }
    EXPECT_FALSE(headless::quitPosted());
}

// --- Back buffer and present

TEST(WindowPresent, CopiesExactlyTheClientSizeTheRightWayUp)
{
    headless::reset();
    // Width and height are odd and differ, so swapped axes or a size rounded to an even number
    // would show.
    ASSERT_TRUE(createGlobalWindow(makeDesc(7, 5)));
    Image* back = gWindow->getBackBuffer();
    // Picture row r is line height-1-r: write each pixel's own position.
    for (int32_t row = 0; row < 5; ++row) {
        uint8_t* line = back->getLinePtr(5 - 1 - row);
        for (int32_t x = 0; x < 7; ++x) {
            line[4 * x + 0] = uint8_t(x);
            line[4 * x + 1] = uint8_t(row);
            line[4 * x + 2] = 0x80;
            line[4 * x + 3] = 0x40;
        }
    }
    EXPECT_EQ(headless::presentCount(), 0);
    gWindow->present();
    EXPECT_EQ(headless::presentCount(), 1);

    // The copy must start at 0, 0 on both sides and cover the client size, not the larger outer
    // size of the window.
    const headless::BlitRecord block = headless::lastPresentBlock();
    EXPECT_EQ(block.sx, 0);
    EXPECT_EQ(block.sy, 0);
    EXPECT_EQ(block.dx, 0);
    EXPECT_EQ(block.dy, 0);
    EXPECT_EQ(block.width, 7);
    EXPECT_EQ(block.height, 5);

    const headless::Frame& frame = headless::lastFrame();
    ASSERT_EQ(frame.width, 7);
    ASSERT_EQ(frame.height, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(frame.at(x, y), 0x40800000u | uint32_t(y) << 8 | uint32_t(x)) << x << "," << y;
}

TEST(WindowPresent, ANewBackBufferPresentsAsZeros)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow(makeDesc(3, 2)));
    gWindow->present();
    const headless::Frame& frame = headless::lastFrame();
    // 3 by 2 pixels make 6. The check is fatal because an empty frame would pass the loop below
    // without testing anything.
    ASSERT_EQ(frame.pixels.size(), 6u);
    for (uint32_t pixel : frame.pixels)
        EXPECT_EQ(pixel, 0u);
}

// The frame is the surface as the latest present left it, whatever comes
// after: a change to the back buffer, the window's end, or a reset.
TEST(WindowPresent, TheLastFrameIsThePresentedOneUntilReset)
{
    headless::reset();
    ASSERT_TRUE(createGlobalWindow(makeDesc(3, 2)));
    Image* back = gWindow->getBackBuffer();
    back->getLinePtr(0)[0] = 0x11;  // bottom-left pixel's blue
    gWindow->present();
    back->getLinePtr(0)[0] = 0x22;
    EXPECT_EQ(headless::lastFrame().at(0, 1), 0x11u) << "drawn after the present";
    gWindow->present();
    back->getLinePtr(0)[0] = 0x33;

    plat::NativeWindow* hwnd = gWindow->getHwnd();
    headless::postKeyDown(hwnd, plat::kVkEscape);
    EXPECT_TRUE(pumpMessages());
    ASSERT_EQ(headless::lastWindow(), nullptr);
    const headless::Frame& frame = headless::lastFrame();
    ASSERT_EQ(frame.width, 3);
    ASSERT_EQ(frame.height, 2);
    EXPECT_EQ(frame.at(0, 1), 0x22u) << "after the window ended";
    // The top left pixel was never drawn, so it shows that the single byte did not spread to the
    // other row.
    EXPECT_EQ(frame.at(0, 0), 0u);

    headless::reset();
    EXPECT_EQ(headless::lastFrame().width, 0);
    EXPECT_TRUE(headless::lastFrame().pixels.empty());
}

TEST(WindowDeathTest, AssertionsQuoteTheirExpressions)
{
    headless::reset();
    Window window;
    // Each statement runs in a child process of its own, so one abort does not affect the next. A
    // rate of 0 has no reciprocal, and the object was never created, so it has neither back buffer
    // nor handle.
    EXPECT_DEATH(window.setFPS(0), assertionPattern("desiredFPS > 0", "jovwindow.cpp"));
    EXPECT_DEATH(window.present(), assertionPattern("mBackBuff", "jovwindow.cpp"));
    EXPECT_DEATH(window.createBackBuffer(), assertionPattern("mHwnd != NULL", "jovwindow.cpp"));
}

TEST(WindowDeathTest, BackBufferNeedsTheWindowsContext)
{
    headless::reset();
    // This fault strikes after the native window is made, which leaves a handle without a device
    // context. createBackBuffer() thus gets past its check of the handle and stops at the one of
    // the context.
    headless::failNext(headless::Fault::GetWindowDC);
    ASSERT_FALSE(createGlobalWindow());
    ASSERT_NE(gWindow->getHwnd(), nullptr);
    EXPECT_DEATH(gWindow->createBackBuffer(), assertionPattern("mHDC != NULL", "jovwindow.cpp"));
}

TEST(WindowFps, SetFpsStoresTheFloatReciprocal)
{
    headless::reset();
    Window window;
    EXPECT_EQ(window.getTargetFrameTime(), 0.0f);
    // 4000000000 does not fit in a signed 32-bit integer, so the rate must stay unsigned all the
    // way; as a negative number it would give a negative frame time.
    struct Case {
        unsigned fps;
        float target;
    } cases[] = {{60, 0.016666668f}, {1, 1.0f}, {4, 0.25f}, {30, float(1.0 / 30)}, {4000000000u, float(1.0 / 4e9)}};
    for (const Case& c : cases) {
        window.setFPS(c.fps);
        EXPECT_EQ(window.getTargetFrameTime(), c.target) << c.fps;
    }
}

// --- The headless window system itself

namespace {

// Answers 0x0400 with twice its wParam, so a caller can tell that this procedure ran and that its
// result came back. Everything else gets default processing.
plat::LResult recordingProc(plat::NativeWindow* window, uint32_t msg, plat::WParam wParam, plat::LParam lParam)
{
    if (msg == 0x0400)
        return plat::LResult(wParam * 2);
    return plat::defWindowProc(window, msg, wParam, lParam);
}

plat::NativeWindow* makeProbeWindow(uint32_t style = kEditorStyle, int32_t x = 0, int32_t y = 0)
{
    // The result is ignored because a second call in the same test is refused: the class is then
    // already there, and creation works all the same.
    plat::registerClass(plat::WindowClass{0, recordingProc, nullptr, nullptr, "Recorder"});  // once per reset
    return plat::createWindow(0, "Recorder", "rec", style, x, y, 100, 80, nullptr, nullptr);
}

}  // namespace

TEST(HeadlessWindows, FrameModelOfAdjustWindowRect)
{
    headless::reset();
    struct Case {
        uint32_t style;
        plat::Box expected;
    } cases[] = {
        {kEditorStyle, {10 - 4, 20 - 28, 110 + 4, 70 + 4}},
        {plat::kStyleCaption, {10 - 4, 20 - 28, 110 + 4, 70 + 4}},
        {plat::kStylePopup, {10, 20, 110, 70}},
        {0, {10, 20, 110, 70}},
    };
    for (const Case& c : cases) {
        plat::Box rect{10, 20, 110, 70};
        ASSERT_TRUE(plat::adjustWindowRect(rect, c.style, false, 0));
        EXPECT_EQ(rect.left, c.expected.left) << c.style;
        EXPECT_EQ(rect.top, c.expected.top) << c.style;
        EXPECT_EQ(rect.right, c.expected.right) << c.style;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.style;
    }
    // On failure the rectangle must keep its values.
    headless::failNext(headless::Fault::AdjustWindowRect);
    plat::Box rect{0, 0, 5, 5};
    EXPECT_FALSE(plat::adjustWindowRect(rect, kEditorStyle, false, 0));
    EXPECT_EQ(rect.right, 5);
}

TEST(HeadlessWindows, ClassesAndCreation)
{
    headless::reset();
    EXPECT_NE(plat::getModuleInstance(), nullptr);
    EXPECT_NE(plat::loadArrowCursor(), nullptr);
    // No class of this name is registered, so creation fails with null.
    EXPECT_EQ(plat::createWindow(0, "Nobody", "x", 0, 0, 0, 10, 10, nullptr, nullptr), nullptr);
    const plat::WindowClass cls{0, recordingProc, nullptr, nullptr, "Once"};
    EXPECT_TRUE(plat::registerClass(cls));
    EXPECT_FALSE(plat::registerClass(cls));
    // The fault is used up by the next call, so the creation after it succeeds with the same
    // arguments.
    headless::failNext(headless::Fault::CreateWindow);
    EXPECT_EQ(plat::createWindow(0, "Once", "x", 0, 0, 0, 10, 10, nullptr, nullptr), nullptr);
    plat::NativeWindow* window = plat::createWindow(0, "Once", "x", 0, 0, 0, 10, 10, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(headless::isVisible(window)) << "hidden until shown";
    // The result is the earlier visibility, not success: false for the first call, true for the
    // second.
    EXPECT_FALSE(plat::showWindow(window, plat::kShowNormal));
    EXPECT_TRUE(plat::showWindow(window, plat::kShow));
    EXPECT_TRUE(headless::isVisible(window));

    headless::reset();
    EXPECT_TRUE(plat::registerClass(cls)) << "reset forgets the classes";
}

TEST(HeadlessWindows, DestroyedHandlesStayHarmless)
{
    headless::reset();
    plat::NativeWindow* window = makeProbeWindow();
    ASSERT_NE(window, nullptr);
    plat::DeviceContext* dc = plat::getWindowDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(plat::deleteDC(dc)) << "a window's context belongs to the window";
    headless::postClose(window);
    // Posted behind the close message, so it is still waiting when the window is destroyed.
    headless::postKeyDown(window, 'A');
    plat::Message msg;
    ASSERT_TRUE(plat::peekMessage(msg));
    EXPECT_EQ(msg.msg, plat::kMsgClose);
    plat::dispatchMessage(msg);  // default processing destroys the window
    EXPECT_FALSE(plat::peekMessage(msg)) << "the destroyed window's messages went with it";

    plat::Box rect{};
    EXPECT_FALSE(plat::getClientRect(window, rect));
    EXPECT_EQ(plat::getWindowDC(window), nullptr);
    EXPECT_FALSE(plat::destroyWindow(window));
    // A living window of this class would answer 2 * 4 = 8; the destroyed one no longer reaches
    // its procedure, and the result is 0.
    EXPECT_EQ(plat::sendMessage(window, 0x0400, 4, 0), 0);
    plat::Point point{1, 2};
    EXPECT_FALSE(plat::screenToClient(window, point));
    // A block transfer into the old context reaches nothing.
    Image image;
    ASSERT_TRUE(image.create(2, 2, 4));
    // The transfer reports success, yet it does not count as a present, because the old context no
    // longer leads to a window.
    EXPECT_TRUE(plat::blitDC(dc, 0, 0, 2, 2, image.getDC(), 0, 0));
    EXPECT_EQ(headless::presentCount(), 0);
    EXPECT_EQ(headless::receivedMessages(window).back(), plat::kMsgDestroy);
}

TEST(HeadlessWindows, QueueOrderSendAndTranslate)
{
    headless::reset();
    plat::NativeWindow* window = makeProbeWindow();
    ASSERT_NE(window, nullptr);
    plat::Message msg;
    EXPECT_FALSE(plat::peekMessage(msg)) << "an empty queue does not block";
    // Sending calls the procedure directly and hands back its result, 2 * 21 = 42, without going
    // through the queue.
    EXPECT_EQ(plat::sendMessage(window, 0x0400, 21, 0), 42);

    // Posted first but delivered last: the quit message waits until the queue is empty.
    plat::postQuitMessage(3);
    headless::postKeyDown(window, 'B');
    ASSERT_TRUE(plat::peekMessage(msg));
    EXPECT_EQ(msg.msg, plat::kMsgKeyDown) << "posted messages come before the quit message";
    // Translation queues the character as a new message, which still comes before the waiting quit
    // message. Shift is up, so 'B' becomes 'b'.
    plat::translateMessage(msg);
    ASSERT_TRUE(plat::peekMessage(msg));
    EXPECT_EQ(msg.msg, plat::kMsgChar);
    EXPECT_EQ(msg.wParam, plat::WParam('b'));
    ASSERT_TRUE(plat::peekMessage(msg));
    EXPECT_EQ(msg.msg, plat::kMsgQuit);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(plat::peekMessage(msg)) << "the quit message comes once";

    struct Case {
        int key;
        bool shift;
        plat::WParam typed;  // 0: no character
    } cases[] = {
        {'B', true, 'B'},          {'7', false, '7'},           {plat::kVkSpace, false, ' '},
        {plat::kVkLeft, false, 0}, {plat::kVkEscape, false, 0},
    };
    for (const Case& c : cases) {
        headless::setKeyDown(plat::kVkShift, c.shift);
        // The message is built by hand, so only a character made by the translation can be waiting
        // in the queue afterwards. Shift is read from the key state set just above.
        plat::translateMessage(plat::Message{window, plat::kMsgKeyDown, plat::WParam(c.key), 0});
        const bool queued = plat::peekMessage(msg);
        EXPECT_EQ(queued, c.typed != 0) << c.key;
        if (queued) {
            EXPECT_EQ(msg.msg, plat::kMsgChar);
            EXPECT_EQ(msg.wParam, c.typed) << c.key;
        }
    }
}

TEST(HeadlessWindows, DebugOutputIsRecordedAsWritten)
{
    headless::reset();
    plat::debugOutput("one");
    plat::debugOutput("two\n");
    // The line break is there because the second text holds one; nothing is added between or after
    // the texts.
    EXPECT_EQ(headless::debugText(), "onetwo\n");
    headless::reset();
    EXPECT_EQ(headless::debugText(), "");
}

TEST(HeadlessWindows, ClientAreaSitsInsideTheFrame)
{
    headless::reset();
    plat::NativeWindow* framed = makeProbeWindow(kEditorStyle, 200, 100);
    plat::NativeWindow* popup = makeProbeWindow(plat::kStylePopup, 200, 100);
    ASSERT_NE(framed, nullptr);
    ASSERT_NE(popup, nullptr);
    plat::Box rect{};
    ASSERT_TRUE(plat::getClientRect(framed, rect));
    // The size given at creation is the outer one, so the framed client area is 100 - 8 = 92 by 80
    // - 32 = 48, while the popup keeps the full 100 by 80.
    EXPECT_EQ(rect.right, 100 - kFrameWidth);
    EXPECT_EQ(rect.bottom, 80 - kFrameHeight);
    ASSERT_TRUE(plat::getClientRect(popup, rect));
    EXPECT_EQ(rect.right, 100);
    EXPECT_EQ(rect.bottom, 80);

    // This is the outer corner of both windows. Seen from the framed client area it lies at (-4,
    // -28); for the popup both corners coincide.
    plat::Point point{200, 100};
    ASSERT_TRUE(plat::screenToClient(framed, point));
    EXPECT_EQ(point.x, -headless::kFrameBorder);
    EXPECT_EQ(point.y, -headless::kFrameBorder - headless::kFrameCaption);
    // The conversion overwrote the point, so it is set again for the second window.
    point = plat::Point{200, 100};
    ASSERT_TRUE(plat::screenToClient(popup, point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
}

TEST(HeadlessWindows, ATapBetweenTwoPollsIsSeenOnce)
{
    headless::reset();
    // The key is already up again at the first poll. The press is remembered until it has been
    // reported once, so short taps are not lost between frames.
    headless::setKeyDown('K', true);
    headless::setKeyDown('K', false);
    EXPECT_NE(plat::getAsyncKeyState('K') & 0x8000, 0);
    EXPECT_EQ(plat::getAsyncKeyState('K') & 0x8000, 0);
    headless::setKeyDown('K', true);
    EXPECT_NE(plat::getAsyncKeyState('K') & 0x8000, 0);
    EXPECT_NE(plat::getAsyncKeyState('K') & 0x8000, 0) << "held keys stay down";
    headless::releaseAllKeys();
    EXPECT_EQ(plat::getAsyncKeyState('K') & 0x8000, 0);
    // Codes outside 0 to 255 read as not pressed.
    EXPECT_EQ(plat::getAsyncKeyState(-1), 0);
    EXPECT_EQ(plat::getAsyncKeyState(256), 0);
}

TEST(HeadlessWindows, ClockAndDisplayFaults)
{
    headless::reset();
    int64_t value = -1;
    ASSERT_TRUE(plat::queryPerformanceFrequency(value));
    EXPECT_EQ(value, headless::kCounterFrequency);
    headless::failNext(headless::Fault::PerformanceFrequency);
    EXPECT_FALSE(plat::queryPerformanceFrequency(value));
    headless::advanceClock(0.5);
    // A negative step is ignored, not added: the counter stays at half a second's counts.
    headless::advanceClock(-2.0);
    ASSERT_TRUE(plat::queryPerformanceCounter(value));
    EXPECT_EQ(value, headless::kCounterFrequency / 2) << "the counter never goes back";

    plat::DisplayMode mode{};
    ASSERT_TRUE(plat::getCurrentDisplayMode(mode));
    EXPECT_EQ(mode.width, 1920u);
    EXPECT_EQ(mode.height, 1080u);
    headless::setDisplaySize(800, 600);
    ASSERT_TRUE(plat::getCurrentDisplayMode(mode));
    EXPECT_EQ(mode.width, 800u);
    // The fault overrides a query that worked just before, and like the others it is armed for the
    // next call.
    headless::failNext(headless::Fault::DisplayMode);
    EXPECT_FALSE(plat::getCurrentDisplayMode(mode));
}
