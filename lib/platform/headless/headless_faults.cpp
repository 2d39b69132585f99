// Injected failures, the entry points of the memory device contexts (which
// a test can make fail), and the reset of the whole backend.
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

bool failing(Fault fault)
{
    int& pending = gPendingFailures[size_t(fault)];
    if (pending <= 0)
        return false;
    --pending;
    return true;
}

void resetFaults()
{
    gPendingFailures.fill(0);
}

}  // namespace detail
}  // namespace headless

namespace plat {

using headless::Fault;
using headless::detail::failing;

DeviceContext* createMemoryDC()
{
    return failing(Fault::CreateMemoryDC) ? nullptr : memdc::createMemoryDC();
}

Bitmap* createDibSection(DeviceContext* dc, const BitmapHeader& header, uint8_t** bits)
{
    if (bits)
        *bits = nullptr;
    // An argument the emulation refuses is refused before any injected failure.
    if (!dc || !bits || failing(Fault::CreateDibSection))
        return nullptr;
    return memdc::createDibSection(dc, header, bits);
}

Bitmap* selectBitmap(DeviceContext* dc, Bitmap* bitmap)
{
    if (!dc || !bitmap || failing(Fault::SelectBitmap))
        return nullptr;
    return memdc::selectBitmap(dc, bitmap);
}

bool deleteBitmap(Bitmap* bitmap)
{
    if (!bitmap || bitmap->selectedInto || failing(Fault::DeleteBitmap))
        return false;
    return memdc::deleteBitmap(bitmap);
}

bool deleteDC(DeviceContext* dc)
{
    if (!dc || dc->window || failing(Fault::DeleteDC))
        return false;
    return memdc::deleteDC(dc);
}

Bitmap* loadBitmapResource(uint16_t id)
{
    return failing(Fault::LoadBitmapResource) ? nullptr : memdc::loadBitmapResource(id);
}

bool registerClass(const WindowClass& cls)
{
    return !failing(Fault::RegisterClass) && wm::registerClass(cls);
}

}  // namespace plat
