// Memory device contexts and bitmaps: plain memory in every backend.
#include "surface.h"

#include "../bitmapsize.h"

#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace plat {
namespace detail {

std::unique_ptr<Bitmap> makeBitmap(int32_t width, int32_t height, int32_t bitCount)
{
    if (bitCount != 24 && bitCount != 32)
        return nullptr;
    const BitmapSize size = bitmapSize(width, height, bitCount / 8);
    if (!size.fits)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    // The trailing () zeroes the array, and nothrow turns a failed pixel allocation into null
    // instead of an exception.
    bitmap->pixels.reset(new (std::nothrow) uint8_t[size_t(size.bytes)]());
    if (!bitmap->pixels)
        return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->bytesPerPixel = bitCount / 8;
    bitmap->pitch = int32_t(size.pitch);
    return bitmap;
}

namespace {

std::map<uint16_t, std::pair<const unsigned char*, size_t>>& resources()
{
    // A function-local static is built on first use, so registration from another source's static
    // initialisers finds a constructed table.
    static std::map<uint16_t, std::pair<const unsigned char*, size_t>> table;
    return table;
}

// Starts at the highest byte and works down to the first, so the hex bytes 18 00 give 0x0018,
// which is 24. The result does not depend on the host's byte order or on alignment.
uint32_t readLE(const unsigned char* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

}  // namespace

void registerBitmapResource(uint16_t id, const unsigned char* data, size_t size)
{
    // A repeated id replaces the earlier entry. Only the pointer is stored, so the bytes must
    // outlive every later load.
    resources()[id] = {data, size};
}

std::unique_ptr<Bitmap> decodeBmp(const unsigned char* data, size_t size)
{
    // The 54 bytes are the 14-byte file header and the 40-byte info header, so the fixed offsets
    // read below stay inside the data.
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M')
        return nullptr;
    const uint32_t offset = readLE(data + 10, 4);
    const int32_t width = int32_t(readLE(data + 18, 4));
    const int32_t rawHeight = int32_t(readLE(data + 22, 4));
    const uint32_t bitCount = readLE(data + 28, 2);
    const uint32_t compression = readLE(data + 30, 4);
    // INT32_MIN is refused because negating it below would overflow.
    if (compression != kCompressionRgb || rawHeight == 0 || rawHeight == INT32_MIN)
        return nullptr;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    auto bitmap = makeBitmap(width, height, int32_t(bitCount));
    if (!bitmap)
        return nullptr;
    const size_t pixelBytes = size_t(bitmap->pitch) * size_t(height);
    // Testing offset first keeps size - offset from wrapping. For 5 x 2 pixels at 24 bits the
    // pitch is 16, so 32 bytes must follow offset.
    if (offset > size || size - offset < pixelBytes)
        return nullptr;
    for (int32_t line = 0; line < height; ++line) {
        const int32_t fileRow = topDown ? height - 1 - line : line;
        std::memcpy(bitmap->pixels.get() + size_t(line) * size_t(bitmap->pitch),
                    data + offset + size_t(fileRow) * size_t(bitmap->pitch), size_t(bitmap->pitch));
    }
    return bitmap;
}

std::string withDefaultExtension(const FileDialog& dialog, std::string path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in maps.d/level the dot is at 4 and the
    // slash at 6, so the name has no extension and gets the default one.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (dialog.defExt && *dialog.defExt && !hasExtension)
        path += std::string(".") + dialog.defExt;
    return path;
}

bool handBackPath(FileDialog& dialog, const std::string& path)
{
    if (!dialog.file || dialog.maxFile == 0)
        return false;
    // The extra 1 is the terminating null: a path of 255 characters needs a maxFile of at least
    // 256.
    if (path.size() + 1 > dialog.maxFile) {
        dialog.file[0] = '\0';
        messageBox(dialog.owner, "The chosen path is too long.", dialog.title, kMbIconError);
        return false;
    }
    std::memcpy(dialog.file, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace detail

DeviceContext* createMemoryDC()
{
    if (detail::shouldFail(detail::Fault::CreateMemoryDC))
        return nullptr;
    auto* dc = new (std::nothrow) DeviceContext;
    if (!dc)
        return nullptr;
    auto stock = detail::makeBitmap(1, 1, 32);
    if (!stock) {
        delete dc;
        return nullptr;
    }
    dc->stock = std::move(*stock);
    dc->stock.selectedInto = dc;
    // The first selectBitmap returns this stock bitmap, which is a member of the context and goes
    // away with it.
    dc->selected = &dc->stock;
    return dc;
}

Bitmap* createDibSection(DeviceContext* dc, const BitmapHeader& header, uint8_t** bits)
{
    if (bits)
        *bits = nullptr;
    // shouldFail stands last, so bad arguments are turned down before the backend is asked for a
    // fault.
    if (!dc || !bits || header.size != 40 || header.planes != 1 || header.compression != kCompressionRgb
        || header.height < 0 || detail::shouldFail(detail::Fault::CreateDibSection))
        return nullptr;
    auto bitmap = detail::makeBitmap(header.width, header.height, header.bitCount);
    if (!bitmap)
        return nullptr;
    *bits = bitmap->pixels.get();
    return bitmap.release();
}

Bitmap* selectBitmap(DeviceContext* dc, Bitmap* bitmap)
{
    if (!dc || !bitmap || detail::shouldFail(detail::Fault::SelectBitmap))
        return nullptr;
    if (bitmap->selectedInto && bitmap->selectedInto != dc)
        return nullptr;
    Bitmap* previous = dc->selected;
    if (previous)
        previous->selectedInto = nullptr;
    dc->selected = bitmap;
    bitmap->selectedInto = dc;
    return previous;
}

bool deleteBitmap(Bitmap* bitmap)
{
    // A selected bitmap is refused, or its context would be left with a dangling selected pointer.
    if (!bitmap || bitmap->selectedInto || detail::shouldFail(detail::Fault::DeleteBitmap))
        return false;
    delete bitmap;
    return true;
}

bool deleteDC(DeviceContext* dc)
{
    if (!dc || dc->window || detail::shouldFail(detail::Fault::DeleteDC))
        return false;
    // Unlinks the bitmap so that the caller can still delete it afterwards; otherwise its
    // selectedInto would point at freed memory.
    if (dc->selected)
        dc->selected->selectedInto = nullptr;
    delete dc;
    return true;
}

namespace {

// Clips a block against a bitmap at (x, y); adjusts the other side's origin.
bool clipBlock(const Bitmap& bitmap, int32_t& x, int32_t& y, int32_t& otherX, int32_t& otherY,
               int32_t& width, int32_t& height)
{
    // Cutting the left edge moves both origins: x = -2, width = 10 and otherX = 5 become 0, 8 and
    // 7.
    if (x < 0) { width += x; otherX -= x; x = 0; }
    if (y < 0) { height += y; otherY -= y; y = 0; }
    // The sum is taken in 64 bits because x + width can exceed int32_t. A block wholly past the
    // edge ends with a width of zero or less, which the return reports as empty.
    if (int64_t(x) + width > bitmap.width) width = bitmap.width - x;
    if (int64_t(y) + height > bitmap.height) height = bitmap.height - y;
    return width > 0 && height > 0;
}

}  // namespace

bool blitDC(DeviceContext* dst, int32_t dx, int32_t dy, int32_t width, int32_t height,
            DeviceContext* src, int32_t sx, int32_t sy)
{
    if (!dst || !src || !src->selected || width < 0 || height < 0)
        return false;
    const Bitmap& from = *src->selected;
    if (!clipBlock(from, sx, sy, dx, dy, width, height))
        return true;
    if (dst->window) {
        detail::presentToWindow(dst->window, from, sx, sy, dx, dy, width, height);
        return true;
    }
    if (!dst->selected)
        return false;
    Bitmap& to = *dst->selected;
    // Trims against the destination and shifts the source origin with it. The block only shrinks
    // here, so it stays inside the source bitmap.
    if (!clipBlock(to, dx, dy, sx, sy, width, height))
        return true;
    for (int32_t row = 0; row < height; ++row) {
        const uint8_t* s = from.rowFromTop(sy + row) + size_t(sx) * size_t(from.bytesPerPixel);
        uint8_t* d = to.rowFromTop(dy + row) + size_t(dx) * size_t(to.bytesPerPixel);
        if (from.bytesPerPixel == to.bytesPerPixel) {
            // memmove accepts overlapping bytes within a row, which can occur when src and dst are
            // the same context.
            std::memmove(d, s, size_t(width) * size_t(to.bytesPerPixel));
            continue;
        }
        for (int32_t col = 0; col < width; ++col, s += from.bytesPerPixel, d += to.bytesPerPixel) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (to.bytesPerPixel == 4)
                d[3] = 0;
        }
    }
    return true;
}

int getBitmapInfo(Bitmap* bitmap, int size, BitmapInfo* info)
{
    if (!bitmap || !info || size < kBitmapInfoSize)
        return 0;
    info->type = 0;
    info->width = bitmap->width;
    info->height = bitmap->height;
    info->widthBytes = bitmap->pitch;
    info->planes = 1;
    info->bitsPerPixel = uint16_t(bitmap->bytesPerPixel * 8);
    info->reserved = 0;
    return kBitmapInfoSize;
}

int setBkMode(DeviceContext* dc, int mode)
{
    if (!dc || (mode != kBkTransparent && mode != kBkOpaque))
        return 0;
    const int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int getBkMode(DeviceContext* dc)
{
    return dc ? dc->bkMode : 0;
}

uint32_t setTextColor(DeviceContext* dc, uint32_t color)
{
    if (!dc)
        return kInvalidColor;
    const uint32_t previous = dc->textColor;
    dc->textColor = color;
    return previous;
}

uint32_t getTextColor(DeviceContext* dc)
{
    return dc ? dc->textColor : kInvalidColor;
}

Bitmap* loadBitmapResource(uint16_t id)
{
    if (detail::shouldFail(detail::Fault::LoadBitmapResource))
        return nullptr;
    const auto found = detail::resources().find(id);
    if (found == detail::resources().end())
        return nullptr;
    // Data that decodeBmp turns down gives null here too; otherwise release passes ownership to
    // the caller, who frees the bitmap with deleteBitmap.
    return detail::decodeBmp(found->second.first, found->second.second).release();
}

}  // namespace plat
