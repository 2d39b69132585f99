// What every backend of the platform layer guarantees, as platform.h says
// it: results and failure values, last-error values, the order of messages
// at creation, the user slot, presents read back from the screen, the text
// rules, keys and cursor, the wait, and bitmap resources. The same cases
// run against each backend, with that backend's driver (contract_driver.h)
// for what a person, a window manager or the clock would do.
#include "contract_driver.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace plat;

namespace {

// Exercises the platform layer through its public calls and judges it by return values, by the
// messages a window receives and by what the driver reads back from the screen. Messages to
// windows of the contract's class pass through recordingProc into gReceived. An input case notes
// the length of that list, lets the driver act, then polls with waitFor, pump and seenSince until
// the expected entry appears. TestWindow, Picture and TextTarget release their handles in their
// destructors. The class registration and key latches outlive a case, so the fixture accepts an
// existing class and cases call drainKeys.
constexpr const char* kClassName = "ContractWindow";
// The window system's numbers, whatever the backend.
static_assert(kErrorInvalidHandle == 1400 && kErrorClassNotFound == 1407 && kErrorClassExists == 1410,
              "last-error values");

// One received message. The window pointer serves for comparison and is not followed, so an entry
// stays usable after its window has been destroyed.
struct Received {
    NativeWindow* window;
    uint32_t msg;
    WParam wParam;
    void* createParam;  // for kMsgNcCreate and kMsgCreate
};
// Shared by the window procedure and the cases. SetUp empties it; a mark taken from its size is an
// index and holds only until the next clear.
std::vector<Received> gReceived;

// Records the message before passing it on, so messages sent from within the default handling come
// after the one that caused them: a close is listed before the destroy it leads to.
LResult recordingProc(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    void* param = nullptr;
    // Only for these two messages is lParam read as a pointer to a CreateInfo. For others it may
    // be a plain number, and following it would read from a meaningless address.
    if (msg == kMsgCreate || msg == kMsgNcCreate)
        param = reinterpret_cast<const CreateInfo*>(lParam)->createParam;
    gReceived.push_back(Received{window, msg, wParam, param});
    return defWindowProc(window, msg, wParam, lParam);
}

// Gives the same class name on each call, so registering the result a second time in one process
// must fail with kErrorClassExists.
WindowClass contractClass()
{
    return WindowClass{kClassOwnDC | kClassHRedraw | kClassVRedraw, recordingProc, getModuleInstance(),
                       loadArrowCursor(), kClassName};
}

// The messages of one window in the order received. It compares handles only, so it also works
// once the window is gone.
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
    // Translation comes before dispatch because the character is expected directly behind its
    // key-down. A quit message is taken out like the rest, so a case that wants to see one must
    // pump before posting it.
    Message m;
    while (peekMessage(m)) {
        translateMessage(m);
        dispatchMessage(m);
    }
}

// True when the window received the message since gReceived had `mark` entries.
bool seenSince(size_t mark, NativeWindow* window, uint32_t msg, WParam wParam)
{
    // Window, message and wParam must match in the same entry; three entries that each match one
    // of them do not count.
    for (size_t i = mark; i < gReceived.size(); ++i) {
        if (gReceived[i].window == window && gReceived[i].msg == msg && gReceived[i].wParam == wParam)
            return true;
    }
    return false;
}

// Bounded polling: the condition is tried, time passing in between, until it
// holds or 500 tries (5 s of real time) have gone by.
template <typename Condition>
bool waitFor(Condition condition)
{
    // The condition runs once more after the last pause, so it can be called 501 times. It must
    // bear repetition, and a condition that waits for messages has to pump them itself.
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        contract::letTimePass();
    }
    return condition();
}

// The outer size that gives a client area of width x height.
Box outerFor(int32_t width, int32_t height, uint32_t style)
{
    // The frame grows outward from a client area at the origin, so left and top may come back
    // negative. Callers therefore use right - left and bottom - top as the size, not right and
    // bottom.
    Box rect{0, 0, width, height};
    adjustWindowRect(rect, style, false, 0);
    return rect;
}

// The window's outer rectangle is at (40, 30) and of grown's size.
void expectOuterAt4030(NativeWindow* window, const Box& grown)
{
    // A failed ASSERT leaves this helper only; the case that called it goes on.
    Box outer{};
    ASSERT_TRUE(getWindowRect(window, outer));
    EXPECT_EQ(outer.left, 40);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right - outer.left, grown.right - grown.left);
    EXPECT_EQ(outer.bottom - outer.top, grown.bottom - grown.top);
}

// A window of the contract's class at (40, 30) whose client area is
// width x height; destroyed at the end of the case.
struct TestWindow {
    // The position (40, 30) is fixed because expectOuterAt4030 and the cursor case count on it.
    // Cases must check handle before use, as the constructor cannot report a failed creation.
    NativeWindow* handle = nullptr;
    std::string title;

    TestWindow(int32_t width, int32_t height, uint32_t style = kStyleCaption | kStyleSysMenu)
    {
        // The counter gives every window of the process its own title, so a driver that looks a
        // window up by title cannot pick the window of an earlier case.
        static int serial = 0;
        title = "Contract Test " + std::to_string(++serial);
        const Box outer = outerFor(width, height, style);
        handle = createWindow(0, kClassName, title.c_str(), style, 40, 30, outer.right - outer.left,
                              outer.bottom - outer.top, getModuleInstance(), this);
    }
    ~TestWindow()
    {
        // The window may already be gone, as after a close message; destroyWindow then just
        // returns false. The loop throws away what is still queued, without dispatching it, so the
        // next case does not meet it.
        destroyWindow(handle);
        Message m;
        while (peekMessage(m)) {
        }
    }

    // Shows the window and gives it the input focus; true once the window
    // has been told it is active.
    bool showAndFocus()
    {
        showWindow(handle, kShowNormal);
        // Taken before the driver acts, because the activation may already be delivered while
        // focus runs. An activation received during showWindow lies before the mark and does not
        // count.
        const size_t mark = gReceived.size();
        if (!contract::focus(handle, title))
            return false;
        return waitFor([&] {
            pump();
            return seenSince(mark, handle, kMsgActivate, kActive);
        });
    }
};

// Waits until both the down and the up message of a key have been dispatched.
bool waitForTap(size_t mark, NativeWindow* window, WParam vk)
{
    // When this returns true the key has been released again. A poll that then reads it as down
    // can only be reporting the latch, not a held key.
    return waitFor([&] {
        pump();
        return seenSince(mark, window, kMsgKeyDown, vk) && seenSince(mark, window, kMsgKeyUp, vk);
    });
}

// Forgets whatever earlier cases latched.
void drainKeys()
{
    // Reading a key takes its latch, so one read of each of the 256 numbers clears them. A key
    // that is still held goes on reading as down.
    for (int vk = 0; vk < 256; ++vk)
        getAsyncKeyState(vk);
}

class Contract : public ::testing::Test {
protected:
    // Brings the process to a known start: the driver resets first, then the message list is
    // emptied, so anything received during the reset is dropped as well.
    void SetUp() override
    {
        contract::startCase();
        gReceived.clear();
        // Registered once per process: a second registration is refused.
        if (!registerClass(contractClass())) {
            // An existing class is the one accepted reason for a refusal; any other error stops
            // the case here.
            ASSERT_EQ(getLastError(), kErrorClassExists);
        }
    }
};

// These fixtures add nothing to Contract. They name the groups in the test report and let a filter
// such as ContractInput.* run one group alone.
class ContractWindows : public Contract {};
class ContractMessages : public Contract {};
class ContractGeometry : public Contract {};
class ContractInput : public Contract {};
class ContractPresent : public Contract {};
class ContractText : public Contract {};
class ContractWait : public Contract {};
class ContractResources : public Contract {};
class ContractClipboard : public Contract {};

// A folder of its own for a case, removed with what it holds.
class ContractFiles : public Contract {
protected:
    // The base SetUp has to be called by hand, since this override replaces it and the window
    // class would otherwise not be registered.
    void SetUp() override
    {
        Contract::SetUp();
        // The clock's tick count makes the folder name differ from run to run. Should the folder
        // exist all the same, create_directory returns false and the case stops rather than
        // working among old files.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        mFolder = std::filesystem::temp_directory_path() / ("jov-contract-" + std::to_string(stamp));
        ASSERT_TRUE(std::filesystem::create_directory(mFolder));
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not turn a passed case into a failed one.
        std::error_code error;
        std::filesystem::remove_all(mFolder, error);
    }

public:
    std::string path(const char* name) const { return (mFolder / name).u8string(); }
    // Writes the file as another program would, and says so to the driver.
    void write(const std::string& file, const std::string& bytes)
    {
        // Binary mode keeps the bytes as given, with no line-end conversion. The stream is closed
        // before it is checked, so an error on the final flush is caught too, and the driver is
        // told only once the content has been handed to the system.
        std::ofstream out(std::filesystem::u8path(file), std::ios::binary);
        out << bytes;
        out.close();
        ASSERT_TRUE(out) << file;
        contract::fileWritten(file);
    }
    // Polls the watch as a frame loop does, about two seconds at most.
    static bool seenWithin(FileWatch* watch)
    {
        // Returns at the first true answer. A single change can give rise to more than one notice,
        // so a caller that goes on to expect silence must first let the rest come in.
        for (int i = 0; i < 200; ++i) {
            if (fileChanged(watch))
                return true;
            contract::letTimePass();
        }
        return false;
    }

private:
    std::filesystem::path mFolder;
};

}  // namespace

