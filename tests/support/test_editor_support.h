// Shared by the editor's test files: small tilesets and backgrounds written
// to disk, pixel reads, the blend and composition rules, and a headless
// window driven frame by frame.
#pragma once

#include "imagebytes.h"
#include "imagefiles.h"
#include "jovimage.h"
#include "jovwindow.h"
#include "keys.h"
#include "layout.h"
#include "mapeditor.h"
#include "platform/headless/testing/headless_testing.h"
#include "testsupport.h"
#include "testwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace edtest {

// The numbers of an export in the order written.
template <typename Text>
std::vector<int64_t> exportValues(const Text& text)
{
    std::vector<int64_t> values;
    std::string number;
    for (auto c : text) {
        if (c == '-' || (c >= '0' && c <= '9')) {
            number += char(c);
        } else if (!number.empty()) {
            values.push_back(std::stoll(number));
            number.clear();
        }
    }
    return values;
}

// An export read back into a grid by its layout: blocks of 8 columns by 9
// rows, block rows top down, blocks left to right, each row by row. False
// when it does not hold one number per cell.
template <typename Text>
bool gridOfExport(const Text& text, MapCells& cells)
{
    const std::vector<int64_t> values = exportValues(text);
    if (values.size() != cells.size())
        return false;
    size_t next = 0;
    for (int32_t blockRow = 0; blockRow < 9; ++blockRow)
        for (int32_t blockColumn = 0; blockColumn < 8; ++blockColumn)
            for (int32_t r = 0; r < 9; ++r)
                for (int32_t c = 0; c < 8; ++c)
                    cells[cellIndex(blockColumn * 8 + c, blockRow * 9 + r)] = int32_t(values[next++]);
    return true;
}

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& other) const { return r == other.r && g == other.g && b == other.b && a == other.a; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using PixelFunction = std::function<Rgba(int32_t x, int32_t y)>;

// An 8-bit RGBA PNG; the pixel function is asked for every pixel, (0, 0) top-left.
inline void writePng(const std::string& path, int32_t width, int32_t height, const PixelFunction& pixel)
{
    imagefiles::PngPicture picture;
    picture.width = uint32_t(width);
    picture.height = uint32_t(height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const Rgba c = pixel(x, y);
            picture.rows.insert(picture.rows.end(), {c.r, c.g, c.b, c.a});
        }
    }
    const std::vector<uint8_t> file = imagefiles::pngFile(picture);
    if (file.empty())
        throw std::runtime_error("libpng failed on " + path);
    writeBytes(path, file);
}

// The colour test tilesets give tile (column j, row i) of the picture.
inline Rgba tileColor(int32_t j, int32_t i)
{
    return Rgba{uint8_t(10 + 20 * j), uint8_t(10 + 50 * i), 77, 255};
}

// A tileset of solid, opaque tiles: each tile square in its tileColor.
inline void writeSolidTileset(const std::string& path, int32_t tilesAcross, int32_t tilesDown)
{
    writePng(path, tilesAcross * TILEWIDTH, tilesDown * TILEHEIGHT,
             [](int32_t x, int32_t y) { return tileColor(x / TILEWIDTH, y / TILEHEIGHT); });
}

using imagefiles::putU16;
using imagefiles::putU32;

// An uncompressed bottom-up BMP of one colour, 24 or 32 bits per pixel.
inline void writeSolidBmp(const std::string& path, int32_t width, int32_t height, uint16_t bitCount, Rgba color)
{
    const int32_t bytesPerPixel = bitCount / 8;
    const int32_t pitch = (width * bytesPerPixel + 3) / 4 * 4;
    std::vector<uint8_t> out = {'B', 'M'};
    putU32(out, uint32_t(54 + pitch * height));
    putU32(out, 0);
    putU32(out, 54);
    putU32(out, 40);
    putU32(out, uint32_t(width));
    putU32(out, uint32_t(height));
    putU16(out, 1);
    putU16(out, bitCount);
    for (int i = 0; i < 6; ++i)
        putU32(out, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            out.push_back(color.b);
            out.push_back(color.g);
            out.push_back(color.r);
            if (bytesPerPixel == 4)
                out.push_back(color.a);
        }
        out.insert(out.end(), size_t(pitch - width * bytesPerPixel), 0);
    }
    writeBytes(path, out);
}

