// Control of the headless backend, for tests: injected failures, queued
// dialog and message-box answers, and a record of everything that reached
// the window or the user. Only tests link it (jov_headless_testing); a
// shipped program runs the backend without it.
#pragma once

#include "../headless.h"

#include <string>
#include <vector>

namespace headless {

// Everything back to the state of a fresh process: windows, classes, queue,
// clock (counter 0), keys, cursor, records, faults, display size.
void reset();

// --- Failures: the next call(s) of the operation fail, as the system
// would refuse them.
void failNext(Fault fault, int times = 1);

// The client size that createWindow will give instead of the one asked for
// (once), to test a window system that refuses the exact size.
void overrideNextClientSize(int32_t width, int32_t height);

// --- Waiting. waitMessage returns at once and leaves the clock alone;
// these say how often it was called and the span it was asked for last.
int waitCount();
uint32_t lastWaitMicroseconds();

// Messages the window's procedure received, oldest first.
std::vector<uint32_t> receivedMessages(plat::NativeWindow* window);

// --- What reached the window. Each present (a block transfer into the
// window's context) is recorded as the window's whole client area after it,
// in screen pixels: at present scale 2 twice the client size each way.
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

// --- Files. The folder plat::executableFolder names (none after reset).
void setExecutableFolder(const std::string& folder);

// --- The clipboard. placeClipboard puts bytes there as another program
// might: as they are, neither checked nor repaired (a read ends at the
// first zero byte). clipboard() is what it holds. failNext with
// Fault::SetClipboardText or GetClipboardText makes the next call fail.
void placeClipboard(const std::string& bytes);
std::string clipboard();

// --- File watches. reportFileChange tells every live watch of exactly
// this path (as given to watchFile) that its file changed, as a save by
// another program would. failNext with Fault::WatchFile makes the next
// watchFile fail. fileWatchCount is the number of live watches. reset
// forgets the changes told; the watches belong to their callers and stay.
void reportFileChange(const std::string& path);
int fileWatchCount();

}  // namespace headless
