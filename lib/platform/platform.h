// The platform layer: every operation the library and the editor need from
// the system, in one list. A backend (headless/, sdl/) defines each function
// declared here; portable code includes only this header.
//
// The model is a classic desktop window system: memory device contexts with
// bitmaps selected into them, windows bound to a procedure that receives
// messages, a polled key table, a high-resolution counter, modal dialogs.
// Results follow that model too: null handles, false or 0 mean failure.
// Message numbers, style bits, dialog flags and key codes are the window
// system's own.
//
// Where this layer promises more than the window system does, every backend
// keeps the promise itself (tests/contract/ checks each one on each
// backend):
// - text never writes the fourth byte of a 32-bit pixel (the system's own
//   text output writes 0 there); see textOut;
// - getAsyncKeyState latches a press until the next poll of that key, so a
//   tap shorter than a frame still reads as down once (the system reports
//   only the state at the call in the high bit); a key pressed while Shift
//   or Ctrl is down latches that modifier too, so a chord whose modifier
//   goes up before the poll still reads as the chord;
// - waitMessage returns in time for the next frame, the backend's wake-up
//   latency taken off the span it is given.
// Box is the one rectangle type here; callers convert at their edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// ---------------------------------------------------------------------------
// Handles. Opaque outside the backends.
struct DeviceContext;
struct Bitmap;
struct NativeWindow;
struct Instance;
struct Cursor;

struct Point {
    int32_t x;
    int32_t y;
};

// Same layout as the library's Rect: right and bottom exclusive.
struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// ---------------------------------------------------------------------------
// Memory device contexts and bitmaps. Pixel memory is plain memory in every
// backend: bottom-up lines, 24 or 32 bits per pixel, bytes blue, green, red
// (and a fourth byte nobody but the library interprets), each line padded to
// a multiple of 4 bytes.

// Uncompressed header of a device-independent bitmap (40 bytes).
struct BitmapHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: bottom-up lines
    uint16_t planes = 1;
    uint16_t bitCount = 0;     // 24 or 32
    uint32_t compression = 0;  // kCompressionRgb
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
constexpr uint32_t kCompressionRgb = 0;

// Description of a bitmap as getBitmapInfo fills it: 24 bytes.
struct BitmapInfo {
    int32_t type;
    int32_t width;
    int32_t height;
    int32_t widthBytes;
    uint16_t planes;
    uint16_t bitsPerPixel;
    uint32_t reserved;
};
constexpr int kBitmapInfoSize = 24;
static_assert(sizeof(BitmapInfo) == kBitmapInfoSize, "bitmap description is 24 bytes");

// Largest side and byte count a bitmap may have; larger requests fail.
constexpr int32_t kMaxBitmapSide = 16384;
constexpr int64_t kMaxBitmapBytes = int64_t(1) << 30;

// A new memory context compatible with the screen; it starts with a 1 x 1
// stock bitmap selected. Null on failure.
DeviceContext* createMemoryDC();
// A bitmap of the header's size whose pixel memory is zero-filled; *bits
// receives the first byte of line 0. Null (and *bits null) on failure,
// including sizes outside the limits above or bit counts other than 24/32.
Bitmap* createDibSection(DeviceContext* dc, const BitmapHeader& header, uint8_t** bits);
// Selects the bitmap into the context and returns the one selected before,
// or null on failure (null arguments, or a bitmap selected elsewhere).
Bitmap* selectBitmap(DeviceContext* dc, Bitmap* bitmap);
// Deletes a bitmap that is not selected into any context. False otherwise.
bool deleteBitmap(Bitmap* bitmap);
// Deletes a memory context (its stock bitmap with it). False for null or a
// window's context.
bool deleteDC(DeviceContext* dc);
// Copies a width x height block from src at (sx, sy) to dst at (dx, dy),
// top-left origin on both sides, clipped to both bitmaps (never reads or
// writes outside them). dst may be a window's context: the block then goes
// to the window. Converts between 24 and 32 bits per pixel. False on failure.
bool blitDC(DeviceContext* dst, int32_t dx, int32_t dy, int32_t width, int32_t height, DeviceContext* src, int32_t sx,
            int32_t sy);
// Fills *info with the bitmap's description and returns the number of bytes
// written (kBitmapInfoSize), or 0 when size is too small or bitmap is null.
int getBitmapInfo(Bitmap* bitmap, int size, BitmapInfo* info);

