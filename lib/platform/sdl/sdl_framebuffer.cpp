// SDL2 backend: presents into the window surface, and text into memory
// device contexts with a system sans-serif font through SDL2_ttf.
#include "sdl_internal.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace plat {
namespace {

// Pixel size of the font: close to the height of a desktop's dialog font.
constexpr int kFontSize = 14;

// --- Font.

TTF_Font* gFont = nullptr;
int gFontState = 0;  // 0 untried, 1 ready, -1 failed

void closeFont()
{
    if (gFont)
        TTF_CloseFont(gFont);
    gFont = nullptr;
    TTF_Quit();
}

std::string findSansSerif()
{
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern)
        return path;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

TTF_Font* font()
{
    if (gFontState != 0)
        return gFont;
    gFontState = -1;
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "SDL backend: no text: %s\n", TTF_GetError());
        return nullptr;
    }
    std::atexit(closeFont);
    const std::string path = findSansSerif();
    if (path.empty()) {
        std::fputs("SDL backend: no text: fontconfig knows no sans-serif font\n", stderr);
        return nullptr;
    }
    gFont = TTF_OpenFont(path.c_str(), kFontSize);
    if (!gFont) {
        std::fprintf(stderr, "SDL backend: no text: %s: %s\n", path.c_str(), TTF_GetError());
        return nullptr;
    }
    gFontState = 1;
    return gFont;
}

// Text bytes are single-byte Latin-1 characters, as a program of the narrow
// character set writes them; SDL2_ttf wants UTF-8. Zero bytes draw nothing.
std::string toUtf8(const char* text, int len)
{
    std::string out;
    out.reserve(size_t(len));
    for (int i = 0; i < len; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte == 0)
            continue;
        if (byte < 0x80) {
            out.push_back(char(byte));
        } else {
            out.push_back(char(0xC0 | (byte >> 6)));
            out.push_back(char(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

// Fills a block of the bitmap (already clipped) with a colour; the fourth
// byte of a 32-bit pixel is left alone.
void fillBlock(Bitmap& bitmap, int64_t x, int64_t y, int64_t width, int64_t height, uint32_t color)
{
    const uint8_t red = uint8_t(color);
    const uint8_t green = uint8_t(color >> 8);
    const uint8_t blue = uint8_t(color >> 16);
    for (int64_t row = 0; row < height; ++row) {
        uint8_t* p = bitmap.rowFromTop(int32_t(y + row)) + size_t(x) * size_t(bitmap.bytesPerPixel);
        for (int64_t col = 0; col < width; ++col, p += bitmap.bytesPerPixel) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
    }
}

uint8_t mix(uint8_t dst, uint8_t src, uint32_t alpha)
{
    return uint8_t((uint32_t(src) * alpha + uint32_t(dst) * (255 - alpha) + 127) / 255);
}

// Blends the glyph coverage (alpha of an ARGB8888 surface) in the text
// colour into a block of the bitmap; the clipping is done.
void blendGlyphs(Bitmap& bitmap, const SDL_Surface& glyphs, int64_t sx, int64_t sy, int64_t dx, int64_t dy,
                 int64_t width, int64_t height, uint32_t color)
{
    const uint8_t red = uint8_t(color);
    const uint8_t green = uint8_t(color >> 8);
    const uint8_t blue = uint8_t(color >> 16);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* line = static_cast<const uint8_t*>(glyphs.pixels) + size_t(sy + row) * size_t(glyphs.pitch);
        uint8_t* dst = bitmap.rowFromTop(int32_t(dy + row)) + size_t(dx) * size_t(bitmap.bytesPerPixel);
        for (int64_t col = 0; col < width; ++col, dst += bitmap.bytesPerPixel) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, line + size_t(sx + col) * 4, 4);
            const uint32_t alpha = pixel >> 24;
            if (alpha == 0)
                continue;
            dst[0] = mix(dst[0], blue, alpha);
            dst[1] = mix(dst[1], green, alpha);
            dst[2] = mix(dst[2], red, alpha);
        }
    }
}

// Draws text with the top-left of its box at (x, y), inside the clip box
// (picture coordinates, right and bottom exclusive).
bool drawLine(DeviceContext* dc, int64_t x, int64_t y, const char* text, int len, const Box& clipBox)
{
    Bitmap* target = memdc::drawingTarget(dc);
    if (!target || !text || len < 0)
        return false;
    TTF_Font* face = font();
    if (!face)
        return false;
    Bitmap& bitmap = *target;
    const std::string utf8 = toUtf8(text, len);
    int textWidth = 0;
    if (!utf8.empty() && TTF_SizeUTF8(face, utf8.c_str(), &textWidth, nullptr) != 0)
        return false;

    // The drawing area: the clip box within the bitmap.
    const Box area{std::max(clipBox.left, 0), std::max(clipBox.top, 0), std::min(clipBox.right, bitmap.width),
                   std::min(clipBox.bottom, bitmap.height)};
    if (area.right <= area.left || area.bottom <= area.top)
        return true;

    if (dc->bkMode == kBkOpaque) {
        detail::Block box{x, y, 0, 0, textWidth, TTF_FontHeight(face)};
        if (detail::clipBlock(box, area))
            fillBlock(bitmap, box.x, box.y, box.width, box.height, dc->bkColor);
    }
    if (utf8.empty())
        return true;

    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(face, utf8.c_str(), white);
    if (!rendered)
        return false;
    SDL_Surface* glyphs = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!glyphs)
        return false;
    if (SDL_MUSTLOCK(glyphs) && SDL_LockSurface(glyphs) != 0) {
        SDL_FreeSurface(glyphs);
        return false;
    }
    detail::Block block{x, y, 0, 0, glyphs->w, glyphs->h};
    if (detail::clipBlock(block, area))
        blendGlyphs(bitmap, *glyphs, block.otherX, block.otherY, block.x, block.y, block.width, block.height,
                    dc->textColor);
    if (SDL_MUSTLOCK(glyphs))
        SDL_UnlockSurface(glyphs);
    SDL_FreeSurface(glyphs);
    return true;
}

}  // namespace