// --- Windows and messages.

TEST_F(ContractWindows, CreationDeliversNcCreateThenCreateBeforeReturning)
{
    // Only the address of param matters: it is a pointer value nothing else in the case has, which
    // shows that the creation parameter arrives unchanged.
    int param = 0;
    NativeWindow* window = createWindow(0, kClassName, "Creation", kStyleCaption, kUseDefault, kUseDefault, 200, 100,
                                        getModuleInstance(), &param);
    ASSERT_NE(window, nullptr);
    // The count is exact, so no size, move or activation message may reach the procedure before
    // createWindow returns, and both creation messages must have been sent by then rather than
    // queued.
    ASSERT_EQ(gReceived.size(), 2u);
    EXPECT_EQ(gReceived[0].msg, kMsgNcCreate);
    EXPECT_EQ(gReceived[1].msg, kMsgCreate);
    EXPECT_EQ(gReceived[0].window, window);
    EXPECT_EQ(gReceived[1].window, window);
    EXPECT_EQ(gReceived[1].createParam, &param);
    // The user slot: 0 until set, setUserData returns the old value.
    EXPECT_EQ(getUserData(window), 0);
    EXPECT_EQ(setUserData(window, 42), 0);
    EXPECT_EQ(getUserData(window), 42);
    // A negative value shows that the slot is signed and gives back what was stored, not only
    // small positive numbers.
    EXPECT_EQ(setUserData(window, -7), 42);
    EXPECT_EQ(getUserData(window), -7);
    EXPECT_TRUE(destroyWindow(window));
}

