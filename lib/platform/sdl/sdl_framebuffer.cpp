// SDL2 backend: presents into the window surface, and text into memory
// device contexts with a system sans-serif font through SDL2_ttf.
#include "sdl_internal.h"

#include "jovutf8.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace plat {
namespace {

// The font: DejaVu Sans (fonts-dejavu-core, installed by the set-up) at 12
// pixels, a desktop's small UI size, at which the caption "Tile Number "
// and a two-digit number fit side by side in the 100-pixel label box. Any
// other sans-serif stands in when DejaVu is missing.
constexpr const char* kFontFace = "DejaVu Sans";
constexpr int kFontSize = 12;

// --- Font.

TTF_Font* gFont = nullptr;
int gFontState = 0;  // 0 untried, 1 ready, -1 failed

// Rendered strings, in white, as ARGB8888: the caption is drawn on every
// frame, and rendering it from the font each time is most of the text's cost.
struct RenderedText {
    int width = 0;                  // advance width, for alignment
    SDL_Surface* glyphs = nullptr;  // null for an empty string
};
constexpr size_t kMaxRenderedTexts = 64;
std::map<std::string, RenderedText> gRendered;

void forgetRenderedTexts()
{
    for (auto& entry : gRendered)
        SDL_FreeSurface(entry.second.glyphs);
    gRendered.clear();
}

void closeFont()
{
    forgetRenderedTexts();
    if (gFont)
        TTF_CloseFont(gFont);
    gFont = nullptr;
    TTF_Quit();
}

std::string findSansSerif()
{
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFontFace));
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

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : fallback;
}

// Where fontconfig's answer is kept between runs; empty without a home.
std::string fontCacheFile()
{
    const std::string home = envOr("HOME", "");
    const std::string cache = envOr("XDG_CACHE_HOME", home.empty() ? "" : home + "/.cache");
    return cache.empty() ? cache : cache + "/brisoka-level-ed/font";
}

// What fontconfig's choice depends on, as modification times: its
// configuration, the caches fc-cache rewrites when fonts come or go, and the
// user's own font folders. Empty when the environment points fontconfig
// elsewhere: then it is always asked.
std::string fontConfigStamp()
{
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH") || std::getenv("FONTCONFIG_SYSROOT"))
        return std::string();
    const std::string home = envOr("HOME", "");
    const std::string config = envOr("XDG_CONFIG_HOME", home + "/.config");
    const std::string cache = envOr("XDG_CACHE_HOME", home + "/.cache");
    const std::string data = envOr("XDG_DATA_HOME", home + "/.local/share");
    const std::string places[] = {
        "/etc/fonts/fonts.conf", "/etc/fonts/conf.d",      "/etc/fonts/local.conf", "/var/cache/fontconfig",
        "/usr/share/fonts",      "/usr/local/share/fonts", config + "/fontconfig",  cache + "/fontconfig",
        data + "/fonts",         home + "/.fonts",         home + "/.fonts.conf",
    };
    std::string stamp = "1";
    for (const std::string& place : places) {
        struct stat info {};
        stamp += ' ';
        if (stat(place.c_str(), &info) == 0)
            stamp += std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        else
            stamp += '-';
    }
    return stamp;
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// fontconfig's sans-serif, asked once and kept in the user's cache: asking
// reads its whole configuration and every font cache, which costs more than
// the rest of the first frame. The kept answer stands while nothing it
// depends on has changed; useKept false asks again and keeps the new answer.
std::string sansSerifPath(bool useKept)
{
    const std::string file = fontCacheFile();
    const std::string stamp = fontConfigStamp();
    if (useKept && !file.empty() && !stamp.empty()) {
        std::ifstream in(file);
        std::string keptStamp;
        std::string keptPath;
        if (std::getline(in, keptStamp) && std::getline(in, keptPath) && keptStamp == stamp && isRegularFile(keptPath))
            return keptPath;
    }
    const std::string path = findSansSerif();
    if (file.empty() || stamp.empty() || path.empty() || path.find('\n') != std::string::npos)
        return path;
    // Written whole or not at all; a failure only means asking again next time.
    const std::string folder = file.substr(0, file.rfind('/'));
    mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    const std::string temporary = file + "." + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << stamp << '\n' << path << '\n';
        if (!out.flush()) {
            out.close();
            std::remove(temporary.c_str());
            return path;
        }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0)
        std::remove(temporary.c_str());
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
    std::string path = sansSerifPath(true);
    gFont = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), kFontSize);
    if (!gFont) {
        // A kept answer may name a file that is no font any more.
        path = sansSerifPath(false);
        gFont = path.empty() ? nullptr : TTF_OpenFont(path.c_str(), kFontSize);
    }
    if (path.empty()) {
        std::fputs("SDL backend: no text: fontconfig knows no sans-serif font\n", stderr);
        return nullptr;
    }
    if (!gFont) {
        std::fprintf(stderr, "SDL backend: no text: %s: %s\n", path.c_str(), TTF_GetError());
        return nullptr;
    }
    gFontState = 1;
    return gFont;
}

