// SDL2 backend: window classes, windows, message delivery, geometry, styles,
// placement and the display.
//
// Frame model: SDL sizes a window by its client area and, with no window
// manager running, nothing draws a frame around it. The outer rectangle is
// therefore the client rectangle in screen coordinates: adjustWindowRect
// leaves a rectangle as it is and getWindowRect reports the client area's
// position and size. With a window manager its decorations lie outside
// everything this backend reports, which keeps sizes consistent.
#include "sdl_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {

struct Instance {
    int unused;
};

struct Cursor {
    int unused;
};

namespace {

// Error numbers as the last-error value reports them.
constexpr uint32_t kErrorInvalidHandle = 1400;
constexpr uint32_t kErrorClassNotFound = 1407;
constexpr uint32_t kErrorClassExists = 1410;
constexpr uint32_t kErrorNoDisplay = 21;  // "device not ready"

// Show commands beyond kShowNormal and kShow.
constexpr int kShowHide = 0;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowMinNoActive = 7;

constexpr uint32_t kStyleBorder = 0x00800000u;
constexpr uint32_t kStyleDlgFrame = 0x00400000u;

Instance gInstance;
Cursor gArrow;
uint32_t gLastError = 0;
int gVideoState = 0;  // 0 untried, 1 ready, -1 failed

// Registered class names and their procedures.
std::map<std::string, WindowProc> gClasses;

// Every window ever created, dead ones included (see NativeWindow).
std::vector<std::unique_ptr<NativeWindow>> gWindows;

bool hasFrame(uint32_t style)
{
    return (style & (kStyleBorder | kStyleDlgFrame | kStyleThickFrame)) != 0;
}

void applyStyle(NativeWindow& window)
{
    SDL_SetWindowBordered(window.sdl, hasFrame(window.style) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window.sdl, (window.style & kStyleThickFrame) ? SDL_TRUE : SDL_FALSE);
}

NativeWindow* live(NativeWindow* window)
{
    if (!sdl::isLive(window)) {
        gLastError = kErrorInvalidHandle;
        return nullptr;
    }
    return window;
}

bool hasEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void shutdown()
{
    for (auto& window : gWindows) {
        if (window->sdl)
            SDL_DestroyWindow(window->sdl);
        window->sdl = nullptr;
    }
    SDL_Quit();
}

}  // namespace

namespace detail {

bool shouldFail(Fault)
{
    return false;
}

}  // namespace detail

namespace sdl {

bool ensureVideo()
{
    if (gVideoState != 0)
        return gVideoState > 0;
    gVideoState = -1;
    // Nothing to connect to: say so, before SDL tries its drivers one by one.
    if (!hasEnv("SDL_VIDEODRIVER") && !hasEnv("DISPLAY") && !hasEnv("WAYLAND_DISPLAY")) {
        std::fputs("SDL backend: no display: neither DISPLAY nor WAYLAND_DISPLAY is set\n", stderr);
        return false;
    }
    // The program ends on signals as any other would; SDL would turn them
    // into a quit event that nothing here asks for.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Frames go through the shared-memory software path: a plain XRGB8888
    // surface that presentToWindow writes directly.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL backend: no display: %s\n", SDL_GetError());
        return false;
    }
    std::atexit(shutdown);
    // Without a display SDL may settle for its offscreen or dummy driver,
    // where a window exists but nobody can see it.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
        std::fprintf(stderr, "SDL backend: no display (video driver \"%s\"); set DISPLAY or WAYLAND_DISPLAY\n",
                     driver ? driver : "none");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Keys arrive as key events; translateMessage makes the characters.
    SDL_StopTextInput();
    gVideoState = 1;
    sdl::loadFont();
    return true;
}

bool videoReady()
{
    return gVideoState > 0;
}

bool isLive(const NativeWindow* window)
{
    if (!window)
        return false;
    for (const auto& entry : gWindows) {
        if (entry.get() == window)
            return window->sdl != nullptr;
    }
    return false;
}

NativeWindow* windowFromSdlId(uint32_t sdlId)
{
    for (const auto& entry : gWindows) {
        if (entry->sdl && entry->sdlId == sdlId)
            return entry.get();
    }
    return nullptr;
}

SDL_Window* sdlWindowOf(NativeWindow* window)
{
    return isLive(window) ? window->sdl : nullptr;
}

NativeWindow* mainWindow()
{
    for (const auto& entry : gWindows) {
        if (entry->sdl && (SDL_GetWindowFlags(entry->sdl) & SDL_WINDOW_SHOWN))
            return entry.get();
    }
    return nullptr;
}

}  // namespace sdl

