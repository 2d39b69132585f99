// Win32 backend: window classes, windows, message delivery, geometry,
// styles, placement and the display, each on the system call of the same
// name. Message numbers, styles and flags of platform.h are the system's
// own values, so they pass through unchanged.
#include "win32_internal.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {

namespace {

// The window's icon in the program's resources (see editor/mapeditor.rc).
constexpr WORD kIconResource = 1;

static_assert(offsetof(CREATESTRUCTA, lpCreateParams) == offsetof(CreateInfo, createParam),
              "the create message's parameter is the system's creation record");
static_assert(sizeof(Box) == sizeof(RECT) && sizeof(Point) == sizeof(POINT), "rectangles are the system's");
static_assert(kMsgCreate == WM_CREATE && kMsgDestroy == WM_DESTROY && kMsgActivate == WM_ACTIVATE
                  && kMsgPaint == WM_PAINT && kMsgClose == WM_CLOSE && kMsgQuit == WM_QUIT
                  && kMsgNcCreate == WM_NCCREATE && kMsgKeyDown == WM_KEYDOWN && kMsgKeyUp == WM_KEYUP
                  && kMsgChar == WM_CHAR && kMsgMouseWheel == WM_MOUSEWHEEL && kWheelDelta == WHEEL_DELTA
                  && kMouseShift == MK_SHIFT,
              "message numbers are the system's");
static_assert(kStylePopup == WS_POPUP && kStyleCaption == WS_CAPTION && kStyleSysMenu == WS_SYSMENU
                  && kStyleThickFrame == WS_THICKFRAME && kStyleClipSiblings == WS_CLIPSIBLINGS
                  && kStyleClipChildren == WS_CLIPCHILDREN && kExStyleAppWindow == WS_EX_APPWINDOW
                  && kClassOwnDC == CS_OWNDC && kClassHRedraw == CS_HREDRAW && kClassVRedraw == CS_VREDRAW,
              "styles are the system's");
static_assert(kPosNoSize == SWP_NOSIZE && kPosNoMove == SWP_NOMOVE && kPosNoZOrder == SWP_NOZORDER
                  && kPosFrameChanged == SWP_FRAMECHANGED && kPosNoCopyBits == SWP_NOCOPYBITS,
              "placement flags are the system's");

// What this backend keeps per window, in the window's extra bytes.
struct WindowRecord {
    WindowProc proc = nullptr;
    DeviceContext dc;  // the window's own context (class style CS_OWNDC)
    // The styles as the program set them: the system adds bits of its own
    // (WS_CLIPSIBLINGS, WS_EX_WINDOWEDGE), which the program never asked for
    // and would not expect back as the previous value.
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int32_t presentScale = 1;
    HICON icon = nullptr;  // from setWindowIcon, destroyed with the window
};

// The messages platform.h names go to the window's procedure; the system's
// other messages take the default processing directly.
bool isPlatformMessage(UINT msg)
{
    switch (msg) {
    case WM_CREATE:
    case WM_DESTROY:
    case WM_ACTIVATE:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_NCCREATE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEWHEEL: return true;
    default: return false;
    }
}

// Procedures of the registered classes, by name, and the one the window
// being created gets when its first message arrives.
std::map<std::string, WindowProc> gClasses;
// Non-null only from createWindow's call of the system until that window's WM_NCCREATE.
WindowProc gCreating = nullptr;
// The style as the caller gave it, WS_VISIBLE included, although the system is asked for the
// window without that bit.
uint32_t gCreatingStyle = 0;
uint32_t gCreatingExStyle = 0;

// Null before WM_NCCREATE has attached the record and again after WM_NCDESTROY. Offset 0 holds a
// record only in windows of classes registered here, so liveWindow and findVisible check the class
// first.
WindowRecord* recordOf(HWND hwnd)
{
    return hwnd ? reinterpret_cast<WindowRecord*>(GetWindowLongPtrA(hwnd, 0)) : nullptr;
}

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = recordOf(hwnd);
    if (!record && msg == WM_NCCREATE && gCreating) {
        record = new WindowRecord;
        record->proc = gCreating;
        gCreating = nullptr;
        record->style = gCreatingStyle;
        record->exStyle = gCreatingExStyle;
        record->dc.window = hwnd;
        SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(record));
    }
    // A few messages (WM_GETMINMAXINFO) come before the window is ours.
    if (!record)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    win32::noteWindowMessage(hwnd, msg);
    const LRESULT result = isPlatformMessage(msg)
                               ? record->proc(win32::toNative(hwnd), msg, win32::platformWParam(msg, wParam), lParam)
                               : defWindowProc(win32::toNative(hwnd), msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        if (record->dc.hdc)
            ReleaseDC(hwnd, record->dc.hdc);
        if (record->icon)
            DestroyIcon(record->icon);
        SetWindowLongPtrA(hwnd, 0, 0);
        delete record;
    }
    return result;
}

