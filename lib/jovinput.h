// Polled input: a key table refreshed once per due frame, per-key repeat
// delays, and the cursor position. Keys are virtual-key numbers; a lower-case
// letter given to keyFired or setKeyDelay stands for its letter key.
#pragma once

#include "platform/platform.h"

#include <cstdint>

constexpr int kMaxKeys = 256;

struct KeyTimer {
    float delay;      // seconds between two firings of a held key
    float countdown;  // seconds left before the key may fire again
};

extern bool gKeys[kMaxKeys];
extern plat::Point gCursorPos;
extern KeyTimer gKeyTimers[kMaxKeys];

// Reads the key table and the cursor and runs every key's countdown down by
// step, the seconds since the last update (Window::tick passes the duration
// of the frame it made due).
void updateInput(float step);
bool keyFired(int key);
// The same for a virtual-key number taken as it is: the keys whose numbers
// are those of lower-case letters (F1 to F11, the numeric keypad).
bool virtualKeyFired(int virtualKey);
void setVirtualKeyDelay(int virtualKey, float delay);
bool leftButtonFired();
bool rightButtonFired();
bool middleButtonFired();
void setKeyDelay(int key, float delay);
void setKeyState(int which, bool down);
void setKeyState(unsigned int key, bool down);
void setCursor(int x, int y);
void setCursor(plat::Point point);
bool anyKeyDown();
plat::Point getCursorClientPos(plat::NativeWindow* window);

// The mouse wheel. The window adds each wheel message's turn (kWheelDelta a
// notch, positive away from the user); updateInput makes the whole notches
// gathered since the last due frame that frame's wheelNotches and keeps the
// rest for later. Horizontal: turned with Shift.
void addWheelDelta(int delta, bool horizontal);
int32_t wheelNotches(bool horizontal);
