// What the contract cases need from outside the platform layer: a person at
// the keyboard and mouse, a window manager, the screen, the passing of time.
// One implementation per backend: driver_headless.cpp scripts the headless
// backend; driver_sdl.cpp drives a real X server with xdotool and reads the
// screen with ImageMagick's import.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace contract {

// Called at the start of every case.
void startCase();
// Lets about 10 ms pass, in real time or on a virtual clock.
void letTimePass();
// Gives the shown window the input focus as a window manager would; its
// procedure is then told it is active.
bool focus(plat::NativeWindow* window, const std::string& title);
// Presses and releases keys named as X keysyms: "a", "Shift_L",
// "shift+c", several separated by blanks.
void typeKeys(plat::NativeWindow* window, const std::string& keys);
// Presses (down) or releases one key, named as an X keysym.
void holdKey(plat::NativeWindow* window, const std::string& keysym, bool down);
// Moves the cursor to (x, y) of the window's client area as the screen shows
// it: screen pixels from its top-left corner (at present scale 2, client
// pixel (x, y) is at (2x, 2y)).
void moveCursor(plat::NativeWindow* window, int32_t x, int32_t y);
// Clicks the left button where the cursor is.
void click(plat::NativeWindow* window);
// Turns the wheel where the cursor is by one notch, away from the user
// (up) or toward, with Shift held or not.
void turnWheel(plat::NativeWindow* window, bool up, bool shift);

// The window's title as the window system holds it for others to read (a
// window manager, a taskbar), in UTF-8; empty when it cannot be read. The
// window has been focused first.
std::string windowTitle(plat::NativeWindow* window);

// The window's client area as the screen shows it (in screen pixels: at
// present scale 2 twice the client size each way), 0xRRGGBB per pixel;
// 0xFF000000 outside what could be read.
struct Capture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> rgb;
    uint32_t at(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFF000000u;
        return rgb[size_t(y) * size_t(width) + size_t(x)];
    }
};
Capture capture(plat::NativeWindow* window);

// Puts text on the system clipboard as another program would, past the
// backend's checks (the headless backend takes the bytes as they are).
// Called once the backend has used the clipboard. False when it could not.
bool placeClipboardText(const std::string& text);

// Another program has just written, created or renamed the file at this
// UTF-8 path. A real system sees that by itself (nothing to do); the
// headless backend is told through its test control.
void fileWritten(const std::string& path);

// The primary display as the test set it up.
plat::DisplayMode expectedDisplay();

}  // namespace contract