// Bitmap resources: BMP files compiled into the executable (see the CMake
// function jov_add_bitmap_resources), loaded in their own depth (1, 4, 8,
// 16, 24 or 32 bits; getBitmapInfo tells which; 32 bits may be BI_BITFIELDS
// with the masks 0x00FF0000, 0x0000FF00, 0x000000FF). Null when no resource
// has that id or it cannot be decoded (other masks among them). Only 24- and
// 32-bit bitmaps take part in blitDC. The caller deletes the bitmap.
Bitmap* loadBitmapResource(uint16_t id);

// ---------------------------------------------------------------------------
// Text into a device context, with the context's font (a system sans-serif in
// the real backend). Only glyph strokes change pixels in transparent mode;
// opaque mode first fills the text's box with the background colour. In
// every mode the fourth byte of a 32-bit pixel is left as it was, in every
// backend. Text goes into memory contexts (24 or 32 bits per pixel) only.
constexpr int kBkTransparent = 1;
constexpr int kBkOpaque = 2;  // default: the text's box is filled with the background colour
constexpr unsigned kDrawTextLeft = 0x0;
constexpr unsigned kDrawTextRight = 0x2;
constexpr unsigned kDrawTextCalcRect = 0x400;  // only measure: rect gets the text's box, nothing is drawn

int setBkMode(DeviceContext* dc, int mode);  // previous mode, 0 on failure
int getBkMode(DeviceContext* dc);
// Colours in the form 0x00BBGGRR (red in the lowest byte). Default black.
constexpr uint32_t kInvalidColor = 0xFFFFFFFFu;
uint32_t setTextColor(DeviceContext* dc, uint32_t color);  // previous colour, kInvalidColor on failure
uint32_t getTextColor(DeviceContext* dc);                  // kInvalidColor for a null context
// Text is UTF-8 in every backend: a byte that is no UTF-8 shows as U+FFFD,
// one for each maximal subpart of an ill-formed sequence.
// Text with the top-left of its box at (x, y). len bytes of text.
bool textOut(DeviceContext* dc, int32_t x, int32_t y, const char* text, int len);
// Text on the top line of rect, left- or right-aligned (kDrawText*), clipped
// to rect. len < 0: up to the terminating zero. Returns the line height, 0 on
// failure. With kDrawTextCalcRect nothing is drawn: rect's right and bottom
// become left + the text's width and top + the line height.
int drawText(DeviceContext* dc, const char* text, int len, Box* rect, unsigned format);

// ---------------------------------------------------------------------------
// Windows and messages.
using LResult = intptr_t;
using WParam = uintptr_t;
using LParam = intptr_t;
using WindowProc = LResult (*)(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam);

// Message numbers.
constexpr uint32_t kMsgCreate = 0x0001;  // lParam: const CreateInfo*
constexpr uint32_t kMsgDestroy = 0x0002;
constexpr uint32_t kMsgActivate = 0x0006;  // wParam low word: kInactive / kActive / kClickActive; high word: minimised
constexpr uint32_t kMsgPaint = 0x000F;
constexpr uint32_t kMsgClose = 0x0010;     // default processing destroys the window
constexpr uint32_t kMsgQuit = 0x0012;      // wParam: exit value
constexpr uint32_t kMsgNcCreate = 0x0081;  // arrives before kMsgCreate
constexpr uint32_t kMsgKeyDown = 0x0100;   // wParam: virtual-key number
constexpr uint32_t kMsgKeyUp = 0x0101;
constexpr uint32_t kMsgChar = 0x0102;  // posted by translateMessage for printable keys
// wParam high word: signed wheel turn, kWheelDelta a notch, positive away
// from the user; low word: kMouseShift while Shift is down. lParam: cursor
// screen position, x in the low word, y in the high word.
constexpr uint32_t kMsgMouseWheel = 0x020A;
constexpr int kWheelDelta = 120;
constexpr uint32_t kMouseShift = 0x0004;

constexpr uint16_t kInactive = 0;
constexpr uint16_t kActive = 1;
constexpr uint16_t kClickActive = 2;

struct CreateInfo {
    void* createParam;  // the last argument of createWindow
};

struct Message {
    NativeWindow* window;
    uint32_t msg;
    WParam wParam;
    LParam lParam;
};