// The pixel at picture position (x, y), (0, 0) top-left.
inline Rgba pixelAt(const Image& image, int32_t x, int32_t y)
{
    const uint8_t* p = imagebytes::pixelAt(image, x, y);
    return Rgba{p[2], p[1], p[0], image.getChannels() == 4 ? p[3] : uint8_t(255)};
}

// The frame's pixel at client (x, y), alpha dropped.
inline uint32_t frameRgb(const headless::Frame& frame, int32_t x, int32_t y)
{
    return frame.at(x, y) & 0xFFFFFFu;
}

inline uint32_t rgbOf(Rgba c)
{
    return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// The library's per-pixel blend of one byte.
inline uint8_t blendByte(uint8_t source, uint8_t dest, uint8_t alpha)
{
    return uint8_t(dest + (((source - dest) * alpha + 255) >> 8));
}

inline Rgba blendOver(Rgba source, Rgba dest)
{
    return Rgba{blendByte(source.r, dest.r, source.a), blendByte(source.g, dest.g, source.a),
                blendByte(source.b, dest.b, source.a), blendByte(source.a, dest.a, source.a)};
}

// A map cell's composition, worked out apart from the library: straight-alpha
// source-over, out alpha sa + da(255 - sa)/255 and each colour weighted by
// sa·255 and da(255 - sa), as doubles of exact integer sums, rounded to
// nearest, halves up. Nothing over alpha 0 leaves dest as it is.
inline Rgba over(Rgba source, Rgba dest)
{
    const double under = double(dest.a) * (255 - source.a);
    const double weight = double(source.a) * 255 + under;
    if (weight == 0)
        return dest;
    auto colour = [&](uint8_t s, uint8_t d) {
        return uint8_t(std::floor((double(s) * source.a * 255 + double(d) * under) / weight + 0.5));
    };
    return Rgba{colour(source.r, dest.r), colour(source.g, dest.g), colour(source.b, dest.b),
                uint8_t(std::floor(weight / 255 + 0.5))};
}

// Opens the headless window the way the program does.
inline bool openWindow()
{
    return ::openWindow(windowDesc("Brisoka Level Ed - v.1 (BETA)", 0x06C80000, 0x00040000, layout::kScreenWidth,
                                   layout::kScreenHeight, -1, -1));
}

// Lets the virtual clock run and polls one due frame: the input table then
// holds the keys and cursor as set.
inline bool nextFrame(double seconds = 0.02)
{
    headless::advanceClock(seconds);
    return gWindow->tick();
}

// Longer than every repeat countdown the editor sets (0.5 s at most).
constexpr double kAfterAnyDelay = 0.51;

// Holds the keys for one frame of the given length, runs the editor's
// update, and lets them go again.
inline void frameWith(MapEditor& editor, const std::vector<int>& keys, double seconds = 0.02)
{
    for (int key : keys)
        headless::setKeyDown(key, true);
    ASSERT_TRUE(nextFrame(seconds));
    editor.update();
    for (int key : keys)
        headless::setKeyDown(key, false);
}

// A frame with the keys held and the cursor at client (x, y).
inline void frameAt(MapEditor& editor, int32_t x, int32_t y, const std::vector<int>& keys, double seconds = 0.02)
{
    headless::setCursorClientPos(x, y);
    frameWith(editor, keys, seconds);
}

// Client position of the middle of a cell at scroll (0, 0), zoom 1.
inline int32_t cellX(int32_t column)
{
    return layout::kViewLeft + column * 32 + 16;
}
inline int32_t cellY(int32_t row)
{
    return layout::kViewTop + row * 32 + 16;
}

// Glyph outlines on a line of the last frame's label area, one mark per
// code point: '#' where a glyph box starts, '.' where none does.
inline std::string glyphsOnLine(int32_t top)
{
    std::string marks;
    for (int32_t x = layout::kLabelLeft; x < layout::kLabelRight; x += headless::kGlyphAdvance)
        marks += frameRgb(headless::lastFrame(), x, top) == 0 ? '#' : '.';
    return marks;
}

// Wheel messages handed to the window as the main loop would.
inline void turnWheel(int delta, bool shift = false)
{
    headless::postMouseWheel(gWindow->getHwnd(), delta, shift);
    plat::Message msg;
    while (plat::peekMessage(msg))
        plat::dispatchMessage(msg);
}

// The data a started editor reads, into the working directory: 8 x 2 solid
// tiles and a 32-bit background.
inline void writeSolidData()
{
    writeSolidTileset("tiles/worldtile.png", 8, 2);
    writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, Rgba{90, 100, 110, 255});
}

