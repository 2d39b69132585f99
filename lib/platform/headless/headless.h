// The headless backend, for programs without a display: a virtual display,
// clock, keyboard and cursor, which move only through the functions below.
// A file dialog is cancelled; a message box writes its caption and text to
// standard error and answers as Escape would. A file watch sees no change
// on the disk by itself: the test controls report one. The test controls (failures,
// dialog answers, records) are in testing/headless_testing.h.
//
// Screen model: one display of displaySize() (default 1920 x 1080). A window
// with a caption has a frame: kFrameBorder pixels on the left, right and
// bottom and kFrameCaption + kFrameBorder on top; a popup has none. A window
// created at kUseDefault is placed at (kDefaultX, kDefaultY).
//
// Text model: text is UTF-8, and every code point is a glyph box
// kGlyphWidth x kGlyphHeight pixels, advancing by kGlyphAdvance; a byte that
// is no UTF-8 reads as U+FFFD, one box for each maximal subpart of an
// ill-formed sequence. A blank draws nothing; any other code point fills its
// box's outline (a one-pixel frame) in the text colour. Opaque mode first
// fills the whole text box with the background colour (white). The text box
// of n code points is n * kGlyphAdvance wide and kGlyphHeight high;
// kDrawTextRight puts its right edge on rect.right; kDrawTextCalcRect gives
// that box without drawing.
#pragma once

#include "../platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

constexpr int kFrameBorder = 4;
constexpr int kFrameCaption = 24;
constexpr int kDefaultX = 100;
constexpr int kDefaultY = 80;
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 12;
constexpr int kGlyphAdvance = 8;
constexpr int64_t kCounterFrequency = 10000000;  // counts per second

// --- The operations the system may refuse (headless::failNext makes them fail).
enum class Fault {
    CreateMemoryDC,
    CreateDibSection,
    SelectBitmap,
    DeleteBitmap,
    DeleteDC,
    LoadBitmapResource,
    RegisterClass,
    CreateWindow,
    ClientRectMismatch,
    GetWindowDC,
    PerformanceFrequency,
    SetWindowPos,
    SetWindowStyle,
    AdjustWindowRect,
    SetWindowPlacement,
    DisplayMode,
    SetClipboardText,
    GetClipboardText,
    WatchFile,
    Count
};

// --- Clock.
void advanceClock(double seconds);  // moves the counter forward
int64_t counter();

// --- Keyboard and mouse, as the hardware would report them.
void setKeyDown(int virtualKey, bool down);
void releaseAllKeys();
void setCursorScreenPos(int32_t x, int32_t y);
plat::Point cursorScreenPos();
// Sets the cursor so that it lies at (x, y) in the client area of the window
// (on the top-left screen pixel of that client pixel).
void setCursorClientPos(int32_t x, int32_t y);

// --- The window system.
plat::NativeWindow* lastWindow();  // the most recently created window still alive, or null
bool isVisible(plat::NativeWindow* window);
std::string windowTitle(plat::NativeWindow* window);
uint32_t windowStyle(plat::NativeWindow* window);
uint32_t windowExStyle(plat::NativeWindow* window);
// The name setApplicationId gave, empty before.
std::string applicationId();
// The window's icon as setWindowIcon gave it (RGBA, top row first); empty
// with both sides 0 before.
struct Icon {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};
Icon windowIcon(plat::NativeWindow* window);
// Queues notices as the window system would post them.
void postClose(plat::NativeWindow* window);  // the close box
void postActivate(plat::NativeWindow* window, bool active, bool minimised);
void postKeyDown(plat::NativeWindow* window, int virtualKey);  // a key-down message
// A wheel message: delta in kWheelDelta units a notch, at the cursor.
void postMouseWheel(plat::NativeWindow* window, int delta, bool shift);
void postKeyUp(plat::NativeWindow* window, int virtualKey);  // a key-up message
void setDisplaySize(uint32_t width, uint32_t height);
plat::DisplayMode displaySize();
// The scale getDesktopScale reports (default 1); the work area is the display.
void setDesktopScale(int32_t scale);
bool quitPosted();
int quitCode();

// --- Debugger output, as written.
std::string debugText();

}  // namespace headless
