// Shared between the files of the SDL2 backend.
#pragma once

#include "../common/surface.h"

namespace plat {
namespace sdl {

// Brings SDL up once (video, events); false with a reason on standard error
// when there is no usable display.
bool ensureVideo();

// After a modal dialog or message box has closed: gives the input focus back
// to the program's window, pumps its events once, and forgets every key and
// button press latched while the dialog was open, so keys typed into the
// dialog never act in the program.
void restoreFocusAfterModal();

}  // namespace sdl
}  // namespace plat
