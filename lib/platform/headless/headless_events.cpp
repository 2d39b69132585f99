// Messages, the virtual clock, and the scripted keyboard and cursor of the
// headless backend.
#include "headless_internal.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <deque>

namespace headless {
namespace {

// A queued message with Shift as it was when the message was posted:
// translateMessage reads it as of the message, not as of the call.
struct Queued {
    plat::Message message;
    bool shift;
};
std::deque<Queued> gQueue;
// The message peekMessage returned last, and Shift as it was with it.
plat::Message gRetrieved{nullptr, 0, 0, 0};
bool gRetrievedShift = false;

// Shift as of the message: the one it was posted with when it is the one
// just retrieved, else Shift now.
bool shiftFor(const plat::Message& msg)
{
    const bool retrieved = msg.window == gRetrieved.window && msg.msg == gRetrieved.msg
                           && msg.wParam == gRetrieved.wParam && msg.lParam == gRetrieved.lParam;
    return retrieved ? gRetrievedShift : detail::keyIsDown(plat::kVkShift);
}
bool gQuitPending = false;  // delivered once the queue has run dry
bool gQuitPosted = false;   // ever, since reset
int gQuitCode = 0;

int64_t gCounter = 0;

// A key reads as down while it is held, and also on the first poll after a
// press that was already released: a tap between two polls is not lost.
// The side keys of Shift and Ctrl (0xA0-0xA3) count for the neutral key
// too, and latch it. Another key's press latches Shift and Ctrl if held.
constexpr int kVkLShift = 0xA0;
constexpr int kVkRShift = 0xA1;
constexpr int kVkLControl = 0xA2;
constexpr int kVkRControl = 0xA3;
std::array<bool, 256> gKeyDown{};
std::array<bool, 256> gKeyLatched{};
plat::Point gCursor{0, 0};
// A key, a button, the wheel or a move since takeInputArrived last asked.
bool gInputArrived = false;

bool validKey(int virtualKey)
{
    return virtualKey >= 0 && virtualKey < int(gKeyDown.size());
}

// The neutral key of a side key, or the key itself.
int neutralKey(int virtualKey)
{
    if (virtualKey == kVkLShift || virtualKey == kVkRShift)
        return plat::kVkShift;
    if (virtualKey == kVkLControl || virtualKey == kVkRControl)
        return plat::kVkControl;
    return virtualKey;
}

// A keyboard key that is none of Shift, Ctrl and Alt, nor a mouse button.
bool chordKey(int virtualKey)
{
    constexpr int kVkMenu = 0x12;
    constexpr int kVkLMenu = 0xA4;
    constexpr int kVkRMenu = 0xA5;
    const int neutral = neutralKey(virtualKey);
    const bool button = virtualKey == plat::kVkLButton || virtualKey == plat::kVkRButton
                        || virtualKey == plat::kVkMButton || virtualKey == 0x05 || virtualKey == 0x06;
    return !button && neutral != plat::kVkShift && neutral != plat::kVkControl && virtualKey != kVkMenu
           && virtualKey != kVkLMenu && virtualKey != kVkRMenu;
}

bool heldNow(int virtualKey)
{
    const size_t slot = size_t(virtualKey);
    if (virtualKey == plat::kVkShift)
        return gKeyDown[slot] || gKeyDown[kVkLShift] || gKeyDown[kVkRShift];
    if (virtualKey == plat::kVkControl)
        return gKeyDown[slot] || gKeyDown[kVkLControl] || gKeyDown[kVkRControl];
    return gKeyDown[slot];
}

// The character a key-down stands for, or 0 for a key that types nothing.
char typedChar(plat::WParam key, bool shift)
{
    if (key == plat::WParam(plat::kVkSpace) || (key >= '0' && key <= '9'))
        return char(key);
    if (key >= 'A' && key <= 'Z')
        return shift ? char(key) : char(key - 'A' + 'a');
    return 0;
}

// a - b, saturated to the 32-bit range.
int32_t offset(int32_t a, int32_t b)
{
    const int64_t value = int64_t(a) - int64_t(b);
    return int32_t(std::clamp(value, int64_t(INT32_MIN), int64_t(INT32_MAX)));
}

bool takeQueued(plat::Message& msg)
{
    while (!gQueue.empty()) {
        msg = gQueue.front().message;
        gRetrieved = msg;
        gRetrievedShift = gQueue.front().shift;
        gQueue.pop_front();
        // Messages for a window destroyed meanwhile went with it.
        if (!msg.window || detail::liveWindow(msg.window))
            return true;
    }
    return false;
}

}  // namespace

void advanceClock(double seconds)
{
    if (!(seconds > 0.0))
        return;  // the counter never goes back
    gCounter += int64_t(std::llround(seconds * double(kCounterFrequency)));
}

int64_t counter()
{
    return gCounter;
}

void setKeyDown(int virtualKey, bool down)
{
    if (!validKey(virtualKey))
        return;
    // A press of a key already down is a repeat: no news.
    if (down != gKeyDown[size_t(virtualKey)])
        gInputArrived = true;
    gKeyDown[size_t(virtualKey)] = down;
    if (!down)
        return;
    gKeyLatched[size_t(virtualKey)] = true;
    gKeyLatched[size_t(neutralKey(virtualKey))] = true;
    // The modifiers held at a key's press go with it until the next poll.
    if (chordKey(virtualKey)) {
        for (int modifier : {plat::kVkShift, plat::kVkControl})
            if (heldNow(modifier))
                gKeyLatched[size_t(modifier)] = true;
    }
}

void releaseAllKeys()
{
    gKeyDown.fill(false);
    gKeyLatched.fill(false);
}

void setCursorScreenPos(int32_t x, int32_t y)
{
    gInputArrived = gInputArrived || x != gCursor.x || y != gCursor.y;
    gCursor = plat::Point{x, y};
}

plat::Point cursorScreenPos()
{
    return gCursor;
}

void setCursorClientPos(int32_t x, int32_t y)
{
    plat::NativeWindow* window = lastWindow();
    const plat::Box client = window ? detail::clientBox(*window) : plat::Box{0, 0, 0, 0};
    const int64_t scale = window ? window->presentScale : 1;
    setCursorScreenPos(offset(int32_t(std::clamp<int64_t>(x * scale, INT32_MIN, INT32_MAX)), -client.left),
                       offset(int32_t(std::clamp<int64_t>(y * scale, INT32_MIN, INT32_MAX)), -client.top));
}

void postClose(plat::NativeWindow* window)
{
    detail::postMessage(window, plat::kMsgClose, 0, 0);
}

void postActivate(plat::NativeWindow* window, bool active, bool minimised)
{
    const plat::WParam low = active ? plat::kActive : plat::kInactive;
    const plat::WParam high = minimised ? 1 : 0;
    detail::postMessage(window, plat::kMsgActivate, (high << 16) | low, 0);
}

void postKeyDown(plat::NativeWindow* window, int virtualKey)
{
    gInputArrived = true;
    detail::postMessage(window, plat::kMsgKeyDown, plat::WParam(virtualKey), 0);
}

void postMouseWheel(plat::NativeWindow* window, int delta, bool shift)
{
    const plat::WParam turn = plat::WParam(uint16_t(int16_t(delta))) << 16;
    const plat::WParam keys = shift ? plat::kMouseShift : 0;
    const plat::LParam where = plat::LParam(uint16_t(gCursor.x)) | plat::LParam(uint16_t(gCursor.y)) << 16;
    gInputArrived = true;
    detail::postMessage(window, plat::kMsgMouseWheel, turn | keys, where);
}

void postKeyUp(plat::NativeWindow* window, int virtualKey)
{
    gInputArrived = true;
    detail::postMessage(window, plat::kMsgKeyUp, plat::WParam(virtualKey), 0);
}

bool quitPosted()
{
    return gQuitPosted;
}

int quitCode()
{
    return gQuitCode;
}

namespace detail {

void postMessage(plat::NativeWindow* window, uint32_t msg, plat::WParam wParam, plat::LParam lParam)
{
    gQueue.push_back(Queued{plat::Message{window, msg, wParam, lParam}, keyIsDown(plat::kVkShift)});
}

bool keyIsDown(int virtualKey)
{
    return validKey(virtualKey) && heldNow(virtualKey);
}

void resetEvents()
{
    gQueue.clear();
    gRetrieved = plat::Message{nullptr, 0, 0, 0};
    gRetrievedShift = false;
    gQuitPending = false;
    gQuitPosted = false;
    gQuitCode = 0;
    gCounter = 0;
    releaseAllKeys();
    gCursor = plat::Point{0, 0};
    gInputArrived = false;
}

}  // namespace detail
}  // namespace headless