// The string rendered once with the font and kept; null on failure.
const RenderedText* rendered(TTF_Font* face, const std::string& utf8)
{
    const auto found = gRendered.find(utf8);
    if (found != gRendered.end())
        return &found->second;
    RenderedText text;
    if (!utf8.empty()) {
        if (TTF_SizeUTF8(face, utf8.c_str(), &text.width, nullptr) != 0)
            return nullptr;
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(face, utf8.c_str(), white);
        if (!glyphs)
            return nullptr;
        text.glyphs = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(glyphs);
        if (!text.glyphs)
            return nullptr;
    }
    if (gRendered.size() >= kMaxRenderedTexts)
        forgetRenderedTexts();
    return &gRendered.emplace(utf8, text).first->second;
}

// Text is UTF-8; SDL2_ttf gets it well-formed, whatever was passed in (a
// file name is outside input), and as a C string: zero code points draw
// nothing.
std::string toUtf8(const char* text, int len)
{
    std::string out;
    out.reserve(size_t(len));
    for (size_t pos = 0; pos < size_t(len);) {
        const char32_t code = utf8::next(text, size_t(len), pos);
        if (code != 0)
            utf8::append(out, code);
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
    const RenderedText* line = rendered(face, toUtf8(text, len));
    if (!line)
        return false;

    // The drawing area: the clip box within the bitmap.
    const Box area{std::max(clipBox.left, 0), std::max(clipBox.top, 0), std::min(clipBox.right, bitmap.width),
                   std::min(clipBox.bottom, bitmap.height)};
    if (area.right <= area.left || area.bottom <= area.top)
        return true;

    if (dc->bkMode == kBkOpaque) {
        detail::Block box{x, y, 0, 0, line->width, TTF_FontHeight(face)};
        if (detail::clipBlock(box, area))
            fillBlock(bitmap, box.x, box.y, box.width, box.height, dc->bkColor);
    }
    SDL_Surface* glyphs = line->glyphs;
    if (!glyphs)
        return true;
    if (SDL_MUSTLOCK(glyphs) && SDL_LockSurface(glyphs) != 0)
        return false;
    detail::Block block{x, y, 0, 0, glyphs->w, glyphs->h};
    if (detail::clipBlock(block, area))
        blendGlyphs(bitmap, *glyphs, block.otherX, block.otherY, block.x, block.y, block.width, block.height,
                    dc->textColor);
    if (SDL_MUSTLOCK(glyphs))
        SDL_UnlockSurface(glyphs);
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
    // The client area may be larger or smaller than the block. Each client
    // pixel is a scale x scale block of the surface.
    const int32_t scale = window->presentScale;
    detail::Block block{dx, dy, sx, sy, width, height};
    if (!detail::clipBlock(block, Box{0, 0, surface->w / scale, surface->h / scale}))
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    const SDL_PixelFormat* format = surface->format;
    // XRGB8888 and ARGB8888 keep bytes B, G, R, X in memory, as the bitmap does.
    const bool sameLayout = SDL_BYTEORDER == SDL_LIL_ENDIAN
                            && (format->format == SDL_PIXELFORMAT_RGB888 || format->format == SDL_PIXELFORMAT_ARGB8888);
    const size_t pitch = size_t(surface->pitch);
    const size_t rowBytes = size_t(block.width) * size_t(scale) * size_t(format->BytesPerPixel);
    // One pass: each line is read from the bottom-up bitmap and written to
    // the top-down surface, at scale 2 into two lines.
    for (int64_t row = 0; row < block.height; ++row) {
        const uint8_t* s =
            src.rowFromTop(int32_t(block.otherY + row)) + size_t(block.otherX) * size_t(src.bytesPerPixel);
        uint8_t* const line = static_cast<uint8_t*>(surface->pixels) + size_t(block.y + row) * size_t(scale) * pitch
                              + size_t(block.x) * size_t(scale) * size_t(format->BytesPerPixel);
        if (sameLayout && src.bytesPerPixel == 4) {
            detail::enlargeRows(line, pitch, s, size_t(block.width), scale);
            continue;
        }
        uint8_t* d = line;
        for (int64_t col = 0; col < block.width; ++col, s += src.bytesPerPixel) {
            const Uint32 pixel = SDL_MapRGB(format, s[2], s[1], s[0]);
            for (int32_t copy = 0; copy < scale; ++copy, d += format->BytesPerPixel)
                std::memcpy(d, &pixel, format->BytesPerPixel);
        }
        detail::repeatRow(line, pitch, rowBytes, scale);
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
    if (format & (kDrawTextRight | kDrawTextCalcRect)) {
        const RenderedText* line = rendered(face, toUtf8(text, len));
        if (!line)
            return 0;
        if (format & kDrawTextCalcRect) {
            rect->right = int32_t(std::min<int64_t>(int64_t(rect->left) + line->width, INT32_MAX));
            rect->bottom = int32_t(std::min<int64_t>(int64_t(rect->top) + TTF_FontHeight(face), INT32_MAX));
            return TTF_FontHeight(face);
        }
        x = int64_t(rect->right) - line->width;
    }
    if (!drawLine(dc, x, rect->top, text, len, *rect))
        return 0;
    return TTF_FontHeight(face);
}

}  // namespace plat