// Compares the class's procedure instead of its name, so it holds for whatever names the program
// registers.
bool isOurClass(HWND hwnd)
{
    return GetClassLongPtrA(hwnd, GCLP_WNDPROC) == reinterpret_cast<ULONG_PTR>(&windowProcedure);
}

}  // namespace

namespace win32 {

// The gate for the functions below that take a window. They return false, null or 0 on a refusal,
// and the error set here tells that from a genuine 0.
HWND liveWindow(NativeWindow* window)
{
    HWND hwnd = toHwnd(window);
    // The order matters: the class is asked only of an existing window, and the extra bytes are
    // read only once the class is known to be ours.
    if (!hwnd || !IsWindow(hwnd) || !isOurClass(hwnd) || !recordOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return hwnd;
}

// The pointer leads into the window's record and is valid only until WM_NCDESTROY.
DeviceContext* ownContextOf(HWND hwnd)
{
    WindowRecord* record = recordOf(hwnd);
    return record ? &record->dc : nullptr;
}

int32_t presentScaleOf(HWND hwnd)
{
    WindowRecord* record = recordOf(hwnd);
    return record ? record->presentScale : 1;
}

namespace {

BOOL CALLBACK findVisible(HWND hwnd, LPARAM found)
{
    if (isOurClass(hwnd) && recordOf(hwnd) && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        // FALSE ends the enumeration, so the first match stands.
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Looks only at the calling thread's windows. EnumThreadWindows also returns FALSE when the
// callback stops it, so its result says nothing and found is the answer.
HWND mainWindow()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace win32

Instance* getModuleInstance()
{
    return reinterpret_cast<Instance*>(GetModuleHandleA(nullptr));
}

// The arrow is a shared system cursor, which must not be destroyed.
Cursor* loadArrowCursor()
{
    return reinterpret_cast<Cursor*>(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
}

bool registerClass(const WindowClass& cls)
{
    // A refusal here leaves the last error as it was, unlike one by the system further down.
    if (!cls.name || !*cls.name || !cls.proc)
        return false;
    HINSTANCE instance = cls.instance ? reinterpret_cast<HINSTANCE>(cls.instance) : GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = cls.style;
    // The system gets the shared procedure; the program's own goes into gClasses under the class
    // name.
    wc.lpfnWndProc = windowProcedure;
    // Room for the one pointer that recordOf reads; the system zeroes it for each new window.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    if (!wc.hIcon)
        wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.hCursor = reinterpret_cast<HCURSOR>(cls.cursor);
    // Black until the first present, as the other backends show it.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = cls.name;
    if (!RegisterClassExA(&wc))
        return false;
    // Stored only after the system accepted the class. A second registration of the name under the
    // same instance fails above and leaves the first procedure in force.
    gClasses[cls.name] = cls.proc;
    return true;
}

// Works in place: the wanted client area goes in, the whole window's rectangle comes out. With a
// caption, a top of 0 becomes negative.
bool adjustWindowRect(Box& rect, uint32_t style, bool menu, uint32_t exStyle)
{
    return AdjustWindowRectEx(reinterpret_cast<RECT*>(&rect), style, menu ? TRUE : FALSE, exStyle) != 0;
}

NativeWindow* createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                           int32_t y, int32_t width, int32_t height, Instance* instance, void* createParam)
{
    const auto found = className ? gClasses.find(className) : gClasses.end();
    if (found == gClasses.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    HINSTANCE module = instance ? reinterpret_cast<HINSTANCE>(instance) : GetModuleHandleA(nullptr);
    gCreating = found->second;
    gCreatingStyle = style;
    gCreatingExStyle = exStyle;
    // The title is UTF-8: it goes in wide once the window is there.
    HWND hwnd = CreateWindowExA(exStyle, className, "", style & ~DWORD(WS_VISIBLE), x, y, width, height, nullptr,
                                nullptr, module, createParam);
    gCreating = nullptr;
    if (hwnd)
        win32::storeTitle(hwnd, title);
    return win32::toNative(hwnd);
}

// The window's last messages are handled before this returns, so a DeviceContext obtained from
// getWindowDC is gone afterwards.
bool destroyWindow(NativeWindow* window)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd && DestroyWindow(hwnd);
}

// Returns the previous value. The user data has its own slot, apart from the extra bytes that hold
// the record.
intptr_t setUserData(NativeWindow* window, intptr_t value)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd ? SetWindowLongPtrA(hwnd, GWLP_USERDATA, value) : 0;
}

intptr_t getUserData(NativeWindow* window)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd ? GetWindowLongPtrA(hwnd, GWLP_USERDATA) : 0;
}

namespace win32 {

bool storeTitle(HWND hwnd, const char* text)
{
    const std::wstring title = widen(text ? text : "", text ? std::strlen(text) : 0);
    // SetWindowTextW would pass the text through this window's procedure,
    // which is of the narrow character set, narrowed to the code page; the
    // wide default processing stores it whole.
    return DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str())) != 0;
}

}  // namespace win32

bool setWindowText(NativeWindow* window, const char* utf8)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd && win32::storeTitle(hwnd, utf8);
}

