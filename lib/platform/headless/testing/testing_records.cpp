// The record of what reached the windows: the frames presented, the
// messages delivered, and the waits.
#include "testing_internal.h"

#include <chrono>

namespace headless {
namespace {

// The latest present is recorded when it is asked for: until then it is the
// surface of this window, which only a present or the window's end changes.
// A window may end as the program does, after this file's statics: the
// recorded frame is never destroyed.
Frame& gLastFrame = *new Frame;
const plat::BackendWindow* gUnrecorded = nullptr;
int gPresentCount = 0;
BlitRecord gLastBlock{0, 0, 0, 0, 0, 0};
double gPresentSeconds = 0.0;
std::chrono::steady_clock::time_point gPresentStart;

int gWaitCount = 0;
uint32_t gLastWait = 0;

void recordFrame()
{
    if (!gUnrecorded)
        return;
    gLastFrame.width = gUnrecorded->surfaceWidth;
    gLastFrame.height = gUnrecorded->surfaceHeight;
    gLastFrame.pixels = gUnrecorded->surface;
    gUnrecorded = nullptr;
}

void presenting()
{
    gPresentStart = std::chrono::steady_clock::now();
}

void presented(const plat::BackendWindow& window, int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
               int32_t height)
{
    gLastBlock = BlitRecord{sx, sy, dx, dy, width, height};
    gUnrecorded = &window;
    ++gPresentCount;
    gPresentSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - gPresentStart).count();
}

// A window's surface is about to go: the last frame, if it is that surface,
// is recorded first.
void surfaceEnding(const plat::BackendWindow& window)
{
    if (gUnrecorded == &window)
        recordFrame();
}

void delivered(plat::BackendWindow& window, uint32_t msg)
{
    window.received.push_back(msg);
}

void waited(uint32_t timeoutMicroseconds)
{
    ++gWaitCount;
    gLastWait = timeoutMicroseconds;
}

struct Install {
    Install()
    {
        detail::gHooks.presenting = presenting;
        detail::gHooks.presented = presented;
        detail::gHooks.surfaceEnding = surfaceEnding;
        detail::gHooks.delivered = delivered;
        detail::gHooks.waited = waited;
    }
} gInstall;

}  // namespace

int presentCount()
{
    return gPresentCount;
}

double presentSeconds()
{
    return gPresentSeconds;
}

const Frame& lastFrame()
{
    recordFrame();
    return gLastFrame;
}

BlitRecord lastPresentBlock()
{
    return gLastBlock;
}

int waitCount()
{
    return gWaitCount;
}

uint32_t lastWaitMicroseconds()
{
    return gLastWait;
}

std::vector<uint32_t> receivedMessages(plat::NativeWindow* window)
{
    plat::NativeWindow* w = plat::wm::find(window);
    return w ? w->native->received : std::vector<uint32_t>();
}

namespace detail {

void resetRecords()
{
    gLastFrame = Frame();
    gUnrecorded = nullptr;
    gPresentCount = 0;
    gLastBlock = BlitRecord{0, 0, 0, 0, 0, 0};
    gPresentSeconds = 0.0;
    gWaitCount = 0;
    gLastWait = 0;
}

}  // namespace detail
}  // namespace headless