Instance* getModuleInstance()
{
    return &gInstance;
}

Cursor* loadArrowCursor()
{
    // SDL's default cursor is the system arrow.
    return &gArrow;
}

bool registerClass(const WindowClass& cls)
{
    if (!cls.name || !*cls.name || !cls.proc || detail::shouldFail(detail::Fault::RegisterClass))
        return false;
    if (!gClasses.emplace(cls.name, cls.proc).second) {
        gLastError = kErrorClassExists;
        return false;
    }
    return true;
}

bool adjustWindowRect(Box&, uint32_t, bool, uint32_t)
{
    // No frame of our own: the outer rectangle is the client rectangle.
    return !detail::shouldFail(detail::Fault::AdjustWindowRect);
}

NativeWindow* createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style,
                           int32_t x, int32_t y, int32_t width, int32_t height, Instance*, void* createParam)
{
    const auto found = className ? gClasses.find(className) : gClasses.end();
    if (found == gClasses.end()) {
        gLastError = kErrorClassNotFound;
        return nullptr;
    }
    if (width <= 0 || height <= 0 || detail::shouldFail(detail::Fault::CreateWindow))
        return nullptr;
    if (!sdl::ensureVideo()) {
        gLastError = kErrorNoDisplay;
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!hasFrame(style))
        flags |= SDL_WINDOW_BORDERLESS;
    const int sdlX = x == kUseDefault ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    const int sdlY = y == kUseDefault ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    SDL_Window* sdlWindow = SDL_CreateWindow(title ? title : "", sdlX, sdlY, width, height, flags);
    if (!sdlWindow) {
        std::fprintf(stderr, "SDL backend: cannot create a window: %s\n", SDL_GetError());
        return nullptr;
    }
    auto owned = std::make_unique<NativeWindow>();
    NativeWindow* window = owned.get();
    window->sdl = sdlWindow;
    window->sdlId = SDL_GetWindowID(sdlWindow);
    window->proc = found->second;
    window->style = style;
    window->exStyle = exStyle;
    window->dc.window = window;
    window->dc.selected = nullptr;
    applyStyle(*window);
    gWindows.push_back(std::move(owned));

    CreateInfo info{createParam};
    const LParam infoParam = reinterpret_cast<LParam>(&info);
    if (window->proc(window, kMsgNcCreate, 0, infoParam) == 0 || !sdl::isLive(window)) {
        destroyWindow(window);
        return nullptr;
    }
    if (window->proc(window, kMsgCreate, 0, infoParam) == -1 || !sdl::isLive(window)) {
        destroyWindow(window);
        return nullptr;
    }
    return window;
}

bool destroyWindow(NativeWindow* window)
{
    if (!live(window) || window->destroying)
        return false;
    window->destroying = true;
    window->proc(window, kMsgDestroy, 0, 0);
    sdl::dropMessagesFor(window);
    SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
    window->destroying = false;
    return true;
}

intptr_t setUserData(NativeWindow* window, intptr_t value)
{
    if (!live(window))
        return 0;
    const intptr_t old = window->userData;
    window->userData = value;
    return old;
}

intptr_t getUserData(NativeWindow* window)
{
    return live(window) ? window->userData : 0;
}

bool showWindow(NativeWindow* window, int command)
{
    if (!live(window))
        return false;
    const Uint32 flags = SDL_GetWindowFlags(window->sdl);
    const bool wasVisible = (flags & SDL_WINDOW_SHOWN) != 0;
    switch (command) {
    case kShowHide:
        SDL_HideWindow(window->sdl);
        break;
    case kShowMinimized:
    case kShowMinNoActive:
        SDL_ShowWindow(window->sdl);
        SDL_MinimizeWindow(window->sdl);
        break;
    case kShowMaximized:
        SDL_ShowWindow(window->sdl);
        SDL_MaximizeWindow(window->sdl);
        break;
    default:
        SDL_ShowWindow(window->sdl);
        if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
            SDL_RestoreWindow(window->sdl);
        break;
    }
    return wasVisible;
}

bool updateWindow(NativeWindow* window)
{
    // Nothing is ever left to paint: the client area changes only by presents.
    return live(window) != nullptr;
}

bool getClientRect(NativeWindow* window, Box& rect)
{
    if (!live(window))
        return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window->sdl, &width, &height);
    rect = Box{0, 0, width, height};
    return true;
}

bool getWindowRect(NativeWindow* window, Box& rect)
{
    if (!live(window))
        return false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window->sdl, &x, &y);
    SDL_GetWindowSize(window->sdl, &width, &height);
    rect = Box{x, y, x + width, y + height};
    return true;
}