TEST_F(ContractWindows, ClientAreaHasExactlyTheRequestedSize)
{
    const uint32_t style = kStyleCaption | kStyleSysMenu;
    TestWindow window(1024, 768, style);
    ASSERT_NE(window.handle, nullptr);
    Box client{};
    ASSERT_TRUE(getClientRect(window.handle, client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    // The outer rectangle is the one adjustWindowRect gives for the style,
    // at the position asked for.
    const Box grown = outerFor(1024, 768, style);
    // The client area must lie inside the grown rectangle. Equality is allowed, so a backend whose
    // windows have no frame passes as well.
    EXPECT_LE(grown.left, 0);
    EXPECT_LE(grown.top, 0);
    EXPECT_GE(grown.right, 1024);
    EXPECT_GE(grown.bottom, 768);
    expectOuterAt4030(window.handle, grown);
}

TEST_F(ContractWindows, StaysHiddenUntilShown)
{
    TestWindow window(100, 80);
    ASSERT_NE(window.handle, nullptr);
    EXPECT_FALSE(showWindow(window.handle, kShowNormal));  // was hidden
    EXPECT_TRUE(showWindow(window.handle, kShow));         // was visible
    EXPECT_TRUE(updateWindow(window.handle));
}

TEST_F(ContractWindows, UnknownClassAndTakenNameFailWithTheirErrors)
{
    // The error is reset before each failing call, so the value read afterwards comes from that
    // call and not from an earlier one.
    setLastError(0);
    EXPECT_EQ(createWindow(0, "NoSuchClass", "x", kStyleCaption, 0, 0, 10, 10, getModuleInstance(), nullptr), nullptr);
    EXPECT_EQ(getLastError(), kErrorClassNotFound);
    setLastError(0);
    // SetUp has seen to it that the class exists, so this registration is at least the second one.
    EXPECT_FALSE(registerClass(contractClass()));
    EXPECT_EQ(getLastError(), kErrorClassExists);
}

TEST_F(ContractWindows, CloseDestroysTheWindowAfterDeliveringDestroy)
{
    TestWindow window(100, 80);
    ASSERT_NE(window.handle, nullptr);
    // Drops the creation messages, so the comparison below can ask for the exact list.
    gReceived.clear();
    // sendMessage delivers directly, without the queue, so no pump is needed: the window has been
    // destroyed by the time the call returns.
    EXPECT_EQ(sendMessage(window.handle, kMsgClose, 0, 0), 0);
    EXPECT_EQ(messagesOf(window.handle), (std::vector<uint32_t>{kMsgClose, kMsgDestroy}));
    Box rect{};
    EXPECT_FALSE(getClientRect(window.handle, rect));
    EXPECT_EQ(getWindowDC(window.handle), nullptr);
    // The destructor of TestWindow calls destroyWindow on the same handle again at the end of the
    // case and relies on this harmless false.
    EXPECT_FALSE(destroyWindow(window.handle));
}

// A handle whose window is gone fails everywhere, with InvalidHandle.
TEST_F(ContractWindows, AStaleHandleFailsWithInvalidHandle)
{
    // The inner block ends the life of the TestWindow, whose destructor destroys the window; the
    // pointer kept outside then names a window that no longer exists.
    NativeWindow* stale = nullptr;
    {
        TestWindow window(100, 80);
        ASSERT_NE(window.handle, nullptr);
        stale = window.handle;
    }
    Box rect{};
    WindowPlacement placement{};
    // A proper icon of 2 x 2 pixels with 4 bytes each, 16 bytes in all, so that the dead handle is
    // the only reason for the call below to fail.
    const uint8_t icon[4 * 4] = {};
    // The calls are made while this table is being filled, from top to bottom. The loop afterwards
    // reports the stored results by name, so one failure does not hide the others.
    const struct {
        const char* name;
        bool failed;
    } calls[] = {
        {"setWindowPos", !setWindowPos(stale, 0, 0, 10, 10, kPosNoZOrder)},
        {"setWindowStyle", setWindowStyle(stale, kStylePopup) == 0},
        {"setWindowExStyle", setWindowExStyle(stale, kExStyleAppWindow) == 0},
        {"getClientRect", !getClientRect(stale, rect)},
        {"getWindowRect", !getWindowRect(stale, rect)},
        {"getWindowPlacement", !getWindowPlacement(stale, placement)},
        {"setUserData", setUserData(stale, 5) == 0 && getUserData(stale) == 0},
        {"showWindow", !showWindow(stale, kShowNormal)},
        {"setWindowText", !setWindowText(stale, "Gone")},
        {"setWindowIcon", !setWindowIcon(stale, icon, 2, 2)},
        {"destroyWindow", !destroyWindow(stale)},
    };
    for (const auto& call : calls)
        EXPECT_TRUE(call.failed) << call.name;
    setLastError(0);
    EXPECT_FALSE(setWindowPos(stale, 0, 0, 10, 10, kPosNoZOrder));
    EXPECT_EQ(getLastError(), kErrorInvalidHandle);
    // The style calls return the previous value, and 0 can be a real one. The last error is what
    // tells a failure from a window whose style was 0.
    setLastError(0);
    EXPECT_EQ(setWindowStyle(stale, kStylePopup), 0u);
    EXPECT_EQ(getLastError(), kErrorInvalidHandle);
}

// The title is UTF-8 as the window system (and so the window manager and
// the taskbar) holds it; bytes that are no UTF-8 arrive as U+FFFD.
TEST_F(ContractWindows, ASetTitleReadsBackFromTheWindowSystem)
{
    TestWindow window(160, 80);
    ASSERT_NE(window.handle, nullptr);
    // The driver's windowTitle expects a window that has been focused before.
    ASSERT_TRUE(window.showAndFocus());
    // In the last row 0xFF can occur nowhere in UTF-8, and 0xC3 opens a two-byte letter but is
    // followed by a blank. Each of the two becomes one U+FFFD, and the blank and the text after it
    // survive.
    const struct {
        const char* set;
        const char* shown;
    } cases[] = {
        {"Brisoka Level Ed - v.1 (BETA) - my level é.bkm *", "Brisoka Level Ed - v.1 (BETA) - my level é.bkm *"},
        {"Уровень Ω … 😀", "Уровень Ω … 😀"},
        {"bad \xFF\xC3 end", "bad �� end"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(setWindowText(window.handle, c.set)) << c.shown;
        std::string seen;
        // The title is polled because the window system may take it up some time after
        // setWindowText has returned. The last title seen is kept outside the lambda for the
        // failure text.
        EXPECT_TRUE(waitFor([&] {
            pump();
            seen = contract::windowTitle(window.handle);
            return seen == c.shown;
        })) << "set "
            << c.shown << ", the window system holds " << seen;
    }
}

// An icon has sides from 1 to kMaxIconSide; another size is refused with
// kErrorInvalidParameter and leaves the window as it was.
TEST_F(ContractWindows, AnIconTakesSidesUpToTheLimit)
{
    TestWindow window(160, 80);
    ASSERT_NE(window.handle, nullptr);
    // Large enough for the biggest size in the table, including the refused ones: (limit + 1)
    // squared pixels of 4 bytes. A refusal is therefore about the size and not about too little
    // data.
    const std::vector<uint8_t> pixels(size_t(kMaxIconSide + 1) * size_t(kMaxIconSide + 1) * 4, 0x80);
    const struct {
        int32_t width, height;
        bool taken;
    } cases[] = {
        {1, 1, true},
        {48, 48, true},
        {kMaxIconSide, kMaxIconSide, true},
        {64, 32, true},
        {0, 16, false},
        {16, 0, false},
        {-1, 16, false},
        {kMaxIconSide + 1, 16, false},
        {16, kMaxIconSide + 1, false},
    };
    for (const auto& c : cases) {
        setLastError(0);
        EXPECT_EQ(setWindowIcon(window.handle, pixels.data(), c.width, c.height), c.taken)
            << c.width << " x " << c.height;
        // The last error is looked at for refusals alone; nothing is asked of it after a success.
        if (!c.taken) {
            EXPECT_EQ(getLastError(), kErrorInvalidParameter) << c.width << " x " << c.height;
        }
    }
    setLastError(0);
    // The size is a valid one here, so the missing pixels are what must cause the refusal.
    EXPECT_FALSE(setWindowIcon(window.handle, nullptr, 16, 16));
    EXPECT_EQ(getLastError(), kErrorInvalidParameter);
}

TEST_F(ContractMessages, QuitMessageCarriesTheExitCode)
{
    Message m;
    // Removes what earlier cases or the driver's reset may have left, so the next message taken is
    // the one posted here.
    while (peekMessage(m)) {
    }
    postQuitMessage(7);
    ASSERT_TRUE(peekMessage(m));
    EXPECT_EQ(m.msg, kMsgQuit);
    EXPECT_EQ(m.wParam, 7u);
    // The quit message is delivered once. A backend that went on reporting it would keep loops
    // such as the one in pump from ending.
    EXPECT_FALSE(peekMessage(m));
}

// --- Geometry, styles, placement, display, clock.

TEST_F(ContractGeometry, SetWindowPosSizesAndMoves)
{
    const uint32_t style = kStyleCaption | kStyleSysMenu;
    TestWindow window(300, 200, style);
    ASSERT_NE(window.handle, nullptr);
    // setWindowPos takes the outer size, so the size wanted for the client area, 420 x 310, is
    // first turned into that of the window with its frame.
    const Box outer420 = outerFor(420, 310, style);
    const int32_t outerWidth = outer420.right - outer420.left;
    const int32_t outerHeight = outer420.bottom - outer420.top;
    // kPosNoMove makes the zeros of the position count for nothing, just as kPosNoSize does for
    // the zero size in the second call. Each call may change one half of the rectangle only.
    ASSERT_TRUE(setWindowPos(window.handle, 0, 0, outerWidth, outerHeight, kPosNoMove | kPosNoZOrder));
    Box client{};
    ASSERT_TRUE(getClientRect(window.handle, client));
    EXPECT_EQ(client.right, 420);
    EXPECT_EQ(client.bottom, 310);
    ASSERT_TRUE(setWindowPos(window.handle, 70, 90, 0, 0, kPosNoSize | kPosNoZOrder));
    Box outer{};
    ASSERT_TRUE(getWindowRect(window.handle, outer));
    EXPECT_EQ(outer.left, 70);
    EXPECT_EQ(outer.top, 90);
    // The right and bottom edges show that the move kept the size set before.
    EXPECT_EQ(outer.right, 70 + outerWidth);
    EXPECT_EQ(outer.bottom, 90 + outerHeight);
}

TEST_F(ContractGeometry, StylesReturnThePreviousValue)
{
    const uint32_t caption = kStyleCaption | kStyleSysMenu;
    TestWindow window(120, 90, caption);
    ASSERT_NE(window.handle, nullptr);
    // The window was created with an extended style of 0, so the first setWindowExStyle rightly
    // returns 0. That looks like a failure, and a last error still at 0 is what shows it is none.
    setLastError(0);
    EXPECT_EQ(setWindowStyle(window.handle, kStylePopup), caption);
    EXPECT_EQ(setWindowStyle(window.handle, caption), kStylePopup);
    EXPECT_EQ(setWindowExStyle(window.handle, kExStyleAppWindow), 0u);
    EXPECT_EQ(getLastError(), 0u) << "a previous value of 0 is no failure";
    EXPECT_EQ(setWindowExStyle(window.handle, 0), kExStyleAppWindow);
}

TEST_F(ContractGeometry, PlacementBringsBackTheRectangle)
{
    TestWindow window(320, 240);
    ASSERT_NE(window.handle, nullptr);
    showWindow(window.handle, kShowNormal);
    Box outer{};
    ASSERT_TRUE(getWindowRect(window.handle, outer));
    WindowPlacement saved{};
    ASSERT_TRUE(getWindowPlacement(window.handle, saved));
    EXPECT_EQ(saved.showCommand, kShowNormal);
    EXPECT_EQ(saved.normalPosition.left, 40);
    EXPECT_EQ(saved.normalPosition.right - saved.normalPosition.left, outer.right - outer.left);
    // Changes both position and size, so the restore has something to undo in each: from (40, 30)
    // to (0, 0), and to an outer size of 640 x 480.
    ASSERT_TRUE(setWindowPos(window.handle, 0, 0, 640, 480, kPosNoZOrder));
    ASSERT_TRUE(setWindowPlacement(window.handle, saved));
    ASSERT_TRUE(getWindowRect(window.handle, outer));
    // Compared with the saved rectangle edge by edge, since the window must return exactly to it.
    EXPECT_EQ(outer.left, saved.normalPosition.left);
    EXPECT_EQ(outer.top, saved.normalPosition.top);
    EXPECT_EQ(outer.right, saved.normalPosition.right);
    EXPECT_EQ(outer.bottom, saved.normalPosition.bottom);
}

TEST_F(ContractGeometry, CurrentDisplayModeIsTheScreenSize)
{
    // The size comes from the driver, which knows the display from outside the backend. A width of
    // 0 would mean it has nothing to compare with, and the case stops there.
    const DisplayMode expected = contract::expectedDisplay();
    ASSERT_GT(expected.width, 0u) << "the driver names the screen size";
    DisplayMode mode{};
    ASSERT_TRUE(getCurrentDisplayMode(mode));
    EXPECT_EQ(mode.width, expected.width);
    EXPECT_EQ(mode.height, expected.height);
    EXPECT_EQ(mode.bitsPerPixel, 32u);
}

TEST_F(ContractGeometry, CounterRunsForwardAtItsFrequency)
{
    int64_t frequency = 0;
    ASSERT_TRUE(queryPerformanceFrequency(frequency));
    EXPECT_GT(frequency, 0);
    int64_t first = 0;
    ASSERT_TRUE(queryPerformanceCounter(first));
    int64_t last = first;
    // Two readings may be equal, as a clock can be coarse or stand still between calls. So no
    // reading may be lower than the one before, while the wait as a whole needs one that is higher
    // than the first.
    EXPECT_TRUE(waitFor([&] {
        int64_t now = 0;
        queryPerformanceCounter(now);
        EXPECT_GE(now, last);
        last = now;
        return now > first;
    }));
}

// --- Keys, buttons, cursor.

// A key pressed and released between two polls reads as down on the next
// poll of that key, once (the latched tap of platform.h).
TEST_F(ContractInput, TapBetweenTwoPollsReadsDownOnce)
{
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    // Focusing the window may itself involve keys or buttons, so the latches are cleared
    // afterwards, directly before the tap.
    drainKeys();
    const size_t mark = gReceived.size();
    contract::typeKeys(window.handle, "a");
    ASSERT_TRUE(waitForTap(mark, window.handle, 0x41));
    // Both the press and the release came before this poll.
    EXPECT_EQ(getAsyncKeyState(0x41) & 0x8000, 0x8000);
    // The first poll took the latch and the key is no longer held, so nothing is left to report.
    EXPECT_EQ(getAsyncKeyState(0x41) & 0x8000, 0);
}

// A held key reads as down on every poll; once it is released (and its one
// press already polled) it reads as up.
TEST_F(ContractInput, AHeldKeyReadsDownOnEveryPollAndUpAfterItsRelease)
{
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    drainKeys();
    // The mark is set anew before each action. With the old one kept, a message from the first
    // phase could satisfy the wait of the second.
    size_t mark = gReceived.size();
    contract::holdKey(window.handle, "d", true);
    ASSERT_TRUE(waitFor([&] {
        pump();
        return seenSince(mark, window.handle, kMsgKeyDown, 0x44);
    }));
    // Several polls in a row show that the state comes from the key being held; a latch alone
    // would be used up by the first. They also take the latch of the press, so the poll after the
    // release can read as up.
    for (int poll = 0; poll < 3; ++poll)
        EXPECT_EQ(getAsyncKeyState(0x44) & 0x8000, 0x8000) << "poll " << poll;
    mark = gReceived.size();
    contract::holdKey(window.handle, "d", false);
    ASSERT_TRUE(waitFor([&] {
        pump();
        return seenSince(mark, window.handle, kMsgKeyUp, 0x44);
    }));
    EXPECT_EQ(getAsyncKeyState(0x44) & 0x8000, 0);
}

TEST_F(ContractInput, KeysMapToTheirVirtualNumbers)
{
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    struct Row {
        const char* keysym;
        int vk;
    };
    // Left and right Shift share one number in the messages, and so do both Ctrl keys. Letters and
    // digits have the code of the capital letter or the digit, 0x5A for z and 0x37 for 7.
    const Row rows[] = {
        {"Escape", kVkEscape},
        {"space", kVkSpace},
        {"Left", kVkLeft},
        {"Up", kVkUp},
        {"Right", kVkRight},
        {"Down", kVkDown},
        {"Return", 0x0D},
        {"Tab", 0x09},
        {"BackSpace", 0x08},
        {"z", 0x5A},
        {"7", 0x37},
        {"F1", 0x70},
        {"F12", 0x7B},
        {"Shift_L", kVkShift},
        {"Shift_R", kVkShift},
        {"Control_L", kVkControl},
        {"Control_R", kVkControl},
    };
    for (const Row& row : rows) {
        // Cleared for each row, because rows can share a number: a latch left by Shift_L would
        // make the check for Shift_R pass by itself.
        drainKeys();
        const size_t mark = gReceived.size();
        contract::typeKeys(window.handle, row.keysym);
        EXPECT_TRUE(waitForTap(mark, window.handle, WParam(row.vk))) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.vk) & 0x8000, 0x8000) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.vk) & 0x8000, 0) << row.keysym;
    }
}

