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

void updateInput();
bool keyFired(int key);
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