// Window styles (bits) and the default-position value.
constexpr uint32_t kStylePopup = 0x80000000u;
constexpr uint32_t kStyleClipSiblings = 0x04000000u;
constexpr uint32_t kStyleClipChildren = 0x02000000u;
constexpr uint32_t kStyleCaption = 0x00C00000u;
constexpr uint32_t kStyleSysMenu = 0x00080000u;
constexpr uint32_t kStyleThickFrame = 0x00040000u;
constexpr uint32_t kExStyleAppWindow = 0x00040000u;
constexpr int32_t kUseDefault = int32_t(0x80000000u);

// Class styles.
constexpr uint32_t kClassOwnDC = 0x0020;
constexpr uint32_t kClassHRedraw = 0x0002;
constexpr uint32_t kClassVRedraw = 0x0001;

struct WindowClass {
    uint32_t style;
    WindowProc proc;
    Instance* instance;
    Cursor* cursor;
    const char* name;
};

Instance* getModuleInstance();
Cursor* loadArrowCursor();                   // the shared system arrow; never freed
bool registerClass(const WindowClass& cls);  // false when it cannot be registered (or the name is taken)

// Grows a client rectangle in place to the outer window rectangle for the
// styles (no menu when menu is false). The real backend's frame may be empty.
bool adjustWindowRect(Box& rect, uint32_t style, bool menu, uint32_t exStyle);

// Creates a window of the registered class. Before it returns, the class's
// procedure receives kMsgNcCreate and then kMsgCreate with a CreateInfo that
// carries createParam. x or y kUseDefault: the system chooses. The window is
// hidden until showWindow. The title is UTF-8, as in setWindowText. Null on
// failure (unknown class, no display, ...).
NativeWindow* createWindow(uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x,
                           int32_t y, int32_t width, int32_t height, Instance* instance, void* createParam);
// Destroys the window: its procedure receives kMsgDestroy first.
bool destroyWindow(NativeWindow* window);

// One pointer-sized slot per window, 0 until set. setUserData returns the old value.
intptr_t setUserData(NativeWindow* window, intptr_t value);
intptr_t getUserData(NativeWindow* window);

constexpr int kShowNormal = 1;
constexpr int kShow = 5;
bool showWindow(NativeWindow* window, int command);  // true if it was visible before
bool updateWindow(NativeWindow* window);

// Sets the window's title (its caption, and its name to the window
// manager): UTF-8, a byte that is no UTF-8 shown as U+FFFD; null is empty.
// False for a window that is gone, or never was.
bool setWindowText(NativeWindow* window, const char* utf8);

// The program's name to the desktop, by which a dock or task bar matches
// its windows with its menu entry (X11's WM_CLASS): called before anything
// else of this layer, as the SDL backend reads it when it first opens the
// display. Where the system names programs by their executable (Windows),
// nothing changes.
void setApplicationId(const char* id);
// The window's icon: width x height pixels of 8-bit RGBA, top row first,
// alpha not premultiplied; sides 1 to kMaxIconSide. False for a window
// that is gone, another size, or when the system refuses.
constexpr int32_t kMaxIconSide = 256;
bool setWindowIcon(NativeWindow* window, const uint8_t* rgba, int32_t width, int32_t height);

bool getClientRect(NativeWindow* window, Box& rect);  // left, top 0
bool getWindowRect(NativeWindow* window, Box& rect);  // outer, screen coordinates
DeviceContext* getWindowDC(NativeWindow* window);     // null on failure; owned by the window

// Takes the next waiting message (any window of this thread) without
// blocking: false when none is waiting. Pending system events are turned
// into messages here.
bool peekMessage(Message& msg);
// Rests until a message may be waiting or timeoutMicroseconds have passed,
// whichever comes first; returns at once when one is already waiting. Takes
// no message. True when it returned for a message (a caller peeks again
// either way: a system event may turn into no message at all). Every
// backend wakes no later than the timeout plus its timer's latency; the
// headless backend returns at once (its test controls record the span).
bool waitMessage(uint32_t timeoutMicroseconds);
// True when keyboard or mouse input (a key's press or release, a button, the
// wheel, a move) came in for this thread's windows since the last call; a
// held key's repeats do not count. The frame limiter asks it so that a frame
// can follow input at once.
bool takeInputArrived();
void translateMessage(const Message& msg);
LResult dispatchMessage(const Message& msg);
LResult defWindowProc(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam);
void postQuitMessage(int exitCode);
LResult sendMessage(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam);