TEST_F(ContractInput, ShiftAndCtrlReadAsEitherSideAndAsTheirOwnSide)
{
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    struct Row {
        const char* keysym;
        int neutral;
        int side;
        int otherSide;  // 0: not checked (xdotool holds Shift_L/Control_L with a right-side key)
    };
    // Each key has two numbers to poll, one for the pair and one for its side. For Shift_L the
    // press must show under kVkShift and under 0xA0, once each, while 0xA1 stays up.
    const Row rows[] = {
        {"Shift_L", kVkShift, 0xA0, 0xA1},
        {"Shift_R", kVkShift, 0xA1, 0},
        {"Control_L", kVkControl, 0xA2, 0xA3},
        {"Control_R", kVkControl, 0xA3, 0},
    };
    for (const Row& row : rows) {
        drainKeys();
        const size_t mark = gReceived.size();
        contract::typeKeys(window.handle, row.keysym);
        ASSERT_TRUE(waitForTap(mark, window.handle, WParam(row.neutral))) << row.keysym;
        // Polling the neutral key first does not take the side's latch.
        EXPECT_EQ(getAsyncKeyState(row.neutral) & 0x8000, 0x8000) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.side) & 0x8000, 0x8000) << row.keysym;
        if (row.otherSide) {
            EXPECT_EQ(getAsyncKeyState(row.otherSide) & 0x8000, 0) << row.keysym;
        }
        // Second polls: both latches have been taken by now, each by the poll of its own number.
        EXPECT_EQ(getAsyncKeyState(row.neutral) & 0x8000, 0) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.side) & 0x8000, 0) << row.keysym;
    }
}

// A key pressed under Ctrl or Shift whose modifier goes up before the next
// poll still reads as the chord at that poll, once; the modifier's own
// press was polled before the key went down.
TEST_F(ContractInput, AKeyPressedUnderAModifierLatchesTheModifier)
{
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    struct Row {
        const char* keysym;
        int vk;
    };
    // The order matters in each round: press the modifier, poll it to use up its own latch, press
    // z under it, release the modifier, then poll. The down state read at the end can then come
    // from z alone.
    for (const Row& row : {Row{"ctrl", kVkControl}, Row{"shift", kVkShift}}) {
        drainKeys();
        size_t mark = gReceived.size();
        contract::holdKey(window.handle, row.keysym, true);
        ASSERT_TRUE(waitFor([&] {
            pump();
            return seenSince(mark, window.handle, kMsgKeyDown, WParam(row.vk));
        })) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.vk) & 0x8000, 0x8000) << row.keysym;
        mark = gReceived.size();
        contract::typeKeys(window.handle, "z");
        contract::holdKey(window.handle, row.keysym, false);
        ASSERT_TRUE(waitFor([&] {
            pump();
            // Both releases must have been dispatched, otherwise the modifier could read as down
            // because it is still held, and the check would say nothing about the latch.
            return seenSince(mark, window.handle, kMsgKeyUp, 0x5A)
                   && seenSince(mark, window.handle, kMsgKeyUp, WParam(row.vk));
        })) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.vk) & 0x8000, 0x8000) << row.keysym << ": the chord's modifier";
        EXPECT_EQ(getAsyncKeyState(0x5A) & 0x8000, 0x8000) << row.keysym;
        EXPECT_EQ(getAsyncKeyState(row.vk) & 0x8000, 0) << row.keysym << ": once";
        EXPECT_EQ(getAsyncKeyState(0x5A) & 0x8000, 0) << row.keysym;
    }
    // A key pressed with neither held latches neither.
    drainKeys();
    const size_t mark = gReceived.size();
    contract::typeKeys(window.handle, "a");
    ASSERT_TRUE(waitForTap(mark, window.handle, 0x41));
    EXPECT_EQ(getAsyncKeyState(kVkControl) & 0x8000, 0);
    EXPECT_EQ(getAsyncKeyState(kVkShift) & 0x8000, 0);
    EXPECT_EQ(getAsyncKeyState(0x41) & 0x8000, 0x8000);
}

TEST_F(ContractInput, TranslateMessageMakesCharacters)
{
    TestWindow window(200, 150);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    const size_t mark = gReceived.size();
    // The key numbers do not change with Shift, but the characters do: plain b gives 'b', and c
    // under Shift gives 'C'.
    contract::typeKeys(window.handle, "b shift+c");
    EXPECT_TRUE(waitFor([&] {
        pump();
        return seenSince(mark, window.handle, kMsgChar, 'b') && seenSince(mark, window.handle, kMsgChar, 'C');
    }));
    // Each character follows its key-down directly.
    for (size_t i = mark; i + 1 < gReceived.size(); ++i) {
        // 0x42 is the number of the B key, not the character 'b', which is 0x62. The loop stops
        // one entry early so that i + 1 stays inside the list.
        if (gReceived[i].msg == kMsgKeyDown && gReceived[i].wParam == 0x42) {
            EXPECT_EQ(gReceived[i + 1].msg, kMsgChar);
        }
    }
}

TEST_F(ContractInput, CursorAndButtonsInClientCoordinates)
{
    TestWindow window(300, 200);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    contract::moveCursor(window.handle, 25, 35);
    // Kept outside the lambda so the failure text can name the last position seen.
    Point client{};
    EXPECT_TRUE(waitFor([&] {
        pump();
        Point screen{};
        getCursorPos(screen);
        // screenToClient converts the point in place, so it works on a copy and the screen
        // position stays as it was read.
        client = screen;
        screenToClient(window.handle, client);
        return client.x == 25 && client.y == 35;
    })) << "cursor at "
        << client.x << "," << client.y << " of the client area";

    drainKeys();
    contract::click(window.handle);
    bool clicked = false;
    EXPECT_TRUE(waitFor([&] {
        pump();
        // A click is short, and the poll that sees it also takes its latch. The result is
        // therefore kept in a variable, and once it is true the button is not polled again.
        clicked = clicked || (getAsyncKeyState(kVkLButton) & 0x8000) != 0;
        return clicked;
    }));

    // setCursorPos takes screen coordinates. The target (140, 90) lies 100 right of and 60 below
    // the window's corner, inside the 300 x 200 client area.
    ASSERT_TRUE(setCursorPos(40 + 100, 30 + 60));
    EXPECT_TRUE(waitFor([&] {
        pump();
        Point screen{};
        getCursorPos(screen);
        return screen.x == 140 && screen.y == 90;
    }));
}

