// The entry points of platform.h that the SDL2 backend takes from the
// emulated parts as they are.
#include "sdl_internal.h"

namespace plat {

DeviceContext* createMemoryDC()
{
    return memdc::createMemoryDC();
}

Bitmap* createDibSection(DeviceContext* dc, const BitmapHeader& header, uint8_t** bits)
{
    return memdc::createDibSection(dc, header, bits);
}

Bitmap* selectBitmap(DeviceContext* dc, Bitmap* bitmap)
{
    return memdc::selectBitmap(dc, bitmap);
}

bool deleteBitmap(Bitmap* bitmap)
{
    return memdc::deleteBitmap(bitmap);
}

bool deleteDC(DeviceContext* dc)
{
    return memdc::deleteDC(dc);
}

Bitmap* loadBitmapResource(uint16_t id)
{
    return memdc::loadBitmapResource(id);
}

bool registerClass(const WindowClass& cls)
{
    return wm::registerClass(cls);
}

DeviceContext* getWindowDC(NativeWindow* handle)
{
    NativeWindow* window = wm::live(handle);
    return window ? &window->dc : nullptr;
}

}  // namespace plat