void setApplicationId(const char*)
{
    // Windows matches a window with its shortcut by the executable.
}

bool setWindowIcon(NativeWindow* window, const uint8_t* rgba, int32_t width, int32_t height)
{
    HWND hwnd = win32::liveWindow(window);
    if (!hwnd)
        return false;
    if (!rgba || width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A top-down 32-bit colour bitmap (blue, green, red, alpha) beside an
    // all-zero mask: the alpha channel says what shows.
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return false;
    uint8_t* out = static_cast<uint8_t*>(bits);
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
        out[i * 4 + 0] = rgba[i * 4 + 2];
        out[i * 4 + 1] = rgba[i * 4 + 1];
        out[i * 4 + 2] = rgba[i * 4 + 0];
        out[i * 4 + 3] = rgba[i * 4 + 3];
    }
    const std::vector<uint8_t> zeros((size_t(width) + 15) / 16 * 2 * size_t(height), 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, zeros.data());
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    DeleteObject(colour);
    if (mask)
        DeleteObject(mask);
    if (!icon)
        return false;
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    WindowRecord* record = recordOf(hwnd);
    if (record->icon)
        DestroyIcon(record->icon);
    record->icon = icon;
    return true;
}

// The result is the system's: whether the window was visible before, not whether the call worked.
// Showing a hidden window therefore returns false.
bool showWindow(NativeWindow* window, int command)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd && ShowWindow(hwnd, command);
}

// A pending paint is delivered straight to the window procedure, so the handler has run by the
// time this returns.
bool updateWindow(NativeWindow* window)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd && UpdateWindow(hwnd);
}

bool getClientRect(NativeWindow* window, Box& rect)
{
    HWND hwnd = win32::liveWindow(window);
    if (!hwnd || !GetClientRect(hwnd, reinterpret_cast<RECT*>(&rect)))
        return false;
    const int32_t scale = win32::presentScaleOf(hwnd);
    rect.right = toClientPixels(rect.right, scale);
    rect.bottom = toClientPixels(rect.bottom, scale);
    return true;
}

bool setPresentScale(NativeWindow* window, int32_t scale)
{
    HWND hwnd = win32::liveWindow(window);
    if (!hwnd)
        return false;
    Box client{};
    if (scale < 1 || scale > 2 || !getClientRect(window, client)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const RECT wanted{0, 0, client.right * scale, client.bottom * scale};
    RECT outer = wanted;
    AdjustWindowRectEx(&outer, DWORD(GetWindowLongPtrA(hwnd, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)));
    RECT was{};
    GetWindowRect(hwnd, &was);
    constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    RECT shown{};
    if (!SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, kKeepPlace)
        || !GetClientRect(hwnd, &shown) || shown.right != wanted.right || shown.bottom != wanted.bottom) {
        // The system would not give the whole size (a screen too small).
        SetWindowPos(hwnd, nullptr, 0, 0, was.right - was.left, was.bottom - was.top, kKeepPlace);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    recordOf(hwnd)->presentScale = scale;
    keepOnWorkArea(window);
    InvalidateRect(hwnd, nullptr, TRUE);
    return true;
}

// In screen coordinates, whereas getClientRect's left and top are 0.
bool getWindowRect(NativeWindow* window, Box& rect)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd && GetWindowRect(hwnd, reinterpret_cast<RECT*>(&rect));
}

// Fetched on first use and then reused. The caller gets a pointer it does not own.
DeviceContext* getWindowDC(NativeWindow* window)
{
    HWND hwnd = win32::liveWindow(window);
    if (!hwnd)
        return nullptr;
    DeviceContext* dc = win32::ownContextOf(hwnd);
    // The client area's context, which the class's own-DC style keeps for
    // the window's lifetime.
    if (!dc->hdc)
        dc->hdc = GetDC(hwnd);
    return dc->hdc ? dc : nullptr;
}

// A result of 0 can come from the handler or from a dead window; only the latter sets the invalid
// handle error.
LResult sendMessage(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    HWND hwnd = win32::liveWindow(window);
    return hwnd ? SendMessageA(hwnd, msg, wParam, lParam) : 0;
}

