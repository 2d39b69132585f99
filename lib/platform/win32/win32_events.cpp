// Win32 backend: the message loop calls, the default window procedure, the
// key table, the cursor and the clock.
#include "win32_internal.h"

#include <mmsystem.h>

#include <algorithm>

namespace plat {
namespace {

constexpr int kKeyCount = 256;
constexpr int16_t kDownBit = int16_t(0x8000);

// The message peekMessage handed out last, whole (time, cursor position),
// for translateMessage and dispatchMessage.
MSG gLast{};
// A key, button, wheel or mouse-move message since takeInputArrived.
bool gInputArrived = false;

// Presses taken from the queue since the last poll of each key: the system
// reports only whether a key is down at the call.
bool gLatched[kKeyCount];

// The keys for a round of polls, taken at its first poll: a call to the
// system for each of 256 keys every frame is what an idle program would
// spend its time on (under Wine each is a request to its server). Any
// peekMessage starts a new round.
BYTE gKeys[kKeyCount];
bool gRoundStale = true;

// The thread's key state, which changes only as the thread takes input
// messages from its queue or its focus moves: asked for again only then.
BYTE gQueueKeys[kKeyCount];
bool gQueueKeysStale = true;

bool isInputMessage(UINT msg)
{
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)
           || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCXBUTTONDBLCLK);
}

// The mouse buttons the queue left down are read again from the system as
// they are now: a button let go outside the window reaches no queue of ours.
constexpr int kButtons[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};

// The window of ours with the keyboard focus, from its focus messages;
// null while the focus is elsewhere.
HWND gFocus = nullptr;

// The thread's key state follows its queue only while one of its windows
// has the focus; otherwise a key let go in another program would stay down
// here, and every key is read from the system as it is now.
void takeKeys()
{
    gRoundStale = false;
    if (gFocus && gQueueKeysStale)
        gQueueKeysStale = !GetKeyboardState(gQueueKeys);
    if (!gFocus || gQueueKeysStale) {
        for (int vk = 0; vk < kKeyCount; ++vk)
            gKeys[vk] = (GetAsyncKeyState(vk) & 0x8000) ? 0x80 : 0;
        return;
    }
    std::copy(std::begin(gQueueKeys), std::end(gQueueKeys), std::begin(gKeys));
    for (int vk : kButtons)
        if ((gKeys[vk] & 0x80) && !(GetAsyncKeyState(vk) & 0x8000))
            gKeys[vk] = 0;
}

// The cursor as the last mouse message over a window of ours had it, good
// until the system reports that it left that window (TrackMouseEvent):
// asking the system every frame is a round trip to the window server
// under Wine. Null gCursorOver: ask.
HWND gCursorOver = nullptr;
POINT gCursorAt{};

void noteCursor(const MSG& msg)
{
    if (msg.message == WM_MOUSELEAVE) {
        if (msg.hwnd == gCursorOver)
            gCursorOver = nullptr;
        return;
    }
    // The wheel goes to the focus, wherever the cursor is.
    const bool overWindow = msg.message >= WM_MOUSEMOVE && msg.message <= WM_XBUTTONDBLCLK
                            && msg.message != WM_MOUSEWHEEL && msg.message != WM_MOUSEHWHEEL;
    if (!overWindow || !msg.hwnd)
        return;
    if (msg.hwnd != gCursorOver) {
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = msg.hwnd;
        gCursorOver = TrackMouseEvent(&track) ? msg.hwnd : nullptr;
    }
    gCursorAt = msg.pt;
}

// The side key of a Shift or Ctrl message, from its scan code and extended
// bit; 0 for other keys.
int sideKeyOf(WPARAM vk, LPARAM lParam)
{
    if (vk == VK_SHIFT)
        return int(MapVirtualKeyA(UINT(lParam >> 16) & 0xFF, MAPVK_VSC_TO_VK_EX));
    if (vk == VK_CONTROL)
        return (lParam & (1 << 24)) ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU)
        return (lParam & (1 << 24)) ? VK_RMENU : VK_LMENU;
    return 0;
}

void latch(int vk)
{
    if (vk > 0 && vk < kKeyCount)
        gLatched[vk] = true;
}

