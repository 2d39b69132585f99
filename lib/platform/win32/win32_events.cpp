// Win32 backend: the message loop calls, the default window procedure, the
// key table, the cursor and the clock.
#include "win32_internal.h"

namespace plat {
namespace {

constexpr int kKeyCount = 256;
constexpr int16_t kDownBit = int16_t(0x8000);

// The message peekMessage handed out last, whole (time, cursor position),
// for translateMessage and dispatchMessage.
MSG gLast{};

MSG toSystem(const Message& msg)
{
    if (gLast.hwnd == win32::toHwnd(msg.window) && gLast.message == msg.msg && gLast.wParam == msg.wParam &&
        gLast.lParam == msg.lParam)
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

void forgetInputAfterModal()
{
    // Reading a key forgets that it was pressed since the last reading.
    for (int vk = 1; vk < kKeyCount; ++vk)
        GetAsyncKeyState(vk);
    MSG pending;
    while (PeekMessageA(&pending, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

}  // namespace win32

bool peekMessage(Message& msg)
{
    MSG system;
    if (!PeekMessageA(&system, nullptr, 0, 0, PM_REMOVE))
        return false;
    gLast = system;
    msg = Message{win32::toNative(system.hwnd), system.message, system.wParam, system.lParam};
    return true;
}

bool waitMessage(uint32_t timeoutMicroseconds)
{
    // Rounded up: a rest shorter than asked would wake before the frame.
    const DWORD milliseconds = DWORD((uint64_t(timeoutMicroseconds) + 999) / 1000);
    // MWMO_INPUTAVAILABLE: input already seen but not yet taken wakes too.
    const DWORD woke = MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return woke == WAIT_OBJECT_0;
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
    case WM_NCDESTROY:
        win32::forgetPresentsTo(hwnd);
        break;
    default:
        break;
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
    // High bit: down now; low bit: pressed since the previous reading, so a
    // tap between two polls is seen too.
    const SHORT state = GetAsyncKeyState(virtualKey);
    return (state & 0x8001) ? kDownBit : 0;
}

bool getCursorPos(Point& screenPos)
{
    POINT pos;
    if (!GetCursorPos(&pos))
        return false;
    screenPos = Point{pos.x, pos.y};
    return true;
}

bool setCursorPos(int32_t x, int32_t y)
{
    return SetCursorPos(x, y) != 0;
}

bool screenToClient(NativeWindow* window, Point& pos)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd && ScreenToClient(hwnd, reinterpret_cast<POINT*>(&pos));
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
