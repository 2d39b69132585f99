// The headless window system: classes, windows, geometry, placement, the
// display, and the debugger output.
#include "headless_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace plat {

struct Instance {
    int unused;
};

struct Cursor {
    int unused;
};

}  // namespace plat

namespace headless {
namespace {

constexpr uint32_t kErrorInvalidHandle = 1400;
constexpr uint32_t kErrorClassExists = 1410;
constexpr uint32_t kErrorAccessDenied = 5;

plat::Instance gInstance{};
plat::Cursor gArrow{};

std::map<std::string, plat::WindowClass> gClasses;
std::vector<std::unique_ptr<plat::NativeWindow>> gWindows;  // creation order
uint32_t gLastError = 0;
bool gOverrideClient = false;
int32_t gOverrideWidth = 0;
int32_t gOverrideHeight = 0;
plat::DisplayMode gDisplay{32, 1920, 1080, 60};
std::string gDebugText;

struct FrameInsets {
    int32_t left, top, right, bottom;
};

// The frame model: a caption style gets a border and a caption, anything
// else (a popup among them) none.
FrameInsets frameFor(uint32_t style)
{
    if ((style & plat::kStyleCaption) == 0)
        return {0, 0, 0, 0};
    return {kFrameBorder, kFrameCaption + kFrameBorder, kFrameBorder, kFrameBorder};
}

// Window sides are kept within what a bitmap may have, so that the client
// surface can always be allocated.
int32_t clampSide(int32_t side)
{
    return std::clamp(side, int32_t(0), plat::kMaxBitmapSide);
}

// Positions stay far enough from the integer limits that a position plus a
// side never overflows.
int32_t clampPosition(int64_t position)
{
    constexpr int64_t kLimit = int64_t(1) << 30;
    return int32_t(std::clamp(position, -kLimit, kLimit));
}

// The length from one edge to the other, as a side: clamped, never overflowing.
int32_t span(int32_t from, int32_t to)
{
    return int32_t(std::clamp(int64_t(to) - int64_t(from), int64_t(0), int64_t(plat::kMaxBitmapSide)));
}

void setOuterSize(plat::NativeWindow& window, int32_t width, int32_t height)
{
    window.outer.right = window.outer.left + clampSide(width);
    window.outer.bottom = window.outer.top + clampSide(height);
}

// Grows or shrinks the outer rectangle so that the client area has this size.
void setClientArea(plat::NativeWindow& window, int32_t width, int32_t height)
{
    const FrameInsets f = frameFor(window.frameStyle);
    setOuterSize(window, f.left + f.right + clampSide(width), f.top + f.bottom + clampSide(height));
}

plat::NativeWindow* findAny(plat::NativeWindow* handle)
{
    for (const auto& window : gWindows)
        if (window.get() == handle)
            return window.get();
    return nullptr;
}

}  // namespace

plat::NativeWindow* lastWindow()
{
    for (auto it = gWindows.rbegin(); it != gWindows.rend(); ++it)
        if ((*it)->alive)
            return it->get();
    return nullptr;
}

bool isVisible(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = detail::liveWindow(window);
    return w && w->visible;
}

std::string windowTitle(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = findAny(window);
    return w ? w->title : std::string();
}

uint32_t windowStyle(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = findAny(window);
    return w ? w->style : 0;
}

uint32_t windowExStyle(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = findAny(window);
    return w ? w->exStyle : 0;
}

std::vector<uint32_t> receivedMessages(plat::NativeWindow* window)
{
    const plat::NativeWindow* w = findAny(window);
    return w ? w->received : std::vector<uint32_t>();
}

void overrideNextClientSize(int32_t width, int32_t height)
{
    gOverrideClient = true;
    gOverrideWidth = width;
    gOverrideHeight = height;
}

void setDisplaySize(uint32_t width, uint32_t height)
{
    gDisplay.width = width;
    gDisplay.height = height;
}

plat::DisplayMode displaySize()
{
    return gDisplay;
}

std::string debugText()
{
    return gDebugText;
}

namespace detail {

plat::NativeWindow* liveWindow(plat::NativeWindow* handle)
{
    plat::NativeWindow* window = findAny(handle);
    return window && window->alive ? window : nullptr;
}

plat::Box clientBox(const plat::NativeWindow& window)
{
    const FrameInsets f = frameFor(window.frameStyle);
    plat::Box box;
    box.left = window.outer.left + f.left;
    box.top = window.outer.top + f.top;
    box.right = std::max(box.left, window.outer.right - f.right);
    box.bottom = std::max(box.top, window.outer.bottom - f.bottom);
    return box;
}

plat::LResult deliver(plat::NativeWindow& window, uint32_t msg, plat::WParam wParam, plat::LParam lParam)
{
    window.received.push_back(msg);
    return window.proc ? window.proc(&window, msg, wParam, lParam) : 0;
}

void resetVideo()
{
    gClasses.clear();
    gWindows.clear();
    gLastError = 0;
    gOverrideClient = false;
    gOverrideWidth = 0;
    gOverrideHeight = 0;
    gDisplay = plat::DisplayMode{32, 1920, 1080, 60};
    gDebugText.clear();
}

}  // namespace detail
}  // namespace headless