// A folder holding tiles/worldtile.png (and images/, maps/), made the working
// directory, as the program expects to find its data; the per-user state in
// a folder of its own.
inline std::string enterDataDir()
{
    useStateFolder(makeTempDir());
    const std::string dir = makeTempDir();
    std::filesystem::create_directories(dir + "/tiles");
    std::filesystem::create_directories(dir + "/images");
    std::filesystem::create_directories(dir + "/maps");
    std::error_code error;
    std::filesystem::current_path(dir, error);
    if (error)
        throw std::runtime_error("cannot enter " + dir);
    return dir;
}

}  // namespace edtest

namespace edtest {

// An editor on a real (headless) window, with its data folder as working
// directory and a tileset of tilesAcross x tilesDown solid tiles.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openWindow());
        mDir = enterDataDir();
        writeData();
        mEditor = std::make_unique<MapEditor>();
        mEditor->init("tiles/worldtile.png");
    }

    // The data files, written into the working directory before init:
    // by default 8 x 2 solid tiles and a 32-bit background.
    virtual void writeData()
    {
        writeSolidTileset("tiles/worldtile.png", 8, 2);
        writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, kBackground);
    }

    MapEditor& editor() { return *mEditor; }

    // A map from a function of (column, row), loaded as a file.
    void loadCells(const std::function<int32_t(int32_t, int32_t)>& cells);

    static constexpr Rgba kBackground{90, 100, 110, 255};

    std::string mDir;
    std::unique_ptr<MapEditor> mEditor;
};

// A map file written byte by byte, independently of the editor's encoder.
inline std::vector<uint8_t> mapFileBytes(const std::function<int32_t(int32_t column, int32_t row)>& cell,
                                         uint32_t version = 1, uint32_t dataSize = 20736)
{
    std::vector<uint8_t> out;
    putU32(out, version);
    for (uint8_t b : {8, 9, 8, 9})
        out.push_back(b);
    putU32(out, dataSize);
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            putU32(out, uint32_t(cell(column, row)));
    return out;
}

inline void EditorTest::loadCells(const std::function<int32_t(int32_t, int32_t)>& cells)
{
    writeBytes("maps/start.bkm", mapFileBytes(cells));
    mEditor->loadMap("maps/start.bkm");
}

// Every cell different, some negative.
inline int32_t patternCell(int32_t column, int32_t row)
{
    return column * 1000 + row - 7;
}

// Text as a text-mode write leaves it in a file: with carriage returns
// before the line feeds on Windows.
inline std::string systemText(const std::string& text)
{
#ifdef _WIN32
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

// The names in a folder, sorted.
inline std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

#ifndef _WIN32
// POSIX only: file permissions, modes and size limits, and children that
// end without running the parent's destructors.

// For exit tests: prints the message boxes shown so far on standard error
// and ends the child at once (no static destructors: they would remove the
// parent's temporary folders).
[[noreturn]] inline void reportBoxesAndExit()
{
    for (const headless::MessageBoxRecord& box : headless::messageBoxes())
        std::fprintf(stderr, "box[%s|%u|%s]\n", box.caption.c_str(), box.type, box.text.c_str());
    std::fflush(stderr);
    ::_exit(0);
}

// In a child: from now on this process cannot write into folders it does not
// own. Root ignores permission bits, so root becomes nobody.
inline void loseWriteRights()
{
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        std::fprintf(stderr, "cannot drop privileges\n");
        ::_exit(2);
    }
}

// In a child: files may grow to at most limit bytes; a write beyond fails
// with EFBIG instead of killing the process.
inline void limitFileSize(rlim_t limit)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) {
        std::fprintf(stderr, "cannot limit file size\n");
        ::_exit(2);
    }
}

// A folder nobody but its owner may write into, holding one file "old" with
// the given bytes; the folders above it are opened for everyone to pass.
inline std::string readOnlyFolderWith(const std::string& base, const std::string& name,
                                      const std::vector<uint8_t>& bytes)
{
    const std::string folder = base + "/ro";
    std::filesystem::create_directory(folder);
    writeBytes(folder + "/" + name, bytes);
    ::chmod(base.c_str(), 0755);
    ::chmod((folder + "/" + name).c_str(), 0644);
    ::chmod(folder.c_str(), 0555);
    return folder;
}
#endif

}  // namespace edtest
