/*
 * Keeps the window classes, the window records, the last error and the debug text in file-wide
 * state, and builds the window calls on them. Native work is left to functions such as
 * wm::createNative and wm::applyStyle, whose nonzero result becomes the last error. Messages reach
 * a window's procedure through wm::deliver. A destroyed window is only marked as not alive: its
 * record stays in gWindows until wm::reset, so a handler still running on it keeps a valid object.
 */
#include "windowmanager.h"

#include "jovutf8.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace plat {

struct Instance {
    int unused;
};

struct Cursor {
    int unused;
};

namespace {

Instance gInstance{};
Cursor gArrow{};
std::map<std::string, WindowClass> gClasses;
std::vector<std::unique_ptr<NativeWindow>> gWindows;
uint32_t gLastError = 0;
std::string gDebugText;

// Takes a window that never finished its creation out of the living.
void discard(NativeWindow& window)
{
    wm::destroyNative(window);
    window.alive = false;
}

}  // namespace

namespace wm {

// Compares addresses without dereferencing the handle, so a stale pointer may be looked up.
NativeWindow* find(NativeWindow* handle)
{
    for (const auto& window : gWindows)
        if (window.get() == handle)
            return window.get();
    return nullptr;
}

NativeWindow* live(NativeWindow* handle)
{
    NativeWindow* window = find(handle);
    if (!window || !window->alive) {
        gLastError = kErrorInvalidHandle;
        return nullptr;
    }
    return window;
}

const std::vector<std::unique_ptr<NativeWindow>>& windows()
{
    return gWindows;
}

// A handler may create windows while it runs: gWindows can then grow, but each record has its own
// allocation, so the reference stays valid.
LResult deliver(NativeWindow& window, uint32_t msg, WParam wParam, LParam lParam)
{
    noteDelivery(window, msg);
    return window.proc ? window.proc(&window, msg, wParam, lParam) : 0;
}

// Frees the listed window records, so no handle obtained earlier may be dereferenced afterwards.
void reset()
{
    gClasses.clear();
    gWindows.clear();
    gLastError = 0;
    gDebugText.clear();
}

const std::string& debugText()
{
    return gDebugText;
}

}  // namespace wm

Instance* getModuleInstance()
{
    return &gInstance;
}

Cursor* loadArrowCursor()
{
    return &gArrow;
}

namespace wm {

bool registerClass(const WindowClass& cls)
{
    if (!cls.name || !*cls.name || !cls.proc) {
        gLastError = kErrorInvalidParameter;
        return false;
    }
    // emplace leaves an existing entry alone: the first registration of a name stays in force.
    if (!gClasses.emplace(cls.name, cls).second) {
        gLastError = kErrorClassExists;
        return false;
    }
    return true;
}

}  // namespace wm

NativeWindow* createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                           int32_t y, int32_t width, int32_t height, Instance* /*instance*/, void* createParam)
{
    const auto cls = className ? gClasses.find(className) : gClasses.end();
    if (cls == gClasses.end()) {
        gLastError = kErrorClassNotFound;
        return nullptr;
    }
    auto owned = std::make_unique<NativeWindow>();
    NativeWindow& window = *owned;
    window.className = className;
    window.proc = cls->second.proc;
    window.title = title ? utf8::repaired(title, std::strlen(title)) : "";
    window.style = style;
    window.exStyle = exStyle;
    // Marks the context as a window's own; it has no bitmap selected.
    window.dc.window = &window;
    window.dc.selected = nullptr;
    if (const uint32_t error = wm::createNative(window, x, y, width, height)) {
        gLastError = error;
        return nullptr;
    }
    // Listed before the first message, so that calls the handler makes with its handle find the
    // window.
    gWindows.push_back(std::move(owned));

    // Lives on this stack frame: handlers may use it only during the two creation messages.
    CreateInfo info{createParam};
    const LParam infoParam = reinterpret_cast<LParam>(&info);
    // A zero answer ends the creation without kMsgDestroy. The handler may have destroyed the
    // window itself, in which case discard has already run.
    if (wm::deliver(window, kMsgNcCreate, 0, infoParam) == 0) {
        if (window.alive)
            discard(window);
        return nullptr;
    }
    if (!window.alive)
        return nullptr;
    // From here on a refusal goes through destroyWindow, so the handler does receive kMsgDestroy.
    if (wm::deliver(window, kMsgCreate, 0, infoParam) == -1) {
        destroyWindow(&window);
        return nullptr;
    }
    // The handler may have destroyed the window and still answered with success.
    return window.alive ? &window : nullptr;
}