// Every press the program takes from its queue is latched, the side key of
// Shift, Ctrl and Alt beside the neutral one. Any other key latches Shift
// and Ctrl as they were at its message (GetKeyState follows the queue).
void latchPress(const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        latch(int(msg.wParam));
        latch(sideKeyOf(msg.wParam, msg.lParam));
        if (msg.wParam != VK_SHIFT && msg.wParam != VK_CONTROL && msg.wParam != VK_MENU) {
            if (GetKeyState(VK_SHIFT) < 0)
                latch(VK_SHIFT);
            if (GetKeyState(VK_CONTROL) < 0)
                latch(VK_CONTROL);
        }
        break;
    case WM_LBUTTONDOWN: latch(VK_LBUTTON); break;
    case WM_RBUTTONDOWN: latch(VK_RBUTTON); break;
    case WM_MBUTTONDOWN: latch(VK_MBUTTON); break;
    default: break;
    }
}

// How late the frame timer fires, in microseconds: later waits end that
// much early. It follows, in small steps, a lateness that nine waits in
// ten stay within, so that rare long delays do not pull it up.
constexpr double kMaxLateness = 2000.0;
constexpr double kLatenessStepUp = 9.0;
constexpr double kLatenessStepDown = 1.0;
double gLateness = 0.0;

void learnLateness(double late)
{
    gLateness = std::clamp(gLateness + (late > gLateness ? kLatenessStepUp : -kLatenessStepDown), 0.0, kMaxLateness);
}

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// The timer the rest between frames waits on, made once for the program's
// life: a high-resolution one where the system has it, otherwise a normal
// one with the system's timer at 1 ms. Null when neither can be made.
HANDLE frameTimer()
{
    static HANDLE timer = [] {
        const DWORD access = TIMER_MODIFY_STATE | SYNCHRONIZE;
        HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, access);
        if (made)
            return made;
        timeBeginPeriod(1);
        return CreateWaitableTimerExW(nullptr, nullptr, 0, access);
    }();
    return timer;
}

MSG toSystem(const Message& msg)
{
    if (gLast.hwnd == win32::toHwnd(msg.window) && gLast.message == msg.msg && gLast.wParam == msg.wParam
        && gLast.lParam == msg.lParam)
        return gLast;
    MSG system{};
    system.hwnd = win32::toHwnd(msg.window);
    system.message = msg.msg;
    system.wParam = msg.wParam;
    system.lParam = msg.lParam;
    system.time = DWORD(GetMessageTime());
    return system;
}

}  // namespace

namespace win32 {

WParam platformWParam(UINT msg, WPARAM wParam)
{
    // The wheel's key bits keep only Shift: the buttons and Ctrl are not part
    // of the message's form.
    if (msg == WM_MOUSEWHEEL)
        return (wParam & 0xFFFF0000u) | (wParam & MK_SHIFT);
    return wParam;
}

void noteWindowMessage(HWND hwnd, UINT msg)
{
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_ACTIVATE || msg == WM_ACTIVATEAPP)
        gQueueKeysStale = true;
    if (msg == WM_SETFOCUS)
        gFocus = hwnd;
    else if ((msg == WM_KILLFOCUS || msg == WM_NCDESTROY) && gFocus == hwnd)
        gFocus = nullptr;
    if (msg == WM_NCDESTROY && gCursorOver == hwnd)
        gCursorOver = nullptr;
}

