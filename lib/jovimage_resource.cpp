// Bitmap resources: BMP files compiled into the executable, decoded by the
// platform layer and copied into the image through a device context.
#include "jovimage.h"

bool Image::loadResource(uint16_t id)
{
    plat::Bitmap* bitmap = plat::loadBitmapResource(id);
    if (!bitmap)
        return false;
    plat::DeviceContext* memDC = plat::createMemoryDC();
    plat::Bitmap* oldBitmap = memDC ? plat::selectBitmap(memDC, bitmap) : nullptr;

    bool loaded = false;
    if (oldBitmap) {
        plat::BitmapInfo info = {};
        if (plat::getBitmapInfo(bitmap, plat::kBitmapInfoSize, &info) == plat::kBitmapInfoSize
            && create(info.width, info.height, info.bitsPerPixel / 8)) {
            plat::blitDC(getDC(), 0, 0, getWidth(), getHeight(), memDC, 0, 0);
            loaded = true;
        }
        plat::selectBitmap(memDC, oldBitmap);
    }
    if (memDC)
        plat::deleteDC(memDC);
    plat::deleteBitmap(bitmap);
    return loaded;
}