namespace plat {

using headless::detail::liveWindow;

// Posted messages come first; the quit message only once they have run dry.
bool peekMessage(Message& msg)
{
    if (headless::takeQueued(msg))
        return true;
    if (headless::gQuitPending) {
        headless::gQuitPending = false;
        msg = Message{nullptr, kMsgQuit, WParam(intptr_t(headless::gQuitCode)), 0};
        return true;
    }
    return false;
}

// Nothing arrives but what is posted, and time moves only when it is moved:
// waiting returns at once.
bool waitMessage(uint32_t timeoutMicroseconds)
{
    if (headless::detail::gHooks.waited)
        headless::detail::gHooks.waited(timeoutMicroseconds);
    return !headless::gQueue.empty() || headless::gQuitPending;
}

bool takeInputArrived()
{
    const bool arrived = headless::gInputArrived;
    headless::gInputArrived = false;
    return arrived;
}

void translateMessage(const Message& msg)
{
    if (msg.msg != kMsgKeyDown || !liveWindow(msg.window))
        return;
    const bool shift = headless::shiftFor(msg);
    const char typed = headless::typedChar(msg.wParam, shift);
    if (typed)
        headless::gQueue.push_front(headless::Queued{Message{msg.window, kMsgChar, WParam(uint8_t(typed)), 0}, shift});
}

void postQuitMessage(int exitCode)
{
    headless::gQuitPending = true;
    headless::gQuitPosted = true;
    headless::gQuitCode = exitCode;
}

bool queryPerformanceFrequency(int64_t& countsPerSecond)
{
    if (headless::detail::failing(headless::Fault::PerformanceFrequency)) {
        countsPerSecond = 0;
        return false;
    }
    countsPerSecond = headless::kCounterFrequency;
    return true;
}

bool queryPerformanceCounter(int64_t& count)
{
    count = headless::gCounter;
    return true;
}

int16_t getAsyncKeyState(int virtualKey)
{
    if (!headless::validKey(virtualKey))
        return 0;
    const size_t slot = size_t(virtualKey);
    const bool down = headless::heldNow(virtualKey) || headless::gKeyLatched[slot];
    headless::gKeyLatched[slot] = false;
    return down ? int16_t(0x8000 - 0x10000) : int16_t(0);
}

bool getCursorPos(Point& screenPos)
{
    screenPos = headless::gCursor;
    return true;
}

bool setCursorPos(int32_t x, int32_t y)
{
    headless::gCursor = Point{x, y};
    return true;
}

bool screenToClient(NativeWindow* handle, Point& pos)
{
    const NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    const Box client = headless::detail::clientBox(*window);
    pos.x = toClientPixels(int64_t(pos.x) - client.left, window->presentScale);
    pos.y = toClientPixels(int64_t(pos.y) - client.top, window->presentScale);
    return true;
}

}  // namespace plat