void debugOutput(const char* text)
{
    if (!text)
        return;
    OutputDebugStringA(text);
    // Also where a console or a test's log sees it.
    std::fputs(text, stderr);
    const size_t length = std::strlen(text);
    // "abc" gains a line end, "abc\n" stays as it is and an empty text gives a blank line. The
    // length test comes first so that no byte before the text is read.
    if (length == 0 || text[length - 1] != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool setWindowPos(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, unsigned flags)
{
    HWND hwnd = win32::liveWindow(window);
    // The null second argument means the top of the z-order, so the window is raised unless flags
    // holds kPosNoZOrder.
    return hwnd && SetWindowPos(hwnd, nullptr, x, y, width, height, flags);
}

namespace {

// SetWindowLongPtr with the previous value as the program set it; the last
// error is 0 after a success, as platform.h tells failures apart by it.
uint32_t setStyleOf(NativeWindow* window, int which, uint32_t value)
{
    HWND hwnd = win32::liveWindow(window);
    if (!hwnd)
        return 0;
    WindowRecord* record = recordOf(hwnd);
    uint32_t& kept = which == GWL_STYLE ? record->style : record->exStyle;
    // SetWindowLongPtr returns 0 both on failure and when the old value was 0. Clearing the error
    // first lets the next line tell them apart.
    SetLastError(0);
    if (SetWindowLongPtrA(hwnd, which, LONG_PTR(value)) == 0 && GetLastError() != 0)
        return 0;
    const uint32_t previous = kept;
    // Reached only on success; after a failure the kept value still matches the window.
    kept = value;
    SetLastError(0);
    return previous;
}

}  // namespace

// A change of frame styles shows only after setWindowPos with kPosFrameChanged, because the system
// caches the frame.
uint32_t setWindowStyle(NativeWindow* window, uint32_t style)
{
    return setStyleOf(window, GWL_STYLE, style);
}

uint32_t setWindowExStyle(NativeWindow* window, uint32_t exStyle)
{
    return setStyleOf(window, GWL_EXSTYLE, exStyle);
}

void setLastError(uint32_t error)
{
    SetLastError(error);
}

uint32_t getLastError()
{
    return GetLastError();
}

bool getWindowPlacement(NativeWindow* window, WindowPlacement& placement)
{
    HWND hwnd = win32::liveWindow(window);
    WINDOWPLACEMENT wp{};
    // The system checks length and fails the call if it is not set. On failure the caller's
    // placement is left untouched.
    wp.length = sizeof wp;
    if (!hwnd || !GetWindowPlacement(hwnd, &wp))
        return false;
    placement.showCommand = int(wp.showCmd);
    placement.minPosition = Point{wp.ptMinPosition.x, wp.ptMinPosition.y};
    placement.maxPosition = Point{wp.ptMaxPosition.x, wp.ptMaxPosition.y};
    const RECT& normal = wp.rcNormalPosition;
    placement.normalPosition = Box{normal.left, normal.top, normal.right, normal.bottom};
    return true;
}

// Applying a placement also shows, hides or minimizes the window, as showCommand says.
bool setWindowPlacement(NativeWindow* window, const WindowPlacement& placement)
{
    HWND hwnd = win32::liveWindow(window);
    if (!hwnd)
        return false;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.showCmd = UINT(placement.showCommand);
    wp.ptMinPosition = POINT{placement.minPosition.x, placement.minPosition.y};
    wp.ptMaxPosition = POINT{placement.maxPosition.x, placement.maxPosition.y};
    const Box& box = placement.normalPosition;
    wp.rcNormalPosition = RECT{box.left, box.top, box.right, box.bottom};
    return SetWindowPlacement(hwnd, &wp) != 0;
}

// Asks for the mode in use now, not the one stored for the next start; mode is filled only on
// success.
bool getCurrentDisplayMode(DisplayMode& mode)
{
    DEVMODEA devMode{};
    devMode.dmSize = sizeof devMode;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &devMode))
        return false;
    mode.bitsPerPixel = devMode.dmBitsPerPel;
    mode.width = devMode.dmPelsWidth;
    mode.height = devMode.dmPelsHeight;
    mode.frequency = devMode.dmDisplayFrequency;
    return true;
}

// With per-monitor awareness (the manifest) the screen's context reports
// the primary monitor's own DPI; 96 is a scale of 1.
int32_t getDesktopScale()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 1;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi >= 96 ? int32_t(dpi / 96) : 1;
}

bool getWorkArea(Box& area)
{
    RECT work{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        return false;
    area = Box{work.left, work.top, work.right, work.bottom};
    return true;
}

}  // namespace plat