void forgetInputAfterModal()
{
    for (bool& latched : gLatched)
        latched = false;
    gRoundStale = true;
    gQueueKeysStale = true;
    gCursorOver = nullptr;
    MSG pending;
    while (PeekMessageA(&pending, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

}  // namespace win32

bool peekMessage(Message& msg)
{
    gRoundStale = true;
    MSG system;
    if (!PeekMessageA(&system, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (isInputMessage(system.message)) {
        gQueueKeysStale = true;
        // A frame follows input over the client area; a held key's repeats
        // (bit 30: the key was down already) are no news.
        const bool nonClient = system.message <= WM_NCXBUTTONDBLCLK;
        const bool repeat =
            (system.message == WM_KEYDOWN || system.message == WM_SYSKEYDOWN) && (system.lParam & (1 << 30));
        if (!nonClient && !repeat)
            gInputArrived = true;
    }
    gLast = system;
    latchPress(system);
    noteCursor(system);
    msg = Message{win32::toNative(system.hwnd), system.message, win32::platformWParam(system.message, system.wParam),
                  system.lParam};
    return true;
}

bool waitMessage(uint32_t timeoutMicroseconds)
{
    const int64_t span = int64_t(timeoutMicroseconds) - int64_t(gLateness);
    // Within the wake-up latency of the frame: no rest, and no look at the
    // queue either, which the caller takes next.
    if (span <= 0)
        return false;
    HANDLE timer = frameTimer();
    int64_t frequency = 0;
    int64_t start = 0;
    queryPerformanceFrequency(frequency);
    queryPerformanceCounter(start);
    // Due time in 100-nanosecond units, negative: relative to now.
    LARGE_INTEGER due;
    due.QuadPart = -span * 10;
    if (!timer || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        const DWORD ms = DWORD((span + 999) / 1000);
        return MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
    }
    // MWMO_INPUTAVAILABLE: a message already queued, seen or not, ends the
    // wait at once, so the queue needs no look first.
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 + 1) {
        CancelWaitableTimer(timer);
        return true;
    }
    int64_t now = 0;
    queryPerformanceCounter(now);
    if (frequency > 0)
        learnLateness(double(now - start) * 1e6 / double(frequency) - double(span));
    return false;
}

bool takeInputArrived()
{
    const bool arrived = gInputArrived;
    gInputArrived = false;
    return arrived;
}

void translateMessage(const Message& msg)
{
    const MSG system = toSystem(msg);
    TranslateMessage(&system);
}

LResult dispatchMessage(const Message& msg)
{
    const MSG system = toSystem(msg);
    return DispatchMessageA(&system);
}

LResult defWindowProc(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    HWND hwnd = win32::toHwnd(window);
    switch (msg) {
    case WM_ERASEBKGND:
        // The paint below draws the whole area from the last present.
        if (win32::repaintFromLastPresent(hwnd, nullptr))
            return 1;
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        if (dc) {
            win32::repaintFromLastPresent(hwnd, dc);
            EndPaint(hwnd, &paint);
        }
        return 0;
    }
    case WM_NCDESTROY: win32::forgetPresentsTo(hwnd); break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void postQuitMessage(int exitCode)
{
    PostQuitMessage(exitCode);
}

int16_t getAsyncKeyState(int virtualKey)
{
    if (virtualKey <= 0 || virtualKey >= kKeyCount)
        return 0;
    if (gRoundStale)
        takeKeys();
    const bool latched = gLatched[virtualKey];
    gLatched[virtualKey] = false;
    return (latched || (gKeys[virtualKey] & 0x80)) ? kDownBit : 0;
}

bool getCursorPos(Point& screenPos)
{
    if (gCursorOver) {
        screenPos = Point{gCursorAt.x, gCursorAt.y};
        return true;
    }
    POINT pos;
    if (!GetCursorPos(&pos))
        return false;
    screenPos = Point{pos.x, pos.y};
    return true;
}

bool setCursorPos(int32_t x, int32_t y)
{
    // Asked for again until a mouse message says where it went.
    gCursorOver = nullptr;
    return SetCursorPos(x, y) != 0;
}

bool screenToClient(NativeWindow* window, Point& pos)
{
    HWND hwnd = win32::liveWindow(window);
    if (!hwnd || !ScreenToClient(hwnd, reinterpret_cast<POINT*>(&pos)))
        return false;
    const int32_t scale = win32::presentScaleOf(hwnd);
    pos.x = toClientPixels(pos.x, scale);
    pos.y = toClientPixels(pos.y, scale);
    return true;
}

bool queryPerformanceFrequency(int64_t& countsPerSecond)
{
    LARGE_INTEGER value;
    if (!QueryPerformanceFrequency(&value))
        return false;
    countsPerSecond = value.QuadPart;
    return countsPerSecond > 0;
}

bool queryPerformanceCounter(int64_t& count)
{
    LARGE_INTEGER value;
    if (!QueryPerformanceCounter(&value))
        return false;
    count = value.QuadPart;
    return true;
}

}  // namespace plat
