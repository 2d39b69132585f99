// Shared between the files of the Win32 backend. A window handle of
// platform.h is the system's HWND itself; device contexts and bitmaps wrap
// GDI's, with the selection kept beside them so that the rules of
// platform.h (no bitmap in two contexts, none deleted while selected) hold
// exactly.
#pragma once

#include "../platform.h"
#include "../presentscale.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>

namespace plat {

struct Bitmap {
    HBITMAP handle = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    uint8_t* bits = nullptr;  // bottom-up lines; null for the stock bitmap
    DeviceContext* selectedInto = nullptr;
};

struct DeviceContext {
    HDC hdc = nullptr;
    HWND window = nullptr;  // set for a window's own context
    Bitmap stock;           // what the context held when it was made
    Bitmap* selected = nullptr;
};

namespace win32 {

inline HWND toHwnd(NativeWindow* window)
{
    return reinterpret_cast<HWND>(window);
}

inline NativeWindow* toNative(HWND hwnd)
{
    return reinterpret_cast<NativeWindow*>(hwnd);
}

// A live window of this program (made by createWindow), or null.
HWND liveWindow(NativeWindow* window);

// The window's own device context (win32_video.cpp), null for a window
// this backend did not make.
DeviceContext* ownContextOf(HWND hwnd);

// The window's present scale (see setPresentScale), 1 for a window this
// backend did not make.
int32_t presentScaleOf(HWND hwnd);

// The first visible window of this program, the owner of modal boxes that
// name none; null when there is none.
HWND mainWindow();

// What the window's client area showed last (win32_framebuffer.cpp): a
// paint request is answered from the context last presented, as long as it
// lives. False when there is nothing to show again.
bool repaintFromLastPresent(HWND hwnd, HDC paintDc);
void forgetPresentsTo(HWND hwnd);

// UTF-8 text in the system's wide characters (win32_framebuffer.cpp), so
// that no call depends on the code page; a byte that is no UTF-8 becomes
// U+FFFD, as in every backend.
std::wstring widen(const char* text, size_t len);
// Sets the window's title from UTF-8 text (win32_video.cpp).
bool storeTitle(HWND hwnd, const char* text);

// A message's wParam in platform.h's form (win32_events.cpp).
WParam platformWParam(UINT msg, WPARAM wParam);

// After a modal dialog or box: keys and buttons pressed while it was open
// must not act in the program (win32_events.cpp).
void forgetInputAfterModal();

// Every message a window of ours receives, sent ones too, for what the
// input calls keep of it: which window has the focus (win32_events.cpp).
void noteWindowMessage(HWND hwnd, UINT msg);

}  // namespace win32
}  // namespace plat
