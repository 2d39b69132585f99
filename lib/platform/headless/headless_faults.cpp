// Injected failures, and the reset of the whole backend.
#include "headless_internal.h"

#include <array>

namespace headless {
namespace {

std::array<int, size_t(Fault::Count)> gPendingFailures{};

}  // namespace

void failNext(Fault fault, int times)
{
    gPendingFailures[size_t(fault)] += times;
}

void reset()
{
    detail::resetFaults();
    detail::resetVideo();
    detail::resetEvents();
    detail::resetFramebuffer();
    detail::resetDialogs();
}

namespace detail {

void resetFaults()
{
    gPendingFailures.fill(0);
}

}  // namespace detail
}  // namespace headless

namespace plat {
namespace detail {

bool shouldFail(Fault fault)
{
    int& pending = headless::gPendingFailures[size_t(fault)];
    if (pending <= 0)
        return false;
    --pending;
    return true;
}

}  // namespace detail
}  // namespace plat