bool destroyWindow(NativeWindow* handle)
{
    NativeWindow* window = wm::live(handle);
    if (!window || window->destroying)
        return false;
    // Set before the message, so that a destroyWindow call from the handler returns false instead
    // of recursing. The window is still alive during kMsgDestroy, and its user data can be read.
    window->destroying = true;
    wm::deliver(*window, kMsgDestroy, 0, 0);
    discard(*window);
    return true;
}

// 0 is both the failure result and a possible old value. Success leaves the last error alone, so a
// caller can tell them apart by calling setLastError(0) first.
intptr_t setUserData(NativeWindow* handle, intptr_t value)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return 0;
    const intptr_t old = window->userData;
    window->userData = value;
    return old;
}

intptr_t getUserData(NativeWindow* handle)
{
    const NativeWindow* window = wm::live(handle);
    return window ? window->userData : 0;
}

LResult dispatchMessage(const Message& msg)
{
    // find rather than live: a message for a window destroyed in the meantime is dropped without
    // touching the last error.
    NativeWindow* window = wm::find(msg.window);
    if (!window || !window->alive)
        return 0;
    return wm::deliver(*window, msg.msg, msg.wParam, msg.lParam);
}

LResult defWindowProc(NativeWindow* window, uint32_t msg, WParam, LParam)
{
    switch (msg) {
    case kMsgNcCreate: return 1;  // go on with the creation
    case kMsgClose: destroyWindow(window); return 0;
    default: return 0;
    }
}

LResult sendMessage(NativeWindow* handle, uint32_t msg, WParam wParam, LParam lParam)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return 0;
    return wm::deliver(*window, msg, wParam, lParam);
}

void debugOutput(const char* text)
{
    if (!text)
        return;
    // Recorded exactly as given; only the copy on stderr gets a line end when the text lacks one.
    gDebugText += text;
    std::fputs(text, stderr);
    const size_t length = std::strlen(text);
    if (length == 0 || text[length - 1] != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

namespace {

// The member pointer picks style or exStyle. The record changes only after the native window has
// accepted the value, so a failure leaves both the field and its meaning as before.
uint32_t replaceStyle(NativeWindow* handle, uint32_t NativeWindow::*field, uint32_t value)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return 0;
    if (const uint32_t error = wm::applyStyle(*window, value, field == &NativeWindow::exStyle)) {
        gLastError = error;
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

bool setWindowIcon(NativeWindow* handle, const uint8_t* rgba, int32_t width, int32_t height)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    if (!rgba || width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide) {
        gLastError = kErrorInvalidParameter;
        return false;
    }
    if (const uint32_t error = wm::applyIcon(*window, rgba, width, height)) {
        gLastError = error;
        return false;
    }
    return true;
}

bool setWindowText(NativeWindow* handle, const char* text)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    // A null text clears the title. The repaired form is applied first and recorded only on
    // success.
    std::string title = text ? utf8::repaired(text, std::strlen(text)) : "";
    if (const uint32_t error = wm::applyTitle(*window, title)) {
        gLastError = error;
        return false;
    }
    window->title = std::move(title);
    return true;
}

bool setPresentScale(NativeWindow* handle, int32_t scale)
{
    NativeWindow* window = wm::live(handle);
    if (!window)
        return false;
    Box client{};
    if (scale < 1 || scale > 2 || !getClientRect(handle, client)) {
        gLastError = kErrorInvalidParameter;
        return false;
    }
    // A client area of 640 x 480 at scale 2 asks for 1280 x 960. The new scale is recorded only
    // once the resize has succeeded.
    if (const uint32_t error = wm::resizeClientArea(*window, client.right * scale, client.bottom * scale)) {
        gLastError = error;
        return false;
    }
    window->presentScale = scale;
    keepOnWorkArea(handle);
    return true;
}

void setLastError(uint32_t error)
{
    gLastError = error;
}

uint32_t getLastError()
{
    return gLastError;
}

}  // namespace plat