// Each kind of input is reported once it has come in; asking clears the
// report, and with nothing coming in there is nothing to report. A held
// key's repeats (past the system's repeat delay) are no input.
TEST_F(ContractInput, InputArrivalIsReportedForEveryKindOfInput)
{
    TestWindow window(300, 200);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    contract::moveCursor(window.handle, 20, 20);
    // Waits until asking finds nothing new. Input from focusing or moving may still be on its way,
    // and each question clears what has come in so far.
    auto quiet = [] {
        return waitFor([] {
            pump();
            return !takeInputArrived();
        });
    };
    ASSERT_TRUE(quiet());
    contract::letTimePass();
    pump();
    EXPECT_FALSE(takeInputArrived()) << "nothing came in";
    contract::holdKey(window.handle, "x", true);
    EXPECT_TRUE(waitFor([] {
        pump();
        return takeInputArrived();
    })) << "a key's press";
    bool repeated = false;
    // One hundred rounds of about 10 ms make about one second, long enough for a held key to begin
    // repeating.
    for (int i = 0; i < 100; ++i) {
        contract::letTimePass();
        pump();
        // takeInputArrived stands on the left of the || so that it is called in every round; on
        // the right it would be skipped after the first true, and later reports would stay
        // uncleared.
        repeated = takeInputArrived() || repeated;
    }
    EXPECT_FALSE(repeated) << "a held key's repeats";
    struct Row {
        const char* what;
        std::function<void()> act;
    };
    // The rows run in this order and build on what came before: the release needs the x pressed
    // above, and the move goes to (60, 40) because the cursor is already at (20, 20) and must
    // really change place.
    const Row rows[] = {
        {"its release", [&] { contract::holdKey(window.handle, "x", false); }},
        {"a move", [&] { contract::moveCursor(window.handle, 60, 40); }},
        {"a click", [&] { contract::click(window.handle); }},
        {"a wheel notch", [&] { contract::turnWheel(window.handle, true, false); }},
    };
    for (const Row& row : rows) {
        // Without silence first, a late report from the row before could be taken for this one's.
        ASSERT_TRUE(quiet()) << row.what;
        row.act();
        EXPECT_TRUE(waitFor([] {
            pump();
            return takeInputArrived();
        })) << row.what;
    }
    drainKeys();
}

// The wheel: a notch away from the user is +kWheelDelta in the high word of
// wParam, Shift is kMouseShift in the low word.
TEST_F(ContractInput, WheelNotchesArriveAsWheelMessages)
{
    TestWindow window(300, 200);
    ASSERT_NE(window.handle, nullptr);
    ASSERT_TRUE(window.showAndFocus());
    // The wheel acts where the cursor is, so the cursor has to be over the window for its
    // procedure to receive the message.
    contract::moveCursor(window.handle, 50, 50);
    drainKeys();
    size_t mark = gReceived.size();
    contract::turnWheel(window.handle, true, false);
    // The notch count sits in bits 16 to 31 of wParam. With a delta of 120, for example, this is
    // 0x00780000, with no modifier bit in the low word.
    const WParam up = WParam(uint16_t(kWheelDelta)) << 16;
    EXPECT_TRUE(waitFor([&] {
        pump();
        return seenSince(mark, window.handle, kMsgMouseWheel, up);
    }));
    mark = gReceived.size();
    contract::turnWheel(window.handle, false, true);
    // The way through int16_t and uint16_t keeps the negative number to 16 bits. With a delta of
    // 120, -120 becomes 0xFF88 and the high word holds just that; shifting the widened negative
    // number would set the bits above as well.
    const WParam downWithShift = (WParam(uint16_t(int16_t(-kWheelDelta))) << 16) | kMouseShift;
    EXPECT_TRUE(waitFor([&] {
        pump();
        return seenSince(mark, window.handle, kMsgMouseWheel, downWithShift);
    }));
    drainKeys();
}

// --- Presents, read back from the screen.

namespace {

// A width x height memory bitmap whose picture (top row first) is green
// above the middle and blue below, with one red pixel at (5, 3).
struct Picture {
    // The constructor fills the bitmap through the pointer from createDibSection. If that fails it
    // returns early with bitmap as the call gave it, and the case checks it before use.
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
        // Lines of the bitmap begin at multiples of 4 bytes. At 24 bits a line of 5 pixels has 15
        // bytes and takes 16; with 32 bits the rounding changes nothing.
        const int32_t pitch = (width * bytes + 3) / 4 * 4;
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* line = bits + size_t(height - 1 - row) * size_t(pitch);  // bottom-up
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = line + size_t(x) * size_t(bytes);
                const bool red = x == 5 && row == 3;
                // The bytes of a pixel are blue, green, red. The upper half gets 255 in the second
                // byte, the lower half in the first, and the one red pixel in the third; three
                // different colours also reveal swapped channels.
                p[0] = red ? 0 : (row < height / 2 ? 0 : 255);
                p[1] = red ? 0 : (row < height / 2 ? 255 : 0);
                p[2] = red ? 255 : 0;
            }
        }
    }
    ~Picture()
    {
        // The first bitmap goes back into the context before the picture's own is deleted, so that
        // no bitmap is deleted while it is selected.
        selectBitmap(dc, stock);
        deleteBitmap(bitmap);
        deleteDC(dc);
    }
};

void expectPresentShowsThePicture(int bitCount)
{
    TestWindow window(64, 48);
    ASSERT_NE(window.handle, nullptr);
    showWindow(window.handle, kShowNormal);
    Picture picture(64, 48, bitCount);
    ASSERT_NE(picture.bitmap, nullptr);
    DeviceContext* windowDC = getWindowDC(window.handle);
    ASSERT_NE(windowDC, nullptr);

    // Whole picture, then its blue bottom rows again into a block at (40, 2).
    ASSERT_TRUE(blitDC(windowDC, 0, 0, 64, 48, picture.dc, 0, 0));
    // Rows 42 to 47 of the picture are blue, since blue begins at row 24. The 8 x 6 block covers
    // columns 40 to 47 and rows 2 to 7 of the window, in the middle of the green.
    ASSERT_TRUE(blitDC(windowDC, 40, 2, 8, 6, picture.dc, 0, 42));
    contract::Capture shot;
    // A point outside the capture reads as 0xFF000000, which equals none of the expected colours,
    // so a failed or too small capture is not taken for the picture.
    const auto shows = [&](int32_t x, int32_t y, uint32_t rgb) { return shot.at(x, y) == rgb; };
    EXPECT_TRUE(waitFor([&] {
        pump();
        shot = contract::capture(window.handle);
        // The points sit on the borders: rows 23 and 24 where green turns to blue, the neighbours
        // of the red pixel, and for the block its first and last pixel with those just outside it.
        // A shift by one pixel or an upside-down picture changes at least one of them.
        return shows(5, 3, 0xFF0000) && shows(4, 3, 0x00FF00) && shows(5, 4, 0x00FF00) && shows(0, 0, 0x00FF00)
               && shows(63, 23, 0x00FF00) && shows(0, 24, 0x0000FF) && shows(63, 47, 0x0000FF) && shows(40, 2, 0x0000FF)
               && shows(47, 7, 0x0000FF) && shows(48, 7, 0x00FF00) && shows(40, 8, 0x00FF00) && shows(39, 2, 0x00FF00);
    })) << bitCount
        << "-bit picture: saw " << std::hex << shot.at(5, 3) << " at (5, 3), " << shot.at(0, 0) << " at (0, 0), "
        << shot.at(40, 2) << " at (40, 2)";

    // A block reaching beyond the client area is cut at its edge.
    EXPECT_TRUE(blitDC(windowDC, 60, 44, 64, 48, picture.dc, 0, 0));
}

}  // namespace

TEST_F(ContractPresent, ShowsA32BitPictureTopRowFirst)
{
    expectPresentShowsThePicture(32);
}

TEST_F(ContractPresent, ShowsA24BitPictureTopRowFirst)
{
    expectPresentShowsThePicture(24);
}