DeviceContext* getWindowDC(NativeWindow* window)
{
    if (!live(window) || detail::shouldFail(detail::Fault::GetWindowDC))
        return nullptr;
    return &window->dc;
}

LResult dispatchMessage(const Message& msg)
{
    if (!sdl::isLive(msg.window))
        return 0;
    return msg.window->proc(msg.window, msg.msg, msg.wParam, msg.lParam);
}

LResult defWindowProc(NativeWindow* window, uint32_t msg, WParam, LParam)
{
    switch (msg) {
    case kMsgNcCreate:
        return 1;  // go on with the creation
    case kMsgClose:
        destroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

LResult sendMessage(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam)
{
    if (!live(window))
        return 0;
    return window->proc(window, msg, wParam, lParam);
}

void debugOutput(const char* text)
{
    if (!text)
        return;
    std::fputs(text, stderr);
    const size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool setWindowPos(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, unsigned flags)
{
    if (!live(window) || detail::shouldFail(detail::Fault::SetWindowPos))
        return false;
    if (!(flags & kPosNoSize)) {
        if (width <= 0 || height <= 0)
            return false;
        SDL_SetWindowSize(window->sdl, width, height);
    }
    if (!(flags & kPosNoMove))
        SDL_SetWindowPosition(window->sdl, x, y);
    if (!(flags & kPosNoZOrder) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_SHOWN))
        SDL_RaiseWindow(window->sdl);
    // kPosFrameChanged: styles take effect when set. kPosNoCopyBits: the next
    // present repaints the client area anyway.
    return true;
}

uint32_t setWindowStyle(NativeWindow* window, uint32_t style)
{
    if (!live(window) || detail::shouldFail(detail::Fault::SetWindowStyle)) {
        gLastError = kErrorInvalidHandle;
        return 0;
    }
    const uint32_t old = window->style;
    window->style = style;
    applyStyle(*window);
    return old;
}

uint32_t setWindowExStyle(NativeWindow* window, uint32_t exStyle)
{
    if (!live(window) || detail::shouldFail(detail::Fault::SetWindowStyle)) {
        gLastError = kErrorInvalidHandle;
        return 0;
    }
    // No extended style changes anything SDL can show.
    const uint32_t old = window->exStyle;
    window->exStyle = exStyle;
    return old;
}

void setLastError(uint32_t error)
{
    gLastError = error;
}

uint32_t getLastError()
{
    return gLastError;
}

bool getWindowPlacement(NativeWindow* window, WindowPlacement& placement)
{
    if (!live(window))
        return false;
    const Uint32 flags = SDL_GetWindowFlags(window->sdl);
    if (!(flags & SDL_WINDOW_SHOWN))
        placement.showCommand = kShowHide;
    else if (flags & SDL_WINDOW_MINIMIZED)
        placement.showCommand = kShowMinimized;
    else if (flags & SDL_WINDOW_MAXIMIZED)
        placement.showCommand = kShowMaximized;
    else
        placement.showCommand = kShowNormal;
    placement.minPosition = Point{-1, -1};
    placement.maxPosition = Point{-1, -1};
    // SDL keeps no restored rectangle apart from the current one.
    return getWindowRect(window, placement.normalPosition);
}

bool setWindowPlacement(NativeWindow* window, const WindowPlacement& placement)
{
    if (!live(window) || detail::shouldFail(detail::Fault::SetWindowPlacement))
        return false;
    const Box& box = placement.normalPosition;
    const int32_t width = box.right - box.left;
    const int32_t height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return false;
    const Uint32 flags = SDL_GetWindowFlags(window->sdl);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
        SDL_RestoreWindow(window->sdl);
    SDL_SetWindowSize(window->sdl, width, height);
    SDL_SetWindowPosition(window->sdl, box.left, box.top);
    showWindow(window, placement.showCommand);
    return true;
}

bool getCurrentDisplayMode(DisplayMode& mode)
{
    if (detail::shouldFail(detail::Fault::DisplayMode) || !sdl::ensureVideo())
        return false;
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(0, &current) != 0)
        return false;
    // A 24-bit true-colour screen keeps 4 bytes per pixel: report 32, as
    // the display settings of a desktop do.
    mode.bitsPerPixel = uint32_t(SDL_BYTESPERPIXEL(current.format)) * 8;
    mode.width = uint32_t(current.w);
    mode.height = uint32_t(current.h);
    mode.frequency = uint32_t(current.refresh_rate);
    return true;
}

}  // namespace plat
