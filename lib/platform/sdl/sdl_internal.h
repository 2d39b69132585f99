// Shared between the files of the SDL2 backend.
#pragma once

#include "../common/windowmanager.h"

#include <SDL.h>

namespace plat {

// The SDL part of a window of the emulated window manager.
struct BackendWindow {
    SDL_Window* sdl = nullptr;  // null once destroyed
    uint32_t sdlId = 0;
    bool minimised = false;
};

namespace sdl {

// Brings SDL up once (video, events); false with a reason on standard error
// when there is no usable display.
bool ensureVideo();
// True once ensureVideo has succeeded; never initialises anything itself.
bool videoReady();
// Finds and opens the text font (once): at start-up, so that the first
// frame does not wait for a font lookup.
void loadFont();

// After a modal dialog or message box has closed: gives the input focus back
// to the program's window, pumps its events once, and forgets every key and
// button press latched while the dialog was open, so keys typed into the
// dialog never act in the program.
void restoreFocusAfterModal();

// --- Windows (sdl_video.cpp).
NativeWindow* windowFromSdlId(uint32_t sdlId);
// The SDL window behind a live handle, or null.
SDL_Window* sdlWindowOf(NativeWindow* window);
// The first live, shown window (the program's main window), or null.
NativeWindow* mainWindow();

// --- Messages and input (sdl_events.cpp).
void postMessage(NativeWindow* window, uint32_t msg, WParam wParam, LParam lParam);
// True when a message is queued for peekMessage.
bool messagesWaiting();
// Removes the queued messages of a window that is being destroyed.
void dropMessagesFor(const NativeWindow* window);
// Turns every pending SDL event into messages and key state.
void pumpEvents();

// --- The rest between frames (sdl_wait.cpp).
// False when pumping SDL's events now can bring nothing: no input on the
// X connection, none in SDL's queue, and nothing SDL does on time alone due.
bool pumpDue();

}  // namespace sdl
}  // namespace plat