// At present scale 2 the client area on the screen is twice the client
// rectangle, every client pixel a 2 x 2 block, and a cursor on either pixel
// of a block is that client pixel.
TEST_F(ContractPresent, AtScaleTwoEveryClientPixelIsATwoByTwoBlock)
{
    // Wide enough for any system's smallest captioned window.
    constexpr int32_t kWidth = 256;
    constexpr int32_t kHeight = 96;
    TestWindow window(kWidth, kHeight);
    ASSERT_NE(window.handle, nullptr);
    // Set before the window is shown. The client rectangle goes on counting client pixels, while
    // the outer rectangle is the one for a client area of 512 x 192 on the screen.
    ASSERT_TRUE(setPresentScale(window.handle, 2));
    Box client{};
    ASSERT_TRUE(getClientRect(window.handle, client));
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
    const Box grown = outerFor(2 * kWidth, 2 * kHeight, kStyleCaption | kStyleSysMenu);
    expectOuterAt4030(window.handle, grown);
    ASSERT_TRUE(window.showAndFocus());

    Picture picture(kWidth, kHeight, 32);
    ASSERT_NE(picture.bitmap, nullptr);
    ASSERT_TRUE(blitDC(getWindowDC(window.handle), 0, 0, kWidth, kHeight, picture.dc, 0, 0));
    contract::Capture shot;
    // Number of screen pixels with the wrong colour in the latest capture; set back to 0 for each
    // comparison and printed if the wait fails.
    int32_t wrong = 0;
    const auto doubled = [&] {
        // The size comes first, since a capture of another size cannot hold the doubled picture,
        // and counting its pixels would tell nothing.
        if (shot.width != 2 * kWidth || shot.height != 2 * kHeight)
            return false;
        wrong = 0;
        for (int32_t y = 0; y < 2 * kHeight; ++y)
            for (int32_t x = 0; x < 2 * kWidth; ++x) {
                // Integer division leads from a screen pixel to its client pixel. Screen columns
                // 10 and 11 with rows 6 and 7 all give (5, 3), so the red pixel must show as
                // exactly these four.
                const bool red = x / 2 == 5 && y / 2 == 3;
                const uint32_t want = red ? 0xFF0000 : (y / 2 < kHeight / 2 ? 0x00FF00 : 0x0000FF);
                wrong += shot.at(x, y) != want ? 1 : 0;
            }
        return wrong == 0;
    };
    EXPECT_TRUE(waitFor([&] {
        pump();
        shot = contract::capture(window.handle);
        return doubled();
    })) << "saw "
        << shot.width << " x " << shot.height << ", " << wrong << " pixels not their client pixel's";

    // The odd position (51, 71) is the lower right pixel of the block for (25, 35). A backend that
    // rounded up instead of down would report (26, 36).
    contract::moveCursor(window.handle, 2 * 25 + 1, 2 * 35 + 1);
    Point at{};
    EXPECT_TRUE(waitFor([&] {
        pump();
        getCursorPos(at);
        screenToClient(window.handle, at);
        return at.x == 25 && at.y == 35;
    })) << "cursor at "
        << at.x << "," << at.y << " of the client area";
}

// --- Text into memory contexts.

namespace {

// A memory bitmap whose bytes a case can fill, draw on and compare. The drawing goes through dc
// while the checks read bits directly, so what they see does not depend on the backend's own
// copying.
struct TextTarget {
    DeviceContext* dc = nullptr;
    Bitmap* bitmap = nullptr;
    Bitmap* stock = nullptr;
    uint8_t* bits = nullptr;
    // width, height and bytesPerPixel are set in the initialiser list, and pitch is worked out
    // from them in the body; at() needs all four to find a pixel.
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
        // Same order as in Picture: deselect, delete the bitmap, delete the context. bits points
        // into the bitmap and must not be used after this.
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
                // With 24 bits there is no fourth byte: p[3] would be the blue of the next pixel,
                // or lie beyond the line at its end.
                if (bytesPerPixel == 4)
                    p[3] = a;
            }
        }
    }
    bool same(int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r)
    {
        // The fourth byte is left out of the comparison; cases look at it separately.
        const uint8_t* p = at(x, y);
        return p[0] == b && p[1] == g && p[2] == r;
    }
    // Bounding box (right, bottom exclusive) of the pixels that differ from
    // the fill colour; empty when none do.
    Box changed(uint8_t b, uint8_t g, uint8_t r)
    {
        // Starts inside out, so the first differing pixel sets all four edges: one at (7, 9) gives
        // {7, 9, 8, 10}. With no difference left stays above right, which is why callers test left
        // < right before using the box.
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
    // True when every pixel's fourth byte is still `alpha`.
    bool fourthBytesAre(uint8_t alpha)
    {
        // For 32-bit targets only, as a 24-bit pixel has no byte at index 3.
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (at(x, y)[3] != alpha)
                    return false;
        return true;
    }
};

}  // namespace