namespace plat {

using headless::detail::liveWindow;
using detail::Fault;
using detail::shouldFail;

Instance* getModuleInstance()
{
    return &headless::gInstance;
}

Cursor* loadArrowCursor()
{
    return &headless::gArrow;
}

bool registerClass(const WindowClass& cls)
{
    if (!cls.name || !*cls.name || !cls.proc || shouldFail(Fault::RegisterClass))
        return false;
    if (headless::gClasses.count(cls.name)) {
        headless::gLastError = headless::kErrorClassExists;
        return false;
    }
    headless::gClasses[cls.name] = cls;
    return true;
}

bool adjustWindowRect(Box& rect, uint32_t style, bool /*menu: this system has no menu bars*/, uint32_t /*exStyle*/)
{
    if (shouldFail(Fault::AdjustWindowRect))
        return false;
    const headless::FrameInsets f = headless::frameFor(style);
    rect.left = headless::clampPosition(int64_t(rect.left) - f.left);
    rect.top = headless::clampPosition(int64_t(rect.top) - f.top);
    rect.right = headless::clampPosition(int64_t(rect.right) + f.right);
    rect.bottom = headless::clampPosition(int64_t(rect.bottom) + f.bottom);
    return true;
}

NativeWindow* createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                           int32_t y, int32_t width, int32_t height, Instance* /*instance*/, void* createParam)
{
    if (!className || shouldFail(Fault::CreateWindow))
        return nullptr;
    const auto cls = headless::gClasses.find(className);
    if (cls == headless::gClasses.end())
        return nullptr;

    headless::gWindows.push_back(std::make_unique<NativeWindow>());
    NativeWindow& window = *headless::gWindows.back();
    window.className = className;
    window.proc = cls->second.proc;
    window.title = title ? title : "";
    window.style = style;
    window.exStyle = exStyle;
    window.frameStyle = style;
    window.dc.window = &window;
    window.dc.selected = nullptr;
    window.outer.left = x == kUseDefault ? headless::kDefaultX : headless::clampPosition(x);
    window.outer.top = y == kUseDefault ? headless::kDefaultY : headless::clampPosition(y);
    headless::setOuterSize(window, width, height);

    if (headless::gOverrideClient) {
        headless::gOverrideClient = false;
        headless::setClientArea(window, headless::gOverrideWidth, headless::gOverrideHeight);
    } else if (shouldFail(Fault::ClientRectMismatch)) {
        // The system trims the window: one line short of what was asked.
        const Box client = headless::detail::clientBox(window);
        headless::setClientArea(window, client.right - client.left, client.bottom - client.top - 1);
    }

    CreateInfo info{createParam};
    const LParam infoParam = reinterpret_cast<LParam>(&info);
    if (headless::detail::deliver(window, kMsgNcCreate, 0, infoParam) == 0) {
        window.alive = false;
        return nullptr;
    }
    if (headless::detail::deliver(window, kMsgCreate, 0, infoParam) == -1) {
        destroyWindow(&window);
        return nullptr;
    }
    return &window;
}

bool destroyWindow(NativeWindow* handle)
{
    NativeWindow* window = liveWindow(handle);
    if (!window || window->destroying)
        return false;
    window->destroying = true;
    window->visible = false;
    headless::detail::deliver(*window, kMsgDestroy, 0, 0);
    window->alive = false;
    return true;
}

intptr_t setUserData(NativeWindow* handle, intptr_t value)
{
    NativeWindow* window = liveWindow(handle);
    if (!window)
        return 0;
    const intptr_t old = window->userData;
    window->userData = value;
    return old;
}

intptr_t getUserData(NativeWindow* handle)
{
    const NativeWindow* window = liveWindow(handle);
    return window ? window->userData : 0;
}

bool showWindow(NativeWindow* handle, int command)
{
    NativeWindow* window = liveWindow(handle);
    if (!window)
        return false;
    const bool wasVisible = window->visible;
    window->visible = command != 0;
    window->showCommand = command;
    if (window->visible && !wasVisible)
        window->needsPaint = true;
    return wasVisible;
}

