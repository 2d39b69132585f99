// An emulated window manager, for backends whose system has windows but no
// window classes, procedures or messages of the desktop model (the SDL2 and
// headless backends): the class registry, the window table and the liveness
// of handles, the user slot, the last-error value, message delivery, the
// default window procedure, creation and destruction in the model's order,
// style and title changes and the debugger output. The backend supplies the native
// half of a window through the hooks at the end and keeps its own message
// queue, geometry, painting and input.
#pragma once

#include "../presentscale.h"
#include "memorydc.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {

// Each backend's own part of a window, and its release.
struct BackendWindow;
struct BackendWindowDeleter {
    void operator()(BackendWindow* native) const;  // defined by the backend
};

// A window of the emulated window manager. Kept until wm::reset (or exit)
// even after it is destroyed, so a stale handle (and its context) stays
// valid memory whose every operation fails.
struct NativeWindow {
    std::string className;
    WindowProc proc = nullptr;
    std::string title;  // well-formed UTF-8
    uint32_t style = 0;
    uint32_t exStyle = 0;
    intptr_t userData = 0;
    bool alive = true;
    bool destroying = false;
    int32_t presentScale = 1;  // see setPresentScale
    DeviceContext dc;          // the window's own context (dc.window = this)
    std::unique_ptr<BackendWindow, BackendWindowDeleter> native;
};

namespace wm {

// The window behind a live handle (alive or being destroyed); otherwise
// null, and the last error says kErrorInvalidHandle.
NativeWindow* live(NativeWindow* handle);
// The window behind any handle this manager made, destroyed ones too.
NativeWindow* find(NativeWindow* handle);
// Every window made since the start (or the last reset), in creation order.
const std::vector<std::unique_ptr<NativeWindow>>& windows();
// Calls the window's procedure (the backend hears of it first).
LResult deliver(NativeWindow& window, uint32_t msg, WParam wParam, LParam lParam);
// registerClass of platform.h, for the backend to forward to.
bool registerClass(const WindowClass& cls);
// Everything back to a fresh process: classes, windows, last error, debugger text.
void reset();
// What debugOutput wrote since the start (or the last reset).
const std::string& debugText();

// --- Hooks, defined by the backend.
// Makes the native window for a new record (title and styles are set; the
// position may be kUseDefault). 0 on success, else the last-error value to
// report.
uint32_t createNative(NativeWindow& window, int32_t x, int32_t y, int32_t width, int32_t height);
// Takes the native window away, after kMsgDestroy has been delivered.
void destroyNative(NativeWindow& window);
// Shows a style (extended when extended) that setWindowStyle/ExStyle is
// about to store; 0 on success, else the last-error value to report (the
// old style stays).
uint32_t applyStyle(NativeWindow& window, uint32_t style, bool extended);
// Shows a title (well-formed UTF-8) that setWindowText is about to store; 0
// on success, else the last-error value to report (the old title stays).
uint32_t applyTitle(NativeWindow& window, const std::string& title);
// Shows an icon that setWindowIcon checked (sides 1 to kMaxIconSide, RGBA
// top row first); 0 on success, else the last-error value to report.
uint32_t applyIcon(NativeWindow& window, const uint8_t* rgba, int32_t width, int32_t height);
// Called before each message reaches a window's procedure.
void noteDelivery(NativeWindow& window, uint32_t msg);
// Gives the window a client area of width x height screen pixels, its
// top-left corner staying; 0 on success, else the last-error value to report.
uint32_t resizeClientArea(NativeWindow& window, int32_t width, int32_t height);

}  // namespace wm
}  // namespace plat
