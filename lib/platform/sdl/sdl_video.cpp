// SDL2 backend: the native half of the emulated window manager's windows,
// geometry, styles, placement and the display.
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

void BackendWindowDeleter::operator()(BackendWindow* native) const
{
    delete native;
}

namespace {

// Show commands beyond kShowNormal and kShow.
constexpr int kShowHide = 0;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowMinNoActive = 7;

constexpr uint32_t kStyleBorder = 0x00800000u;
constexpr uint32_t kStyleDlgFrame = 0x00400000u;

int gVideoState = 0;  // 0 untried, 1 ready, -1 failed
std::string gApplicationId;

bool hasFrame(uint32_t style)
{
    return (style & (kStyleBorder | kStyleDlgFrame | kStyleThickFrame)) != 0;
}

void showStyle(SDL_Window* window, uint32_t style)
{
    SDL_SetWindowBordered(window, hasFrame(style) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(window, (style & kStyleThickFrame) ? SDL_TRUE : SDL_FALSE);
}

// The SDL window behind a live handle (setting the last error otherwise).
SDL_Window* live(NativeWindow* handle)
{
    NativeWindow* window = wm::live(handle);
    return window ? window->native->sdl : nullptr;
}

bool hasEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

void shutdown()
{
    for (const auto& window : wm::windows()) {
        if (window->native->sdl)
            SDL_DestroyWindow(window->native->sdl);
        window->native->sdl = nullptr;
    }
    SDL_Quit();
}

// A variable of the environment set while the object lives, then put back
// as it was (an empty value leaves it alone), so the programs this one
// starts get the environment it was given.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : mName(name), mSet(!value.empty())
    {
        const char* was = std::getenv(name);
        mHad = was != nullptr;
        mPrevious = was ? was : "";
        if (mSet)
            setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (!mSet)
            return;
        if (mHad)
            setenv(mName, mPrevious.c_str(), 1);
        else
            unsetenv(mName);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* mName;
    bool mSet;
    bool mHad = false;
    std::string mPrevious;
};

// SDL opens the X input method, which reads the locale's whole compose
// table (half a megabyte). Nothing here uses it: keys arrive as key codes,
// translateMessage makes the characters and SDL's text input stays off.
// An empty table is read instead. SDL 2 takes the X11 window class
// (WM_CLASS) of every window from a variable it reads here too.
bool initSdlWithoutCompose()
{
    const ScopedVariable compose("XCOMPOSEFILE", "/dev/null");
    const ScopedVariable windowClass("SDL_VIDEO_X11_WMCLASS", gApplicationId);
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

}  // namespace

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
    if (!initSdlWithoutCompose()) {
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

NativeWindow* windowFromSdlId(uint32_t sdlId)
{
    for (const auto& entry : wm::windows()) {
        if (entry->native->sdl && entry->native->sdlId == sdlId)
            return entry.get();
    }
    return nullptr;
}

SDL_Window* sdlWindowOf(NativeWindow* handle)
{
    NativeWindow* window = wm::find(handle);
    return window && window->alive ? window->native->sdl : nullptr;
}

NativeWindow* mainWindow()
{
    for (const auto& entry : wm::windows()) {
        if (entry->native->sdl && (SDL_GetWindowFlags(entry->native->sdl) & SDL_WINDOW_SHOWN))
            return entry.get();
    }
    return nullptr;
}

}  // namespace sdl

namespace wm {

uint32_t createNative(NativeWindow& window, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return kErrorInvalidParameter;
    if (!sdl::ensureVideo())
        return kErrorNotReady;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!hasFrame(window.style))
        flags |= SDL_WINDOW_BORDERLESS;
    const int sdlX = x == kUseDefault ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    const int sdlY = y == kUseDefault ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    SDL_Window* sdlWindow = SDL_CreateWindow(window.title.c_str(), sdlX, sdlY, width, height, flags);
    if (!sdlWindow) {
        std::fprintf(stderr, "SDL backend: cannot create a window: %s\n", SDL_GetError());
        return kErrorNotReady;
    }
    window.native.reset(new BackendWindow{sdlWindow, SDL_GetWindowID(sdlWindow), false});
    showStyle(sdlWindow, window.style);
    return 0;
}

void destroyNative(NativeWindow& window)
{
    sdl::dropMessagesFor(&window);
    SDL_DestroyWindow(window.native->sdl);
    window.native->sdl = nullptr;
}

uint32_t applyStyle(NativeWindow& window, uint32_t style, bool extended)
{
    // No extended style changes anything SDL can show.
    if (!extended)
        showStyle(window.native->sdl, style);
    return 0;
}

uint32_t applyTitle(NativeWindow& window, const std::string& title)
{
    SDL_SetWindowTitle(window.native->sdl, title.c_str());
    return 0;
}

uint32_t applyIcon(NativeWindow& window, const uint8_t* rgba, int32_t width, int32_t height)
{
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        return kErrorAccessDenied;
    SDL_SetWindowIcon(window.native->sdl, surface);
    SDL_FreeSurface(surface);
    return 0;
}

void noteDelivery(NativeWindow&, uint32_t)
{
}

uint32_t resizeClientArea(NativeWindow& window, int32_t width, int32_t height)
{
    SDL_SetWindowSize(window.native->sdl, width, height);
    int shownWidth = 0;
    int shownHeight = 0;
    SDL_GetWindowSize(window.native->sdl, &shownWidth, &shownHeight);
    return shownWidth == width && shownHeight == height ? 0 : kErrorAccessDenied;
}

}  // namespace wm

void setApplicationId(const char* id)
{
    gApplicationId = id ? id : "";
}

bool adjustWindowRect(Box&, uint32_t, bool, uint32_t)
{
    // No frame of our own: the outer rectangle is the client rectangle.
    return true;
}

bool showWindow(NativeWindow* window, int command)
{
    SDL_Window* sdlWindow = live(window);
    if (!sdlWindow)
        return false;
    const Uint32 flags = SDL_GetWindowFlags(sdlWindow);
    const bool wasVisible = (flags & SDL_WINDOW_SHOWN) != 0;
    switch (command) {
    case kShowHide: SDL_HideWindow(sdlWindow); break;
    case kShowMinimized:
    case kShowMinNoActive:
        SDL_ShowWindow(sdlWindow);
        SDL_MinimizeWindow(sdlWindow);
        break;
    case kShowMaximized:
        SDL_ShowWindow(sdlWindow);
        SDL_MaximizeWindow(sdlWindow);
        break;
    default:
        SDL_ShowWindow(sdlWindow);
        if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
            SDL_RestoreWindow(sdlWindow);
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
    SDL_Window* sdlWindow = live(window);
    if (!sdlWindow)
        return false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdlWindow, &width, &height);
    const int32_t scale = wm::find(window)->presentScale;
    rect = Box{0, 0, toClientPixels(width, scale), toClientPixels(height, scale)};
    return true;
}

bool getWindowRect(NativeWindow* window, Box& rect)
{
    SDL_Window* sdlWindow = live(window);
    if (!sdlWindow)
        return false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(sdlWindow, &x, &y);
    SDL_GetWindowSize(sdlWindow, &width, &height);
    rect = Box{x, y, x + width, y + height};
    return true;
}

bool setWindowPos(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, unsigned flags)
{
    SDL_Window* sdlWindow = live(window);
    if (!sdlWindow)
        return false;
    if (!(flags & kPosNoSize)) {
        if (width <= 0 || height <= 0) {
            setLastError(kErrorInvalidParameter);
            return false;
        }
        SDL_SetWindowSize(sdlWindow, width, height);
    }
    if (!(flags & kPosNoMove))
        SDL_SetWindowPosition(sdlWindow, x, y);
    if (!(flags & kPosNoZOrder) && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_SHOWN))
        SDL_RaiseWindow(sdlWindow);
    // kPosFrameChanged: styles take effect when set. kPosNoCopyBits: the next
    // present repaints the client area anyway.
    return true;
}