// Debugger output: standard error on this platform.
void debugOutput(const char* text);

// ---------------------------------------------------------------------------
// Window geometry, styles, placement, display.
constexpr unsigned kPosNoSize = 0x0001;
constexpr unsigned kPosNoMove = 0x0002;
constexpr unsigned kPosNoZOrder = 0x0004;
constexpr unsigned kPosFrameChanged = 0x0020;
constexpr unsigned kPosNoCopyBits = 0x0100;

bool setWindowPos(NativeWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, unsigned flags);
// Set the style or extended style and return the previous value. A 0 result
// is a failure only when getLastError() is then nonzero.
uint32_t setWindowStyle(NativeWindow* window, uint32_t style);
uint32_t setWindowExStyle(NativeWindow* window, uint32_t exStyle);
void setLastError(uint32_t error);
uint32_t getLastError();
// Last-error values every backend reports (the window system's numbers).
constexpr uint32_t kErrorAccessDenied = 5;  // the system refused
constexpr uint32_t kErrorNotReady = 21;     // no display to show a window on
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorInvalidHandle = 1400;  // a window that is gone, or never was
constexpr uint32_t kErrorClassNotFound = 1407;  // createWindow with an unknown class
constexpr uint32_t kErrorClassExists = 1410;    // registerClass with a taken name

struct WindowPlacement {
    int showCommand;
    Point minPosition;
    Point maxPosition;
    Box normalPosition;  // the restored outer rectangle, screen coordinates
};
bool getWindowPlacement(NativeWindow* window, WindowPlacement& placement);
bool setWindowPlacement(NativeWindow* window, const WindowPlacement& placement);

struct DisplayMode {
    uint32_t bitsPerPixel;
    uint32_t width;
    uint32_t height;
    uint32_t frequency;
};
bool getCurrentDisplayMode(DisplayMode& mode);  // the primary display; false on failure

// ---------------------------------------------------------------------------
// Present scale: a window shown with each client pixel as a scale x scale
// block, for screens dense enough that one pixel is too small to read.

// Shows the window at an integer scale, 1 or 2. The window's client area on
// the screen becomes scale times its client rectangle, its top-left corner
// staying where it is unless the window would then reach past the right or
// bottom of the work area: it moves in that far (never past the left or top
// edge; see getWorkArea). A blit into the window's context shows every pixel
// as a scale x scale block; screenToClient maps a screen position to the
// client pixel under it (the offset from the client area divided by scale,
// rounded down). getClientRect keeps reporting the size in client pixels;
// getWindowRect, setWindowPos, placements and cursor positions stay in
// screen pixels. False (kErrorInvalidParameter) for other scales, or when
// the window cannot be resized; the window then stays as it was.
bool setPresentScale(NativeWindow* window, int32_t scale);
// The desktop's own scale for windows on the primary display, at least 1:
// GDK_SCALE on X11, the monitor's DPI over 96 (rounded down) on Windows, 1
// where the desktop names none.
int32_t getDesktopScale();
// The part of the primary display a window may take, screen coordinates:
// the work area where the system keeps one, else the display's bounds.
bool getWorkArea(Box& area);

// ---------------------------------------------------------------------------
// Clock.
bool queryPerformanceFrequency(int64_t& countsPerSecond);  // false when unavailable
bool queryPerformanceCounter(int64_t& count);              // never decreasing

// ---------------------------------------------------------------------------
// Keyboard, mouse, cursor. Keys are virtual-key numbers: 1 left button,
// 2 right, 4 middle, 9 Tab, 0x10 Shift, 0x11 Ctrl (either side), 0x1B Escape,
// 0x20 Space, 0x25-0x28 arrows, 0x30-0x39 digits, 0x41-0x5A letters.
constexpr int kVkLButton = 0x01;
constexpr int kVkRButton = 0x02;
constexpr int kVkMButton = 0x04;
constexpr int kVkTab = 0x09;
constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkLeft = 0x25;
constexpr int kVkUp = 0x26;
constexpr int kVkRight = 0x27;
constexpr int kVkDown = 0x28;
constexpr int kVkF = 0x46;
constexpr int kVkF1 = 0x70;
constexpr int kVkDelete = 0x2E;
constexpr int kVkNumpad0 = 0x60;
constexpr int kVkAdd = 0x6B;       // the keypad's +
constexpr int kVkSubtract = 0x6D;  // the keypad's -
constexpr int kVkOemPlus = 0xBB;   // the = / + key
constexpr int kVkOemMinus = 0xBD;  // the - key
constexpr int kVkY = 0x59;
constexpr int kVkZ = 0x5A;

