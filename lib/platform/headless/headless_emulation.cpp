// The entry points of platform.h that the headless backend takes from the
// emulated parts, each refusable as the system would refuse it, and the
// hooks of the test controls.
#include "headless_internal.h"

namespace headless {
namespace detail {

Hooks gHooks{};

bool failing(Fault fault)
{
    return gHooks.failing && gHooks.failing(fault);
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
