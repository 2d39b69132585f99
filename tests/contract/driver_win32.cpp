// The contract's outside world for the Win32 backend, under Wine on the
// private X server of scripts/windows.sh (or on Windows itself): the person
// types and moves the mouse through SendInput, the focus is the system's
// foreground window, and the screen is read back through the screen's own
// device context.
#include "contract_driver.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace contract {
namespace {

HWND hwndOf(plat::NativeWindow* window)
{
    return reinterpret_cast<HWND>(window);
}

struct KeyName {
    const char* keysym;
    WORD vk;
};

// The X keysyms the cases name, as the keyboard's virtual keys.
constexpr KeyName kKeys[] = {
    {"Escape", VK_ESCAPE},      {"space", VK_SPACE},    {"Left", VK_LEFT},      {"Up", VK_UP},
    {"Right", VK_RIGHT},        {"Down", VK_DOWN},      {"Return", VK_RETURN},  {"Tab", VK_TAB},
    {"BackSpace", VK_BACK},     {"Shift_L", VK_LSHIFT}, {"Shift_R", VK_RSHIFT}, {"Control_L", VK_LCONTROL},
    {"Control_R", VK_RCONTROL}, {"shift", VK_LSHIFT},   {"ctrl", VK_LCONTROL},  {"control", VK_LCONTROL},
};

WORD virtualKeyOf(const std::string& keysym)
{
    if (keysym.size() == 1) {
        const char c = keysym[0];
        if (c >= 'a' && c <= 'z')
            return WORD('A' + (c - 'a'));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return WORD(c);
    }
    if (keysym.size() >= 2 && keysym[0] == 'F') {
        const int number = std::atoi(keysym.c_str() + 1);
        if (number >= 1 && number <= 24)
            return WORD(VK_F1 + number - 1);
    }
    for (const KeyName& key : kKeys) {
        if (keysym == key.keysym)
            return key.vk;
    }
    return 0;
}

void sendKey(WORD vk, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = WORD(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    if (vk == VK_RCONTROL || vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN)
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    SendInput(1, &input, sizeof input);
}

void sendMouse(DWORD flags, LONG x = 0, LONG y = 0, DWORD data = 0)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = x;
    input.mi.dy = y;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

}  // namespace

void startCase()
{
}

void letTimePass()
{
    Sleep(10);
}

namespace {

// Another program's window: the focus comes to the case's window from it,
// so that the window is told it is active even when it already was.
HWND otherWindow()
{
    static HWND other = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ContractOtherProgram";
        RegisterClassA(&wc);
        HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "Other program", WS_POPUP, 1100, 900, 20, 20, nullptr, nullptr,
                                    wc.hInstance, nullptr);
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        return hwnd;
    }();
    return other;
}

}  // namespace

bool focus(plat::NativeWindow* window, const std::string& title)
{
    HWND hwnd = FindWindowA(nullptr, title.c_str());
    if (!hwnd || hwnd != hwndOf(window))
        return false;
    SetForegroundWindow(otherWindow());
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
    return true;
}

// "a", "Shift_L", "shift+c": several separated by blanks, each pressed and
// released in turn (a modifier around its key).
void typeKeys(plat::NativeWindow*, const std::string& keys)
{
    std::istringstream words(keys);
    std::string word;
    while (words >> word) {
        const size_t plus = word.find('+');
        const WORD modifier = plus == std::string::npos ? 0 : virtualKeyOf(word.substr(0, plus));
        const WORD vk = virtualKeyOf(plus == std::string::npos ? word : word.substr(plus + 1));
        if (modifier)
            sendKey(modifier, true);
        sendKey(vk, true);
        sendKey(vk, false);
        if (modifier)
            sendKey(modifier, false);
    }
}

void holdKey(plat::NativeWindow*, const std::string& keysym, bool down)
{
    sendKey(virtualKeyOf(keysym), down);
}

void moveCursor(plat::NativeWindow* window, int32_t x, int32_t y)
{
    POINT at{x, y};
    ClientToScreen(hwndOf(window), &at);
    // Absolute positions run from 0 to 65535 across the primary screen.
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    sendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, LONG((at.x * 65536 + width / 2) / width),
              LONG((at.y * 65536 + height / 2) / height));
}

void click(plat::NativeWindow*)
{
    sendMouse(MOUSEEVENTF_LEFTDOWN);
    sendMouse(MOUSEEVENTF_LEFTUP);
}

// One notch, where the cursor is; Shift held around it as a hand would.
void turnWheel(plat::NativeWindow*, bool up, bool shift)
{
    if (shift)
        sendKey(VK_LSHIFT, true);
    sendMouse(MOUSEEVENTF_WHEEL, 0, 0, DWORD(up ? WHEEL_DELTA : -WHEEL_DELTA));
    if (shift)
        sendKey(VK_LSHIFT, false);
}

std::string windowTitle(plat::NativeWindow* window)
{
    // The text the system holds, as another program reads it: GetWindowTextW
    // would ask the window's procedure, which is of the narrow character set.
    wchar_t wide[512];
    const int length = InternalGetWindowText(hwndOf(window), wide, 512);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (length <= 0 || size <= 0)
        return std::string();
    std::string text(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, &text[0], size, nullptr, nullptr);
    return text;
}

Capture capture(plat::NativeWindow* window)
{
    Capture shot;
    HWND hwnd = hwndOf(window);
    RECT client;
    POINT origin{0, 0};
    if (!GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin) || client.right <= 0 || client.bottom <= 0)
        return shot;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = -client.bottom;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (memory && bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        if (BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY)) {
            GdiFlush();
            shot.width = client.right;
            shot.height = client.bottom;
            shot.rgb.resize(size_t(shot.width) * size_t(shot.height));
            const auto* pixels = static_cast<const uint32_t*>(bits);
            for (size_t i = 0; i < shot.rgb.size(); ++i)
                shot.rgb[i] = pixels[i] & 0x00FFFFFFu;
        }
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

plat::DisplayMode expectedDisplay()
{
    const char* width = std::getenv("JOV_E2E_SCREEN_WIDTH");
    const char* height = std::getenv("JOV_E2E_SCREEN_HEIGHT");
    plat::DisplayMode mode{32, 0, 0, 0};
    if (width && height) {
        mode.width = uint32_t(std::atoi(width));
        mode.height = uint32_t(std::atoi(height));
    }
    return mode;
}

bool placeClipboardText(const std::string& text)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (units < 0 || (units == 0 && !text.empty()))
        return false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (size_t(units) + 1) * sizeof(wchar_t));
    auto* wide = block ? static_cast<wchar_t*>(GlobalLock(block)) : nullptr;
    if (!wide) {
        if (block)
            GlobalFree(block);
        return false;
    }
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide, units);
    wide[units] = 0;
    GlobalUnlock(block);
    // The clipboard takes data only from an owner window.
    static const HWND owner =
        CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool placed = OpenClipboard(owner) && EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block);
    if (!placed)
        GlobalFree(block);
    CloseClipboard();
    return placed;
}

void fileWritten(const std::string&)
{
}

}  // namespace contract