// High bit (0x8000) set while the key is down, or was pressed since the
// previous poll of that key (so a tap between two polls is not lost), in
// every backend. The side keys of Shift and Ctrl (0xA0-0xA3) read as
// themselves and as 0x10 / 0x11; polling one does not take the other's latch.
// A keyboard key other than Shift, Ctrl and Alt pressed while Shift or Ctrl
// was down (as of that key's own event) latches 0x10 / 0x11 as a press
// would: the next poll of the modifier reads as down, once, even when it
// went up before that poll.
int16_t getAsyncKeyState(int virtualKey);
bool getCursorPos(Point& screenPos);
bool setCursorPos(int32_t x, int32_t y);
bool screenToClient(NativeWindow* window, Point& pos);

// ---------------------------------------------------------------------------
// Modal file dialogs and message boxes.
constexpr uint32_t kDlgPathMustExist = 0x0800;  // the folder must exist
constexpr uint32_t kDlgFileMustExist = 0x1000;  // the file must exist (open dialogs only)
// Save dialogs: choosing an existing file asks whether to replace it; no
// returns to the dialog.
constexpr uint32_t kDlgOverwritePrompt = 0x0002;

struct FileDialog {
    NativeWindow* owner;
    const char* filter;  // pairs of NUL-ended texts (name, pattern), ended by one more NUL
    uint32_t filterIndex;
    char* file;        // in: initial name (may be empty); out: the chosen path
    uint32_t maxFile;  // size of the file buffer, terminating zero included
    const char* initialDir;
    const char* title;
    uint32_t flags;
    const char* defExt;  // appended (with a dot) to a name typed without extension
};
// True when a file was chosen: its path is in file. False when cancelled, or
// when the path would not fit in maxFile bytes (the user is told; the buffer
// then holds an empty name).
bool getOpenFileName(FileDialog& dialog);
bool getSaveFileName(FileDialog& dialog);

// Buttons (one of) and an icon, or-ed together.
constexpr unsigned kMbOk = 0x0;
constexpr unsigned kMbYesNoCancel = 0x3;  // Return answers Yes, Escape Cancel
constexpr unsigned kMbYesNo = 0x4;        // Return answers Yes; Escape does nothing
constexpr unsigned kMbIconError = 0x10;
constexpr unsigned kMbIconWarning = 0x30;
constexpr unsigned kMbButtonsMask = 0xF;
constexpr unsigned kMbIconMask = 0xF0;
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
// Modal; returns the button pressed (kIdOk, kIdYes, kIdNo, kIdCancel), 0 on
// failure.
int messageBox(NativeWindow* owner, const char* text, const char* caption, unsigned type);

// Called right before getOpenFileName, getSaveFileName or messageBox opens
// its modal, so that a program can put its work in safety while no frame of
// its runs; not called again for a modal opened while it runs. Null: none.
void setBeforeModal(void (*hook)(void* context), void* context);

// ---------------------------------------------------------------------------
// The system clipboard, as text: UTF-8 both ways. A byte that is no UTF-8
// goes in as U+FFFD; what another program placed reads as well-formed UTF-8.

// The longest text either way, in bytes of UTF-8 (after the U+FFFD
// repair): a larger one is refused, so a huge clipboard cannot make a
// program allocate without bound.
constexpr size_t kMaxClipboardText = size_t(1) << 20;

// Puts the text on the clipboard in place of what it held; the program
// serves it to others while it runs. False, with nothing placed, for null
// or a text longer than kMaxClipboardText; false too when there is no
// display (the SDL backend needs one) or the system refuses.
bool setClipboardText(const char* utf8);
// The clipboard's text into utf8; an empty clipboard, or one without text,
// reads as empty text. False, utf8 empty, when the clipboard cannot be read
// or its text is longer than kMaxClipboardText.
bool getClipboardText(std::string& utf8);

// ---------------------------------------------------------------------------
// Files.