TEST_F(ContractText, TransparentTextChangesOnlyGlyphPixelsAndNeverTheFourthByte)
{
    TextTarget target(200, 40, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(10, 20, 30, 0x5A);
    // The setters return the previous value, so these two lines also show what a new context
    // starts with: opaque background and black text.
    EXPECT_EQ(setBkMode(target.dc, kBkTransparent), kBkOpaque);
    EXPECT_EQ(setTextColor(target.dc, 0x0000FF), 0u);  // red
    ASSERT_TRUE(textOut(target.dc, 5, 8, "Hello", 5));
    const Box box = target.changed(10, 20, 30);
    ASSERT_LT(box.left, box.right) << "no glyph pixels";
    // The given position is the top left corner of the text. The glyphs may begin a little further
    // in, so these are limits and not exact values.
    EXPECT_GE(box.left, 5);
    EXPECT_GE(box.top, 8);
    EXPECT_LT(box.bottom, 8 + 24);
    // Counts pixels that have the text colour unmixed. Glyph edges may be blended with the
    // background, so one such pixel is enough, and pure red here would be pure blue if the
    // colour's byte order were read the wrong way round.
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

TEST_F(ContractText, OpaqueTextFillsItsBoxWithWhiteFirst)
{
    TextTarget target(200, 40, 24);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(10, 20, 30, 0);
    EXPECT_EQ(getBkMode(target.dc), kBkOpaque);
    ASSERT_TRUE(textOut(target.dc, 4, 6, "Wide", 4));
    const Box box = target.changed(10, 20, 30);
    ASSERT_LT(box.left, box.right);
    // Exact this time: the white background begins at the given position itself, whatever blank
    // space the first glyph has on its left.
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.top, 6);
    // The box's top line lies above every glyph: background end to end.
    for (int32_t x = box.left; x < box.right; ++x)
        EXPECT_TRUE(target.same(x, box.top, 255, 255, 255) || target.same(x, box.top, 0, 0, 0)) << "column " << x;
    // Column 3 is the last one before the box and must still have the fill colour.
    EXPECT_TRUE(target.same(3, 10, 10, 20, 30));

    // Opaque text leaves the fourth byte alone too.
    TextTarget target32(200, 40, 32);
    ASSERT_NE(target32.bitmap, nullptr);
    target32.fill(10, 20, 30, 0x33);
    ASSERT_TRUE(textOut(target32.dc, 4, 6, "Wide", 4));
    // Black is accepted beside white because the text colour was left at its initial black and a
    // glyph may reach the corner.
    EXPECT_TRUE(target32.same(4, 6, 255, 255, 255) || target32.same(4, 6, 0, 0, 0));
    EXPECT_TRUE(target32.fourthBytesAre(0x33));
}

TEST_F(ContractText, DrawTextAlignsOnTheTopLineAndClipsToTheRectangle)
{
    TextTarget target(300, 60, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(0, 0, 0, 0x11);
    setBkMode(target.dc, kBkTransparent);
    setTextColor(target.dc, 0xFFFFFF);

    Box right{100, 10, 280, 50};
    // A length of -1 means the text runs to its terminating null. The result is the height of the
    // line, which the check on the lower edge then uses.
    const int lineHeight = drawText(target.dc, "Tile 12", -1, &right, kDrawTextRight);
    EXPECT_GE(lineHeight, 12);
    EXPECT_LE(lineHeight, 24);
    Box box = target.changed(0, 0, 0);
    ASSERT_LT(box.left, box.right);
    EXPECT_LE(box.right, 280);
    // Up to 3 pixels are allowed between the ink and the edge, since the last glyph may have blank
    // space on its right.
    EXPECT_GE(box.right, 280 - 3) << "right-aligned text ends at the rectangle's right edge";
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 10 + lineHeight);

    // A rectangle narrower and lower than the text: nothing outside it changes.
    target.fill(0, 0, 0, 0x11);
    // Only 20 pixels wide and 7 high, less than the smallest line height of 12 accepted above, so
    // the text has to be cut both at the right and at the bottom.
    Box narrow{20, 5, 40, 12};
    EXPECT_GT(drawText(target.dc, "Clipped text", -1, &narrow, kDrawTextLeft), 0);
    box = target.changed(0, 0, 0);
    ASSERT_LT(box.left, box.right) << "some of the text lies inside the rectangle";
    EXPECT_GE(box.left, 20);
    EXPECT_GE(box.top, 5);
    EXPECT_LE(box.right, 40);
    EXPECT_LE(box.bottom, 12);
    EXPECT_TRUE(target.fourthBytesAre(0x11));
}

// Measuring: the box grows (or shrinks) to the text on its top-left corner,
// nothing is drawn; the text drawn into that box then fills it.
TEST_F(ContractText, CalcRectMeasuresTheTextWithoutDrawing)
{
    TextTarget target(300, 60, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(0, 0, 0, 0x11);
    setBkMode(target.dc, kBkTransparent);
    setTextColor(target.dc, 0xFFFFFF);

    Box measured{};
    for (const unsigned align : {kDrawTextLeft, kDrawTextRight}) {
        // Set again for each alignment because the call overwrites it. At 5 x 1 pixels it is too
        // small for the text, so it has to grow, and it keeps its top left corner even when
        // aligned right.
        measured = Box{20, 10, 25, 11};
        const int height = drawText(target.dc, "Tile 12", -1, &measured, kDrawTextCalcRect | align);
        EXPECT_GE(height, 12);
        EXPECT_LE(height, 24);
        EXPECT_EQ(measured.left, 20);
        EXPECT_EQ(measured.top, 10);
        EXPECT_EQ(measured.bottom, 10 + height);
        EXPECT_GT(measured.right, 25 + 20) << "seven characters are wider than 20 pixels";
        // The target still has its fill colour if nothing was drawn, and changed then returns a
        // box with left not below right.
        const Box inked = target.changed(0, 0, 0);
        EXPECT_GE(inked.left, inked.right) << "measuring draws nothing";
    }
    // Starts with no width at all, so the width found comes from the text and not from the
    // rectangle passed in.
    Box longer{20, 10, 20, 10};
    drawText(target.dc, "Tile 1234", -1, &longer, kDrawTextCalcRect);
    EXPECT_GT(longer.right, measured.right);

    // A copy, so that the checks below compare with the measured box even if drawing alters its
    // argument.
    Box box = measured;
    EXPECT_GT(drawText(target.dc, "Tile 12", -1, &box, kDrawTextRight), 0);
    const Box inked = target.changed(0, 0, 0);
    ASSERT_LT(inked.left, inked.right);
    EXPECT_GE(inked.left, measured.left);
    EXPECT_LE(inked.left, measured.left + 3) << "right-aligned in its own width, the text starts at the left edge";
    EXPECT_LE(inked.right, measured.right);
    EXPECT_GE(inked.right, measured.right - 4);
    EXPECT_GE(inked.top, measured.top);
    EXPECT_LE(inked.bottom, measured.bottom);
}

namespace {

int32_t measuredWidth(DeviceContext* dc, const std::string& text)
{
    // Beginning at 0 makes the right edge equal to the width. The length is passed explicitly, so
    // the text need not end at a null.
    Box box{0, 0, 0, 0};
    drawText(dc, text.data(), int(text.size()), &box, kDrawTextCalcRect);
    return box.right;
}

// The picture of the text drawn on black at (2, 2).
std::vector<uint8_t> drawnPixels(const std::string& text)
{
    // Target and text position are the same for each call, so two results are equal exactly when
    // the same pixels were drawn. The bytes are copied into the result before the target's
    // destructor frees them.
    TextTarget target(120, 30, 32);
    target.fill(0, 0, 0, 0);
    setBkMode(target.dc, kBkTransparent);
    setTextColor(target.dc, 0xFFFFFF);
    Box box{2, 2, 120, 30};
    drawText(target.dc, text.data(), int(text.size()), &box, kDrawTextLeft);
    return std::vector<uint8_t>(target.bits, target.bits + size_t(target.pitch) * size_t(target.height));
}

}  // namespace

// Text is UTF-8, measured and drawn: a two-byte letter is one letter, and
// each maximal subpart of bytes that are no UTF-8 is one U+FFFD.
TEST_F(ContractText, TextIsUtf8WhenMeasuredAndDrawn)
{
    TextTarget target(40, 20, 32);
    ASSERT_NE(target.bitmap, nullptr);
    // C3 A9 are two bytes but one letter, as wide as a plain e. Taken byte by byte, the text would
    // measure as two characters.
    EXPECT_EQ(measuredWidth(target.dc, "\xC3\xA9"), measuredWidth(target.dc, "e")) << "e with an acute accent";
    const std::string replacement = "\xEF\xBF\xBD";
    // FF stands for itself. E2 80 is the start of a three-byte sequence cut short and counts as
    // one. C0 can begin no sequence, so C0 and AF count separately. After ED a byte of A0 is not
    // allowed, as it would form a surrogate, so each of the three bytes counts alone.
    const struct {
        const char* bytes;
        std::string same;
    } cases[] = {
        {"x\xFFy", "x" + replacement + "y"},
        {"x\xE2\x80y", "x" + replacement + "y"},
        {"x\xC0\xAFy", "x" + replacement + replacement + "y"},
        {"x\xED\xA0\x80y", "x" + replacement + replacement + replacement + "y"},
    };
    for (const auto& c : cases) {
        EXPECT_GT(measuredWidth(target.dc, c.bytes), 0) << c.bytes;
        EXPECT_EQ(measuredWidth(target.dc, c.bytes), measuredWidth(target.dc, c.same)) << c.bytes;
        EXPECT_TRUE(drawnPixels(c.bytes) == drawnPixels(c.same)) << c.bytes << ": other pixels";
    }
    // Guards the comparisons above: if bad bytes were simply dropped on both sides, the pictures
    // would agree without any replacement character in them.
    EXPECT_TRUE(drawnPixels("x\xFFy") != drawnPixels("xy")) << "the replacement character is drawn";
}

TEST_F(ContractText, TextBeyondTheBitmapIsClipped)
{
    TextTarget target(30, 10, 32);
    ASSERT_NE(target.bitmap, nullptr);
    target.fill(1, 2, 3, 4);
    // Partly outside at the top left, then at the bottom right. Text that is clipped, even
    // completely as in the next call, still counts as drawn and returns true.
    EXPECT_TRUE(textOut(target.dc, -7, -5, "Edge", 4));
    EXPECT_TRUE(textOut(target.dc, 25, 6, "Edge", 4));
    // Adding a text width or line height to coordinates at the ends of the 32-bit range overflows
    // unless it is done in a wider type or clipped first.
    EXPECT_TRUE(textOut(target.dc, INT32_MIN, INT32_MAX, "Far", 3));
    Box far{INT32_MAX - 5, 0, INT32_MAX, 10};
    EXPECT_GT(drawText(target.dc, "Far", 3, &far, kDrawTextRight), 0);
    EXPECT_TRUE(target.fourthBytesAre(4));
    // Null arguments are refused through the return value: false without a context, and a height
    // of 0 without a rectangle.
    EXPECT_FALSE(textOut(nullptr, 0, 0, "x", 1));
    EXPECT_EQ(drawText(target.dc, "x", 1, nullptr, kDrawTextLeft), 0);
}

// --- The wait.

TEST_F(ContractWait, AWaitingMessageEndsTheWaitAtOnceAndStaysQueued)
{
    TestWindow window(100, 80);
    ASSERT_NE(window.handle, nullptr);
    // The queue must be empty before the quit message is posted, so that this message is the one
    // that ends the wait; pumping later would remove it.
    pump();
    postQuitMessage(4);
    // A long span: only the waiting message can end the wait before the
    // case's time runs out.
    EXPECT_TRUE(waitMessage(600u * 1000u * 1000u));
    Message m;
    ASSERT_TRUE(peekMessage(m)) << "the wait takes no message";
    EXPECT_EQ(m.msg, kMsgQuit);
    EXPECT_EQ(m.wParam, 4u);
}

TEST_F(ContractWait, AnEmptyQueueWaitsNoLongerThanAsked)
{
    TestWindow window(100, 80);
    ASSERT_NE(window.handle, nullptr);
    pump();
    // The results of the two waits are left open. What counts is that both return, a span of 0
    // included, and that the queue is still empty afterwards.
    waitMessage(0);
    waitMessage(2000);
    Message m;
    EXPECT_FALSE(peekMessage(m)) << "nothing arrived while waiting";
}

// --- Bitmap resources (tests/data, compiled in as 101, 102 and 110-115).

TEST_F(ContractResources, EachDepthLoadsAsItsOwnBitmap)
{
    // The expected depth is that of the stored resource, so a 1-bit bitmap must report 1 and not
    // the depth of the screen. A row with 0 bits expects the load to fail.
    const struct {
        uint16_t id;
        int32_t width;
        int32_t height;
        int bits;  // 0: refused
    } cases[] = {
        {101, 3, 2, 24}, {102, 2, 2, 32}, {110, 5, 3, 1},  {111, 3, 2, 4},
        {112, 3, 2, 8},  {113, 3, 2, 16}, {114, 2, 2, 32},  // BI_BITFIELDS with the standard masks
        {115, 0, 0, 0},                                     // BI_BITFIELDS with other masks
        {103, 0, 0, 0},                                     // no such resource
    };
    for (const auto& c : cases) {
        // Adds the resource number to any failure below, since the rows share the same checks.
        SCOPED_TRACE(c.id);
        Bitmap* bitmap = loadBitmapResource(c.id);
        if (c.bits == 0) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        BitmapInfo info{};
        // The call returns the number of bytes it filled in, so the full size means that every
        // field of info can be read.
        ASSERT_EQ(getBitmapInfo(bitmap, kBitmapInfoSize, &info), kBitmapInfoSize);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        EXPECT_TRUE(deleteBitmap(bitmap));
    }
}

// The pixels of a true-colour resource reach a memory context unchanged.
TEST_F(ContractResources, ATrueColourResourceCopiesAsStored)
{
    Bitmap* bitmap = loadBitmapResource(114);
    ASSERT_NE(bitmap, nullptr);
    DeviceContext* source = createMemoryDC();
    ASSERT_NE(source, nullptr);
    Bitmap* old = selectBitmap(source, bitmap);
    ASSERT_NE(old, nullptr);
    TextTarget target(2, 2, 32);
    ASSERT_NE(target.bitmap, nullptr);
    ASSERT_TRUE(blitDC(target.dc, 0, 0, 2, 2, source, 0, 0));
    // Two pixels of 4 bytes fill the line with no padding, so 8 bytes are the whole bottom line.
    // The 64 at its end is the fourth byte of the second pixel: copying between bitmaps keeps that
    // byte, while drawing text leaves the target's own.
    const uint8_t* bottom = target.bits;  // line 0: the bottom line
    EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 8), (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 64}));
    // The old bitmap is put back first, so the resource is no longer selected when it is deleted.
    selectBitmap(source, old);
    EXPECT_TRUE(deleteBitmap(bitmap));
    EXPECT_TRUE(deleteDC(source));
}

