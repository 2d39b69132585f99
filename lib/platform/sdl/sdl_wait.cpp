// SDL2 backend: the rest between frames.
//
// On X11 the wait is a poll on the X connection that SDL reads its events
// from: SDL_WaitEventTimeout would do the same, but SDL 2.26 wakes itself
// with an event sent over a second connection to the window it waits on,
// and when that window is destroyed right after the wait (Escape), the late
// event makes the X server report BadWindow, which ends the program with
// exit code 1. Elsewhere SDL_WaitEventTimeout is used.
//
// Also here: whether SDL's events need pumping at all. On X11 every pump
// costs several failed reads of the X connection (SDL and Xlib each look
// for input more than once), which at rest is most of the program's work.
#include "sdl_internal.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <poll.h>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// How late a timed wait ends, in microseconds: later waits end that much
// early, so that frames come when they are due. It follows, in small
// steps, a lateness that three waits in four stay within: an average is
// pulled up by the rare long delays of a busy machine, and would make waits
// end needlessly early, the rest of the span passing in rounds of the loop.
constexpr double kMaxLateness = 2000.0;
constexpr double kLatenessStepUp = 6.0;
constexpr double kLatenessStepDown = 2.0;
double gLateness = 0.0;

void learnLateness(Clock::time_point wakeAt)
{
    const double late = std::chrono::duration<double, std::micro>(Clock::now() - wakeAt).count();
    gLateness = std::clamp(gLateness + (late > gLateness ? kLatenessStepUp : -kLatenessStepDown), 0.0, kMaxLateness);
}

#if defined(SDL_VIDEO_DRIVER_X11)
// The X connection of SDL's windows, or null when they are not on X11.
Display* xDisplay()
{
    for (const auto& window : wm::windows()) {
        if (!window->alive || !window->native->sdl)
            continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window->native->sdl, &info) && info.subsystem == SDL_SYSWM_X11)
            return info.info.x11.display;
        return nullptr;
    }
    return nullptr;
}

bool readable(Display* display)
{
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return poll(&connection, 1, 0) > 0;
}

// -1: not on X11; otherwise 1 when the X connection has input, 0 when the
// time ran out.
int waitOnX(Clock::time_point wakeAt)
{
    Display* display = xDisplay();
    if (!display)
        return -1;
    // Sends our requests, and moves the events already read into the queue.
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) > 0)
        return 1;
    const auto span = std::max(Clock::duration::zero(), wakeAt - Clock::now());
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
    const timespec timeout{time_t(nanoseconds / 1000000000), long(nanoseconds % 1000000000)};
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    return ppoll(&connection, 1, &timeout, nullptr) > 0 ? 1 : 0;
}

// SDL also acts on time alone (it passes focus changes on 200 ms late, and
// keeps the screen saver away): after any input it is pumped on every call
// for a while, and otherwise at least this often.
constexpr auto kPumpAfterInput = std::chrono::milliseconds(500);
constexpr auto kPumpEvery = std::chrono::milliseconds(250);
Clock::time_point gLastInput;
Clock::time_point gLastPump;

bool pumpDueOnX(Display* display)
{
    const Clock::time_point now = Clock::now();
    if (XEventsQueued(display, QueuedAlready) > 0 || readable(display) || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        gLastInput = now;
    if (now - gLastInput >= kPumpAfterInput && now - gLastPump < kPumpEvery)
        return false;
    gLastPump = now;
    return true;
}
#else
int waitOnX(Clock::time_point)
{
    return -1;
}
#endif

// SDL's own wait counts whole milliseconds of its tick and may wake up to
// one late: it gets the span less one millisecond, and the rest is slept.
bool waitWithSdl(Clock::time_point wakeAt)
{
    const int64_t wholeMs = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - Clock::now()).count() - 1;
    if (sdl::videoReady() && wholeMs > 0 && SDL_WaitEventTimeout(nullptr, int(wholeMs)) == 1)
        return true;
    std::this_thread::sleep_until(wakeAt);
    return false;
}

}  // namespace

namespace sdl {

bool pumpDue()
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* display = xDisplay())
        return pumpDueOnX(display);
#endif
    return true;
}

}  // namespace sdl

bool waitMessage(uint32_t timeoutMicroseconds)
{
    if (sdl::messagesWaiting())
        return true;
    const Clock::time_point wakeAt =
        Clock::now() + std::chrono::microseconds(timeoutMicroseconds) - std::chrono::microseconds(int64_t(gLateness));
    if (Clock::now() >= wakeAt)
        return false;
    const int onX = sdl::videoReady() ? waitOnX(wakeAt) : -1;
    if (onX == 1)
        return true;
    if (onX == -1 && waitWithSdl(wakeAt))
        return true;
    learnLateness(wakeAt);
    return false;
}

}  // namespace plat
