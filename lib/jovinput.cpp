#include "jovinput.h"

#include "jovassert.h"

#include <algorithm>

bool gKeys[kMaxKeys];
plat::Point gCursorPos;
KeyTimer gKeyTimers[kMaxKeys];

namespace {

// Wheel turn not yet handed to a frame, and this frame's notches; index 0
// vertical, 1 horizontal.
int64_t gWheelPending[2];
int32_t gWheelFrame[2];

// Lower-case letters stand for their letter keys; nothing else is folded,
// whatever the locale.
int foldKey(int key)
{
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    return key;
}

// The firing rule on one raw slot. The countdown is tested first, so a
// countdown that is not a number never fires.
bool slotFired(int slot)
{
    KeyTimer& timer = gKeyTimers[slot];
    if (timer.countdown <= 0.0f && gKeys[slot]) {
        timer.countdown = timer.delay;
        return true;
    }
    return false;
}

}  // namespace

void updateInput(float step)
{
    for (int key = 0; key < kMaxKeys; ++key) {
        gKeys[key] = (plat::getAsyncKeyState(key) & 0x8000) != 0;
        if (gKeyTimers[key].countdown > 0.0f)
            gKeyTimers[key].countdown -= step;
    }
    plat::getCursorPos(gCursorPos);
    for (int axis = 0; axis < 2; ++axis) {
        gWheelFrame[axis] = int32_t(gWheelPending[axis] / plat::kWheelDelta);
        gWheelPending[axis] -= int64_t(gWheelFrame[axis]) * plat::kWheelDelta;
    }
}

void addWheelDelta(int delta, bool horizontal)
{
    // Bounded, so that no flood of messages can overflow the sum.
    int64_t& pending = gWheelPending[horizontal ? 1 : 0];
    pending = std::clamp<int64_t>(pending + delta, -(int64_t(1) << 40), int64_t(1) << 40);
}

int32_t wheelNotches(bool horizontal)
{
    return gWheelFrame[horizontal ? 1 : 0];
}

bool keyFired(int key)
{
    key = foldKey(key);
    JOV_ASSERT((unsigned int)key < kMaxKeys);
    return slotFired(key);
}

bool virtualKeyFired(int key)
{
    JOV_ASSERT((unsigned int)key < kMaxKeys);
    return slotFired(key);
}

bool leftButtonFired()
{
    return slotFired(plat::kVkLButton);
}

bool rightButtonFired()
{
    return slotFired(plat::kVkRButton);
}

bool middleButtonFired()
{
    return slotFired(plat::kVkMButton);
}

void setKeyDelay(int key, float delay)
{
    setVirtualKeyDelay(foldKey(key), delay);
}

void setVirtualKeyDelay(int key, float delay)
{
    JOV_ASSERT((unsigned int)key < kMaxKeys);
    // The countdown starts full: a key cannot fire until it has run down.
    gKeyTimers[key].countdown = delay;
    gKeyTimers[key].delay = delay;
}

void setKeyState(int which, bool down)
{
    JOV_ASSERT(which >= 0 && which < kMaxKeys);
    gKeys[which] = down;
}

void setKeyState(unsigned int key, bool down)
{
    JOV_ASSERT((unsigned int)key < kMaxKeys);
    gKeys[key] = down;
}

void setCursor(int x, int y)
{
    JOV_ASSERT(x >= 0);
    JOV_ASSERT(y >= 0);
    gCursorPos = plat::Point{x, y};
    plat::setCursorPos(x, y);
}

void setCursor(plat::Point point)
{
    gCursorPos = point;
    plat::setCursorPos(point.x, point.y);
}

bool anyKeyDown()
{
    // Slots 0 to 254: the last slot is not looked at.
    for (int key = 0; key < kMaxKeys - 1; ++key)
        if (gKeys[key])
            return true;
    return false;
}

plat::Point getCursorClientPos(plat::NativeWindow* window)
{
    plat::Point pos = gCursorPos;
    plat::screenToClient(window, pos);
    return pos;
}
