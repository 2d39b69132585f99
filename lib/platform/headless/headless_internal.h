// Shared between the files of the headless backend.
#pragma once

#include "../common/windowmanager.h"
#include "headless.h"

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
    std::vector<uint32_t> received;  // kept by the test controls

    // Client-area contents, 0xAARRGGBB, top row first; sized on demand.
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    std::vector<uint32_t> surface;
    bool discardSurface = false;  // the next present starts from black

    // The icon as setWindowIcon gave it: RGBA, top row first.
    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
    std::vector<uint8_t> icon;
};

}  // namespace plat

namespace headless {
namespace detail {

// Where the test controls (testing/) take part. Each is null in a program
// without them, which then runs as a display-free program should: nothing
// fails, dialogs are cancelled, message boxes go to standard error.
struct Hooks {
    // True when this call of the operation must fail.
    bool (*failing)(Fault fault);
    // May change the client size of a window being created; true when it did.
    bool (*clientSize)(int32_t& width, int32_t& height);
    // Runs a file dialog in place of the cancel.
    bool (*fileDialog)(plat::FileDialog& dialog, bool save);
    // Sees a message box before it is answered; may change the answer.
    void (*messageBox)(plat::NativeWindow* owner, const char* text, const char* caption, unsigned type, int& answer);
    void (*waited)(uint32_t timeoutMicroseconds);
    void (*delivered)(plat::BackendWindow& window, uint32_t msg);
    // Around a present into the window's surface, and before a surface goes.
    void (*presenting)();
    void (*presented)(const plat::BackendWindow& window, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
                      int32_t height);
    void (*surfaceEnding)(const plat::BackendWindow& window);
};
extern Hooks gHooks;

// True when this call of the operation must fail (headless_emulation.cpp).
bool failing(Fault fault);

// Each part of the backend puts its own state back to a fresh process's.
void resetVideo();
void resetEvents();

// --- The clipboard (headless_clipboard.cpp): its bytes as placed, not
// checked, so the test controls can place what another program might.
std::string& clipboard();
void resetClipboard();

// --- File watches (headless_filewatch.cpp): every live watch, which the
// test controls mark changed.
std::vector<plat::FileWatch*>& fileWatches();
void markFileChanged(const std::string& path);
void resetFileWatches();
// --- Files (headless_files.cpp): the executable's folder as the test
// controls set it, empty in a fresh process.
std::string& executableFolder();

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
