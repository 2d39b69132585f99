// Shared between the files of the headless backend.
#pragma once

#include "headless.h"
#include "../common/windowmanager.h"

#include <string>
#include <vector>

namespace plat {

// The headless part of a window of the emulated window manager.
struct BackendWindow {
    // The style the frame was last laid out for: a new style takes effect on
    // the frame only with kPosFrameChanged or a resize, as on a real desktop.
    uint32_t frameStyle = 0;
    Box outer{};  // screen coordinates
    bool visible = false;
    bool needsPaint = false;
    int showCommand = 0;
    std::vector<uint32_t> received;

    // Client-area contents, 0xAARRGGBB, top row first; sized on demand.
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    std::vector<uint32_t> surface;
    bool discardSurface = false;  // the next present starts from black
};

}  // namespace plat

namespace headless {
namespace detail {

// True when this call of the operation must fail (headless_faults.cpp).
bool failing(Fault fault);

// Each part of the backend puts its own state back to a fresh process's.
void resetFaults();
void resetVideo();
void resetEvents();
void resetFramebuffer();
void resetDialogs();

// --- Frames (headless_framebuffer.cpp).
// A window's surface is about to go: the last frame, if it is that surface,
// is recorded first.
void surfaceEnding(const plat::BackendWindow& window);

// --- Windows (headless_video.cpp).
// The window behind a handle when it is alive (or being destroyed), else
// null; unlike wm::live it leaves the last error alone.
plat::NativeWindow* liveWindow(plat::NativeWindow* handle);
// The client area in screen coordinates.
plat::Box clientBox(const plat::NativeWindow& window);

// --- Messages and input (headless_events.cpp).
void postMessage(plat::NativeWindow* window, uint32_t msg, plat::WParam wParam, plat::LParam lParam);
bool keyIsDown(int virtualKey);

}  // namespace detail
}  // namespace headless