// --- The clipboard.

TEST_F(ContractClipboard, ASetTextReadsBack)
{
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"a block of numbers", "1,2,3\n-4,5,6\n"},
        {"non-ASCII", "Gr\xC3\xBC\xC3\x9F"
                      "e \xCE\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        {"CR LF kept", "7\r\n8\r\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setClipboardText(c.text));
        // The string is not empty to begin with, so the row with the empty text passes only if the
        // call really replaces the content.
        std::string read = "stale";
        ASSERT_TRUE(getClipboardText(read));
        EXPECT_EQ(read, c.text);
    }
}

TEST_F(ContractClipboard, AByteThatIsNoUtf8GoesInAsReplacement)
{
    // FF is one bad byte, and E6 97 is a three-byte letter without its last byte, which counts as
    // one; so two replacements are expected. The literal is split because a hex escape would
    // otherwise take the following b as another digit.
    ASSERT_TRUE(setClipboardText("a\xFF"
                                 "b\xE6\x97"));
    std::string read;
    ASSERT_TRUE(getClipboardText(read));
    EXPECT_EQ(read, "a\xEF\xBF\xBD"
                    "b\xEF\xBF\xBD");
}

TEST_F(ContractClipboard, TheLongestTextGoesInAndALongerOneIsRefused)
{
    ASSERT_TRUE(setClipboardText("before"));
    // One byte over the limit. The refusal must come before anything is replaced, which the read
    // below shows by finding the earlier text.
    EXPECT_FALSE(setClipboardText(std::string(kMaxClipboardText + 1, 'y').c_str()));
    EXPECT_FALSE(setClipboardText(nullptr));
    std::string read;
    ASSERT_TRUE(getClipboardText(read));
    EXPECT_EQ(read, "before");

    // Exactly the limit, which is still allowed; together with the refusal above this fixes the
    // bound to the byte.
    const std::string longest(kMaxClipboardText, 'z');
    ASSERT_TRUE(setClipboardText(longest.c_str()));
    ASSERT_TRUE(getClipboardText(read));
    EXPECT_EQ(read, longest);
}

TEST_F(ContractClipboard, AnotherProgramsTextReadsAsUtf8UpToTheBound)
{
    // The driver can place another program's text only after the backend has used the clipboard,
    // so a text of our own goes in first.
    ASSERT_TRUE(setClipboardText("ours"));
    const std::string theirs = "Stra\xC3\x9F"
                               "e,-3\n\xF0\x9F\x98\x80\n";
    ASSERT_TRUE(contract::placeClipboardText(theirs));
    std::string read;
    ASSERT_TRUE(getClipboardText(read));
    EXPECT_EQ(read, theirs);

    ASSERT_TRUE(contract::placeClipboardText(std::string(kMaxClipboardText + 1, 'w')));
    read = "stale";
    // A text from outside that is too long is refused as a whole, not cut, and the caller's string
    // is emptied so that it cannot be mistaken for the clipboard's content.
    EXPECT_FALSE(getClipboardText(read));
    EXPECT_EQ(read, "");
}

// --- File watches.

TEST_F(ContractFiles, AWatchSeesAWriteARenameOntoItsNameAndAFreshFile)
{
    const std::string watched = path("tiles.png");
    // Written before the watch begins, so that this write must not be reported as a change.
    write(watched, "first");
    FileWatch* watch = watchFile(watched.c_str());
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(fileChanged(watch)) << "nothing changed yet";
    // The three usual ways in which programs save a file. The lambdas capture nothing, so they fit
    // a plain function pointer, and they receive the fixture as an argument; that is why path and
    // write are public there.
    const struct {
        const char* name;
        void (*change)(ContractFiles& test, const std::string& file);
    } changes[] = {
        {"written in place", [](ContractFiles& test, const std::string& file) { test.write(file, "second"); }},
        {"a new file renamed onto its name",
         [](ContractFiles& test, const std::string& file) {
             const std::string temporary = test.path("tiles.png.tmp");
             test.write(temporary, "third");
             // The rename replaces the old file in one step, so the watched name now belongs to
             // another file. A watch tied to the old file instead of the name would miss this and
             // the changes after it.
             std::filesystem::rename(std::filesystem::u8path(temporary), std::filesystem::u8path(file));
             contract::fileWritten(file);
         }},
        {"removed and made again",
         [](ContractFiles& test, const std::string& file) {
             std::filesystem::remove(std::filesystem::u8path(file));
             test.write(file, "fourth");
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.name);
        c.change(*this, watched);
        EXPECT_TRUE(seenWithin(watch));
        // The notices of one change are told at most once more, together.
        for (int i = 0; i < 20; ++i)
            contract::letTimePass();
        // Takes a report that may have gathered during the pause of about 200 ms. The next
        // question then has to find nothing, and the next row starts from silence.
        fileChanged(watch);
        EXPECT_FALSE(fileChanged(watch)) << "told again with nothing new";
    }
    unwatchFile(watch);
}

TEST_F(ContractFiles, OtherFilesOfTheFolderAreNotTheWatchedOne)
{
    const std::string watched = path("tiles.png");
    FileWatch* watch = watchFile(watched.c_str());
    ASSERT_NE(watch, nullptr) << "the file need not exist yet";
    // Both files are in the watched folder, and the second name begins with the whole watched
    // name, so matching by folder or by the beginning of the name would show up here.
    write(path("other.png"), "other");
    write(path("tiles.png.tmp"), "other");
    for (int i = 0; i < 30; ++i) {
        ASSERT_FALSE(fileChanged(watch)) << "poll " << i;
        contract::letTimePass();
    }
    // Shows that the watch works and that the silence before was not that of a dead one. It also
    // covers a file that did not exist when the watch began.
    write(watched, "now");
    EXPECT_TRUE(seenWithin(watch));
    unwatchFile(watch);
}

TEST_F(ContractFiles, AFolderThatIsNotThereGivesNoWatch)
{
    // The folder must exist, though the file itself need not, as the case before shows.
    EXPECT_EQ(watchFile(path("missing/tiles.png").c_str()), nullptr);
    EXPECT_EQ(watchFile(""), nullptr);
    EXPECT_EQ(watchFile(nullptr), nullptr);
    // A null watch is accepted by both calls, so a caller whose watchFile failed can go on polling
    // and clean up without a check of its own.
    EXPECT_FALSE(fileChanged(nullptr));
    unwatchFile(nullptr);
}
