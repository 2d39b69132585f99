// The pixel image: a bitmap in a memory device context of its own.
//
// Pixel layout: mChannels (3 or 4) consecutive bytes per pixel, blue, green,
// red and, with 4 channels, alpha (0 transparent, 255 opaque). Lines are
// stored bottom-up: line 0 is the bottom row of the picture, so picture row r
// (counted from the top, as blit positions and rectangles are) is line
// mHeight - 1 - r. Each line is mPitch bytes: mWidth * mChannels rounded up
// to a multiple of 4.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;   // exclusive
    int32_t bottom;  // exclusive

    Rect() : left(0), top(0), right(0), bottom(0) {}
    Rect(int32_t l, int32_t t, int32_t r, int32_t b) : left(l), top(t), right(r), bottom(b) {}
};

// A colour of four float components in 0..1.
struct Color {
    float r;
    float g;
    float b;
    float a;

    Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void set(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    uint32_t pack() const;  // 0xRRGGBBAA
};

uint32_t packColor(float r, float g, float b, float a);

class Image {
public:
    Image();
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Largest side create accepts; larger or non-positive sizes are refused.
    static constexpr int32_t kMaxSide = plat::kMaxBitmapSide;

    bool create(int32_t width, int32_t height, int32_t channels);
    void release();
    // Exchanges the two images' pictures (pixels, context, bitmap); nothing
    // is copied.
    void swap(Image& other);

    int32_t getWidth() const { return mWidth; }
    int32_t getHeight() const { return mHeight; }
    int32_t getChannels() const { return mChannels; }
    int32_t getPitch() const { return mPitch; }
    uint8_t* getLinePtr(int32_t lineNum) const;
    plat::DeviceContext* getDC() const { return mDC; }

    void clear(uint8_t red, uint8_t blue, uint8_t green);
    void fill(uint8_t red, uint8_t green, uint8_t blue);
    void fillRect(Rect* rect, uint8_t red, uint8_t green, uint8_t blue);

    // Blits: copy src's rectangle (picture coordinates) so that its top-left
    // lands at (x, y). The caller's rectangle is trimmed in place to the part
    // that fits the destination; of that, only what lies inside src is drawn.
    void blit(const Image& src, int32_t x, int32_t y, Rect* rect);
    void blitAlpha(const Image& src, int32_t x, int32_t y, Rect* rect);
    // src over this image by straight-alpha source-over, rounded exactly
    // (kernels::overPixel); a 3-channel src is opaque, so copied. This image
    // has 4 channels.
    void blitOver(const Image& src, int32_t x, int32_t y, Rect* rect);
    void blitColorKey(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t keyRed, uint8_t keyGreen,
                      uint8_t keyBlue);
    void blitBlend(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t alpha);
    void blitBlendColorKey(const Image& src, int32_t x, int32_t y, Rect* rect, uint8_t alpha, uint8_t keyRed,
                           uint8_t keyGreen, uint8_t keyBlue);

    // Loaders: true when the image now holds the picture. Each load reads
    // the whole file (up to 2 GiB) and hands its bytes to the decoder below
    // it, which does the same from memory (size bytes at data). Damaged or
    // hostile data only fails the load. A BMP that ends early keeps zeros in
    // its missing lines; a TGA that ends early fails. A PNG must be 8-bit
    // RGBA; any other kind is refused with a message box.
    //
    // The forms with a reason do the same and say on refusal why, as a
    // person would read it: "truncated: 20 of 54 bytes", "16-bit channels",
    // "width 30000 over the 16384 cap", "cannot open: No such file or
    // directory". They show no message box: their caller tells the reason.
    bool loadBMP(const char* path);
    bool loadBMP(const char* path, std::string& reason);
    bool decodeBMP(const uint8_t* data, size_t size);
    bool decodeBMP(const uint8_t* data, size_t size, std::string& reason);
    bool loadTGA(const char* path);
    bool loadTGA(const char* path, std::string& reason);
    bool decodeTGA(const uint8_t* data, size_t size);
    bool decodeTGA(const uint8_t* data, size_t size, std::string& reason);
    bool loadPNG(const char* path);
    bool loadPNG(const char* path, std::string& reason);
    bool decodePNG(const uint8_t* data, size_t size);
    bool decodePNG(const uint8_t* data, size_t size, std::string& reason);
    bool loadResource(uint16_t id);

    // Scaling: fill this image (already created) from src. Pixels are meant
    // to be 4 bytes in both; with other channel counts each pixel copies
    // min(channels) bytes. scaleNearestRect's top and bottom are line numbers
    // (line 0 at the bottom); its rectangle is clamped to src.
    void scaleNearest(const Image& src);
    void scaleNearestRect(const Image& src, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void scaleBilinear(const Image& src);

private:
    // The clipping and line walk shared by the six blits. rectOp(dst,
    // dstStep, src, srcStep, count, lines) treats a rectangle `count` pixels
    // wide and `lines` high, from its top row, each next line `step` bytes
    // on (down the picture, so minus the pitch); perPixel members require a
    // 4-channel destination.
    template <typename RectOp>
    void blitRect(const Image& src, int32_t x, int32_t y, Rect* rect, bool perPixel, RectOp rectOp);

    int32_t mWidth;
    int32_t mHeight;
    int32_t mChannels;
    int32_t mPitch;
    plat::DeviceContext* mDC;
    uint8_t* mBits;
    plat::Bitmap* mBitmap;
    plat::Bitmap* mOldBitmap;
};
