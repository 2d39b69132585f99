// Injected failures, and a window system that gives another client size
// than the one asked for.
#include "testing_internal.h"

#include <array>

namespace headless {
namespace {

std::array<int, size_t(Fault::Count)> gPendingFailures{};

bool gOverrideClient = false;
int32_t gOverrideWidth = 0;
int32_t gOverrideHeight = 0;

bool failing(Fault fault)
{
    int& pending = gPendingFailures[size_t(fault)];
    if (pending <= 0)
        return false;
    --pending;
    return true;
}

bool clientSize(int32_t& width, int32_t& height)
{
    if (gOverrideClient) {
        gOverrideClient = false;
        width = gOverrideWidth;
        height = gOverrideHeight;
        return true;
    }
    if (failing(Fault::ClientRectMismatch)) {
        // The system trims the window: one line short of what was asked.
        --height;
        return true;
    }
    return false;
}

struct Install {
    Install()
    {
        detail::gHooks.failing = failing;
        detail::gHooks.clientSize = clientSize;
    }
} gInstall;

}  // namespace

void failNext(Fault fault, int times)
{
    gPendingFailures[size_t(fault)] += times;
}

void overrideNextClientSize(int32_t width, int32_t height)
{
    gOverrideClient = true;
    gOverrideWidth = width;
    gOverrideHeight = height;
}

namespace detail {

void resetFaults()
{
    gPendingFailures.fill(0);
    gOverrideClient = false;
    gOverrideWidth = 0;
    gOverrideHeight = 0;
}

}  // namespace detail
}  // namespace headless