bool updateWindow(NativeWindow* handle)
{
    NativeWindow* window = liveWindow(handle);
    if (!window)
        return false;
    if (window->needsPaint) {
        window->needsPaint = false;
        headless::detail::deliver(*window, kMsgPaint, 0, 0);
    }
    return true;
}

bool getClientRect(NativeWindow* handle, Box& rect)
{
    const NativeWindow* window = liveWindow(handle);
    if (!window)
        return false;
    const Box client = headless::detail::clientBox(*window);
    rect = Box{0, 0, client.right - client.left, client.bottom - client.top};
    return true;
}

bool getWindowRect(NativeWindow* handle, Box& rect)
{
    const NativeWindow* window = liveWindow(handle);
    if (!window)
        return false;
    rect = window->outer;
    return true;
}

DeviceContext* getWindowDC(NativeWindow* handle)
{
    NativeWindow* window = liveWindow(handle);
    if (!window || shouldFail(Fault::GetWindowDC))
        return nullptr;
    return &window->dc;
}

void debugOutput(const char* text)
{
    if (!text)
        return;
    headless::gDebugText += text;
    std::fputs(text, stderr);
    const size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n')
        std::fputc('\n', stderr);
}

bool setWindowPos(NativeWindow* handle, int32_t x, int32_t y, int32_t width, int32_t height, unsigned flags)
{
    NativeWindow* window = liveWindow(handle);
    if (!window) {
        headless::gLastError = headless::kErrorInvalidHandle;
        return false;
    }
    if (shouldFail(Fault::SetWindowPos)) {
        headless::gLastError = headless::kErrorAccessDenied;
        return false;
    }
    const int32_t oldWidth = window->outer.right - window->outer.left;
    const int32_t oldHeight = window->outer.bottom - window->outer.top;
    if (!(flags & kPosNoMove)) {
        window->outer.left = headless::clampPosition(x);
        window->outer.top = headless::clampPosition(y);
        headless::setOuterSize(*window, oldWidth, oldHeight);
    }
    const bool resize = !(flags & kPosNoSize);
    if (resize)
        headless::setOuterSize(*window, width, height);
    if (resize || (flags & kPosFrameChanged))
        window->frameStyle = window->style;
    if (flags & kPosNoCopyBits)
        window->discardSurface = true;
    return true;
}

namespace {

uint32_t replaceStyle(NativeWindow* handle, uint32_t NativeWindow::*field, uint32_t value)
{
    NativeWindow* window = liveWindow(handle);
    if (!window) {
        headless::gLastError = headless::kErrorInvalidHandle;
        return 0;
    }
    if (shouldFail(Fault::SetWindowStyle)) {
        headless::gLastError = headless::kErrorAccessDenied;
        return 0;
    }
    const uint32_t previous = window->*field;
    window->*field = value;
    return previous;
}

}  // namespace

uint32_t setWindowStyle(NativeWindow* window, uint32_t style)
{
    return replaceStyle(window, &NativeWindow::style, style);
}

uint32_t setWindowExStyle(NativeWindow* window, uint32_t exStyle)
{
    return replaceStyle(window, &NativeWindow::exStyle, exStyle);
}

void setLastError(uint32_t error)
{
    headless::gLastError = error;
}

uint32_t getLastError()
{
    return headless::gLastError;
}

bool getWindowPlacement(NativeWindow* handle, WindowPlacement& placement)
{
    const NativeWindow* window = liveWindow(handle);
    if (!window)
        return false;
    placement.showCommand = window->visible ? kShowNormal : 0;
    placement.minPosition = Point{-1, -1};
    placement.maxPosition = Point{-1, -1};
    placement.normalPosition = window->outer;
    return true;
}

bool setWindowPlacement(NativeWindow* handle, const WindowPlacement& placement)
{
    NativeWindow* window = liveWindow(handle);
    if (!window || shouldFail(Fault::SetWindowPlacement))
        return false;
    const Box& normal = placement.normalPosition;
    window->outer.left = headless::clampPosition(normal.left);
    window->outer.top = headless::clampPosition(normal.top);
    headless::setOuterSize(*window, headless::span(normal.left, normal.right),
                           headless::span(normal.top, normal.bottom));
    window->frameStyle = window->style;
    showWindow(window, placement.showCommand);
    return true;
}

bool getCurrentDisplayMode(DisplayMode& mode)
{
    if (shouldFail(Fault::DisplayMode))
        return false;
    mode = headless::gDisplay;
    return true;
}

}  // namespace plat
