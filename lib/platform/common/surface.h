// What both backends share: the memory device contexts and bitmaps behind
// platform.h, and the hooks each backend provides for them. Not for portable
// code: only files under lib/platform/ include this.
#pragma once

#include "../platform.h"

#include <cstddef>
#include <memory>
#include <string>

namespace plat {

struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    int32_t pitch = 0;  // bytes per line, a multiple of 4
    std::unique_ptr<uint8_t[]> pixels;  // bottom-up lines
    DeviceContext* selectedInto = nullptr;

    // First byte of the picture row counted from the top (0 = top row).
    uint8_t* rowFromTop(int32_t row) const { return pixels.get() + size_t(height - 1 - row) * size_t(pitch); }
};

struct DeviceContext {
    NativeWindow* window = nullptr;  // set for a window's own context
    Bitmap stock;                    // 1 x 1 bitmap selected at creation
    Bitmap* selected = nullptr;
    int bkMode = kBkOpaque;
    uint32_t textColor = 0x000000;   // 0x00BBGGRR
    uint32_t bkColor = 0xFFFFFF;
};

namespace detail {

// Operations a test can make fail once (headless backend); the real backend
// never fails them on purpose.
enum class Fault {
    CreateMemoryDC,
    CreateDibSection,
    SelectBitmap,
    DeleteBitmap,
    DeleteDC,
    LoadBitmapResource,
    RegisterClass,
    CreateWindow,
    ClientRectMismatch,
    GetWindowDC,
    PerformanceFrequency,
    SetWindowPos,
    SetWindowStyle,
    AdjustWindowRect,
    SetWindowPlacement,
    DisplayMode,
    Count
};
// Defined by each backend: true when this call of the operation must fail.
bool shouldFail(Fault fault);

// Defined by each backend: copies a block of the source bitmap into the
// window's client area. The block is already clipped to the source bitmap;
// (dx, dy) is the top-left in client coordinates.
void presentToWindow(NativeWindow* window, const Bitmap& src, int32_t sx, int32_t sy,
                     int32_t dx, int32_t dy, int32_t width, int32_t height);

// Makes a zero-filled bitmap; null when the size is out of bounds or the
// memory cannot be had.
std::unique_ptr<Bitmap> makeBitmap(int32_t width, int32_t height, int32_t bitCount);

// Bitmap resources compiled into the executable register themselves here.
void registerBitmapResource(uint16_t id, const unsigned char* data, size_t size);
// Decodes an uncompressed 24- or 32-bit BMP held in memory; null otherwise.
std::unique_ptr<Bitmap> decodeBmp(const unsigned char* data, size_t size);

// What both backends' file dialogs do with a chosen path: append the default
// extension when the last component has none, then copy it into the
// caller's buffer. A path that does not fit is refused with a message box
// and leaves an empty name; it is never truncated.
std::string withDefaultExtension(const FileDialog& dialog, std::string path);
bool handBackPath(FileDialog& dialog, const std::string& path);

}  // namespace detail
}  // namespace plat
