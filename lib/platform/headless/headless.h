// Control of the headless backend, for tests: a virtual clock, scripted keys
// and cursor, injected window notices and failures, queued dialog answers,
// and a record of everything that reached the window or the user.
//
// Screen model: one display of displaySize() (default 1920 x 1080). A window
// with a caption has a frame: kFrameBorder pixels on the left, right and
// bottom and kFrameCaption + kFrameBorder on top; a popup has none. A window
// created at kUseDefault is placed at (kDefaultX, kDefaultY).
//
// Text model: every byte of text is a glyph box kGlyphWidth x kGlyphHeight
// pixels, advancing by kGlyphAdvance. A blank draws nothing; any other byte
// fills its box's outline (a one-pixel frame) in the text colour. Opaque mode
// first fills the whole text box with the background colour (white). The
// text box of n bytes is n * kGlyphAdvance wide and kGlyphHeight high;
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

// Everything back to the state of a fresh process: windows, classes, queue,
// clock (counter 0), keys, cursor, records, faults, display size.
void reset();

// --- Failures: the next call(s) of the operation fail, as the system
// would refuse them.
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
    Count
};
void failNext(Fault fault, int times = 1);

// --- Clock.
void advanceClock(double seconds);  // moves the counter forward
int64_t counter();

// --- Waiting. waitMessage returns at once and leaves the clock alone;
// these say how often it was called and the span it was asked for last.
int waitCount();
uint32_t lastWaitMicroseconds();

// --- Keyboard and mouse, as the hardware would report them.
void setKeyDown(int virtualKey, bool down);
void releaseAllKeys();
void setCursorScreenPos(int32_t x, int32_t y);
plat::Point cursorScreenPos();
// Sets the cursor so that it lies at (x, y) in the client area of the window.
void setCursorClientPos(int32_t x, int32_t y);

// --- The window system.
plat::NativeWindow* lastWindow();  // the most recently created window still alive, or null
bool isVisible(plat::NativeWindow* window);
std::string windowTitle(plat::NativeWindow* window);
uint32_t windowStyle(plat::NativeWindow* window);
uint32_t windowExStyle(plat::NativeWindow* window);
// Messages the window's procedure received, oldest first.
std::vector<uint32_t> receivedMessages(plat::NativeWindow* window);
// Queues notices as the window system would post them.
void postClose(plat::NativeWindow* window);                      // the close box
void postActivate(plat::NativeWindow* window, bool active, bool minimised);
void postKeyDown(plat::NativeWindow* window, int virtualKey);    // a key-down message
// A wheel message: delta in kWheelDelta units a notch, at the cursor.
void postMouseWheel(plat::NativeWindow* window, int delta, bool shift);
void postKeyUp(plat::NativeWindow* window, int virtualKey);      // a key-up message
// The client size that createWindow will give instead of the one asked for
// (once), to test a window system that refuses the exact size.
void overrideNextClientSize(int32_t width, int32_t height);
void setDisplaySize(uint32_t width, uint32_t height);
plat::DisplayMode displaySize();
bool quitPosted();
int quitCode();

// --- What reached the window. Each present (a block transfer into the
// window's context) is recorded as the window's whole client area after it.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // top row first, 0xAARRGGBB from bytes B, G, R, A; black where nothing was drawn
    uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
int presentCount();
// Steady-clock time spent inside presents since the backend was reset, so a
// benchmark can take the backend's part out of a frame.
double presentSeconds();
const Frame& lastFrame();  // the latest recorded frame (empty before any)
// The last block transfer's source rectangle and destination (client) position.
struct BlitRecord {
    int32_t sx, sy, dx, dy, width, height;
};
BlitRecord lastPresentBlock();

// --- Dialogs and message boxes.
struct DialogRecord {
    bool save = false;
    bool ownerSet = false;
    std::vector<std::string> filter;  // name, pattern, name, pattern, ...
    uint32_t filterIndex = 0;
    std::string initialFile;
    uint32_t maxFile = 0;
    std::string initialDir;
    std::string title;
    uint32_t flags = 0;
    std::string defExt;
};
// The next dialog answers with this path (chosen) or is cancelled. With no
// answer queued a dialog is cancelled. The default extension is appended to
// a path whose last component has none, as the real dialogs do.
void queueDialogChoice(const std::string& path);
void queueDialogCancel();
const std::vector<DialogRecord>& dialogs();

// A save dialog with kDlgOverwritePrompt whose chosen file exists asks
// whether to replace it: the next queued answer, or yes when none is queued.
// No returns to the dialog, which takes the next dialog answer.
void queueReplaceAnswer(bool replace);
// The paths the replace question was asked for, oldest first.
const std::vector<std::string>& replaceQuestions();

struct MessageBoxRecord {
    bool ownerSet = false;
    std::string text;
    std::string caption;
    unsigned type = 0;
};
const std::vector<MessageBoxRecord>& messageBoxes();
// The next message box answers with this button (kIdYes, kIdNo, kIdCancel,
// kIdOk). With none queued a box answers as Escape would: Cancel for
// Yes/No/Cancel, No for Yes/No, OK for OK. An answer the box has no button
// for makes it fail (0).
void queueMessageBoxAnswer(int button);

// --- Debugger output, as written.
std::string debugText();

}  // namespace headless