namespace sdl {

void loadFont()
{
    font();
}

}  // namespace sdl

namespace detail {

void presentToWindow(NativeWindow* window, const Bitmap& src, int32_t sx, int32_t sy, int32_t dx, int32_t dy,
                     int32_t width, int32_t height)
{
    SDL_Window* sdlWindow = sdl::sdlWindowOf(window);
    if (!sdlWindow)
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    if (!surface)
        return;
    // The client area may be larger or smaller than the block.
    detail::Block block{dx, dy, sx, sy, width, height};
    if (!detail::clipBlock(block, Box{0, 0, surface->w, surface->h}))
        return;
    const int64_t x = block.x;
    const int64_t y = block.y;
    const int64_t fromX = block.otherX;
    const int64_t fromY = block.otherY;
    const int64_t w = block.width;
    const int64_t h = block.height;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const SDL_PixelFormat* format = surface->format;
    // XRGB8888 and ARGB8888 keep bytes B, G, R, X in memory, as the bitmap does.
    const bool sameLayout = SDL_BYTEORDER == SDL_LIL_ENDIAN
                            && (format->format == SDL_PIXELFORMAT_RGB888 || format->format == SDL_PIXELFORMAT_ARGB8888);
    // One pass: each line is read from the bottom-up bitmap and written to
    // the top-down surface.
    for (int64_t row = 0; row < h; ++row) {
        const uint8_t* s = src.rowFromTop(int32_t(fromY + row)) + size_t(fromX) * size_t(src.bytesPerPixel);
        uint8_t* d = static_cast<uint8_t*>(surface->pixels) + size_t(y + row) * size_t(surface->pitch)
                     + size_t(x) * size_t(format->BytesPerPixel);
        if (sameLayout && src.bytesPerPixel == 4) {
            std::memcpy(d, s, size_t(w) * 4);
            continue;
        }
        for (int64_t col = 0; col < w; ++col, s += src.bytesPerPixel, d += format->BytesPerPixel) {
            const Uint32 pixel = SDL_MapRGB(format, s[2], s[1], s[0]);
            std::memcpy(d, &pixel, format->BytesPerPixel);
        }
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(sdlWindow);
}

}  // namespace detail

bool textOut(DeviceContext* dc, int32_t x, int32_t y, const char* text, int len)
{
    const Box everywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    return drawLine(dc, x, y, text, len, everywhere);
}

int drawText(DeviceContext* dc, const char* text, int len, Box* rect, unsigned format)
{
    if (!dc || !text || !rect)
        return 0;
    if (len < 0)
        len = int(std::strlen(text));
    TTF_Font* face = font();
    if (!face)
        return 0;
    int64_t x = rect->left;
    if (format & kDrawTextRight) {
        const std::string utf8 = toUtf8(text, len);
        int textWidth = 0;
        if (!utf8.empty() && TTF_SizeUTF8(face, utf8.c_str(), &textWidth, nullptr) != 0)
            return 0;
        x = int64_t(rect->right) - textWidth;
    }
    if (!drawLine(dc, x, rect->top, text, len, *rect))
        return 0;
    return TTF_FontHeight(face);
}

}  // namespace plat