bool getWindowPlacement(NativeWindow* window, WindowPlacement& placement)
{
    SDL_Window* sdlWindow = live(window);
    if (!sdlWindow)
        return false;
    const Uint32 flags = SDL_GetWindowFlags(sdlWindow);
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
    SDL_Window* sdlWindow = live(window);
    if (!sdlWindow)
        return false;
    const Box& box = placement.normalPosition;
    const int32_t width = box.right - box.left;
    const int32_t height = box.bottom - box.top;
    if (width <= 0 || height <= 0) {
        setLastError(kErrorInvalidParameter);
        return false;
    }
    const Uint32 flags = SDL_GetWindowFlags(sdlWindow);
    if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
        SDL_RestoreWindow(sdlWindow);
    SDL_SetWindowSize(sdlWindow, width, height);
    SDL_SetWindowPosition(sdlWindow, box.left, box.top);
    showWindow(window, placement.showCommand);
    return true;
}

bool getCurrentDisplayMode(DisplayMode& mode)
{
    if (!sdl::ensureVideo())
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

// GDK_SCALE is the X11 desktop's window scale (an integer), as GTK reads it.
int32_t getDesktopScale()
{
    const char* value = std::getenv("GDK_SCALE");
    if (!value || !*value)
        return 1;
    char* end = nullptr;
    const long scale = std::strtol(value, &end, 10);
    return *end == '\0' && scale >= 1 && scale <= 64 ? int32_t(scale) : 1;
}

bool getWorkArea(Box& area)
{
    SDL_Rect usable;
    if (!sdl::ensureVideo() || SDL_GetDisplayUsableBounds(0, &usable) != 0)
        return false;
    area = Box{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    return true;
}

}  // namespace plat