// Replaces the file at path by size bytes so that it is either the old file
// or the complete new one, also across a crash: the bytes go to a temporary
// file in the same folder, every write checked, are flushed to the disk, and
// the temporary then takes the file's place in one step. A file its owner
// has made read-only is refused. In text mode each line feed is written as
// the system's line end (carriage return and line feed on Windows). On
// failure path is as it was, no temporary is left, and error says why.
// Where the system can, the temporary has no name until it is complete
// (O_TMPFILE on Linux), so a process killed while writing leaves nothing;
// each call removes the temporaries of path that killed calls left
// (untouched for ten minutes; on Windows also open in no process).
bool replaceFile(const char* path, const void* data, size_t size, bool textMode, std::string& error);

// replaceFile for a batch of files: the same, but where the system needs
// the folder flushed for the replacement to last (POSIX), that flush is
// left to the caller, and folder receives the folder to flush (empty where
// none is needed). Until syncFolder(folder) succeeds the new file may be
// lost in a crash, leaving the old one.
bool replaceFileInBatch(const char* path, const void* data, size_t size, bool textMode, std::string& folder,
                        std::string& error);

// Flushes a folder's entries to the disk (fsync of the folder on POSIX;
// nothing on Windows, where replaceFile leaves no folder to flush).
bool syncFolder(const char* folder, std::string& error);

// The folder that holds the running program's executable, UTF-8, without a
// trailing separator (/proc/self/exe on Linux, GetModuleFileNameW on
// Windows); empty when the system does not say. The headless backend names
// none unless its test controls set one.
std::string executableFolder();

// Opens the file at a UTF-8 path as std::fopen does (the wide calls on
// Windows, so any name the file system has); null on failure, errno set.
std::FILE* openFile(const char* utf8Path, const char* mode);

// The per-user folder for a program's state (UTF-8): on POSIX systems
// $XDG_STATE_HOME/posixName, or $HOME/.local/state/posixName when
// XDG_STATE_HOME is unset or not an absolute path; on Windows
// %LOCALAPPDATA%\windowsName. Not made here. Empty when the system names no
// such place (no HOME, no LOCALAPPDATA).
std::string userStateFolder(const char* posixName, const char* windowsName);
// The folder "~" stands for in paths shown to the user; empty where the
// system has no such convention (Windows).
std::string userHomeFolder();

// A file held locked by this process until releaseLock, or until the
// process ends in any way: flock on POSIX systems, a handle opened without
// sharing on Windows. Another process's attempt at the same file fails, and
// so does a second attempt of this process's (each lock is its own holder).
struct FileLock;
// Makes a new file in folder, named by the system with a unique part and
// suffix, and locks it; name is its base name. Null with error on failure.
FileLock* createLockedFile(const char* folder, const char* suffix, std::string& name, std::string& error);
// Locks the file at path, making it when missing. Null when another holder
// has it (busy true) or it cannot be made or opened (busy false, error).
FileLock* lockFile(const char* path, bool& busy, std::string& error);
// Sets the locked file's modification time to now: a holder's sign of life
// that outlasts it. False when the system refuses.
bool touchLock(FileLock* lock);
// Gives the lock back; with removeFile the file goes first, so no one can
// take a lock on it on its way out.
void releaseLock(FileLock* lock, bool removeFile);

// A file watched for changes by its name in its folder: written and closed,
// created, or renamed onto that name (as editors save, writing a new file
// and renaming it over the old). Polled: nothing here ever waits.
struct FileWatch;
// Starts watching the file at a UTF-8 path. The file need not exist; its
// folder must. Null on failure (no such folder, the system refuses).
FileWatch* watchFile(const char* utf8Path);
// True when the file changed since the last call (or since watchFile),
// however many changes came in between; false for null. Never blocks.
bool fileChanged(FileWatch* watch);
// Stops watching and frees the watch; null is ignored.
void unwatchFile(FileWatch* watch);

// Opens the file at a UTF-8 path for reading in binary, only when it is a
// regular file, and never waits on it (a FIFO's open would wait for a
// writer). Null on failure with error saying why: the system's text, or
// "not a regular file (a FIFO)", "... (a folder)", "... (a device)".
// size: the file's length when opened.
std::FILE* openRegularFile(const char* utf8Path, uint64_t& size, std::string& error);

// ---------------------------------------------------------------------------
// Processors.

// How many processors this process may run on (its affinity), at least 1.
int usableProcessors();

}  // namespace plat
