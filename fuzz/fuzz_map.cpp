// Map files through the editor's own load path: a headless window, the
// editor started as the program starts it, and loadMap on every input.
// A file with a good header and all its cells must replace the grid and
// redraw the canvas; anything else must show the one error box and change
// nothing.
#include "imagefiles.h"
#include "mapeditor.h"
#include "platform/headless/testing/headless_testing.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Two solid tiles, so most fuzzed numbers name no tile and get the mark.
constexpr int kTileCount = 2;
const uint8_t kTileColors[kTileCount][3] = {{40, 120, 200}, {220, 30, 60}};

MapEditor* gEditor = nullptr;

// The editor loads maps from a path: the input goes to an anonymous
// in-memory file, rewritten for every input and opened by its /proc path, so
// nothing touches the disk.
const char* fuzzInputPath(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("fuzz-input", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0) {
        std::perror("fuzz input file");
        std::abort();
    }
    for (size_t written = 0; written < size;) {
        const ssize_t n = pwrite(fd, data + written, size - written, off_t(written));
        if (n <= 0) {
            std::perror("fuzz input file");
            std::abort();
        }
        written += size_t(n);
    }
    return path.c_str();
}

void writeFile(const std::filesystem::path& path, const imagefiles::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_map: cannot write %s\n", path.c_str());
        std::abort();
    }
}

// The program reads its tileset from the working directory; the fuzzer's
// own paths may be relative, so the directory is changed only for start-up.
MapEditor* startInDataFolder()
{
    char pattern[] = "/tmp/fuzz-map-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "tiles");
    imagefiles::PngPicture tiles;
    tiles.width = kTileCount * TILEWIDTH;
    tiles.height = TILEHEIGHT;
    for (int32_t y = 0; y < TILEHEIGHT; ++y)
        for (int32_t x = 0; x < kTileCount * TILEWIDTH; ++x) {
            const uint8_t* c = kTileColors[x / TILEWIDTH];
            tiles.rows.insert(tiles.rows.end(), {c[0], c[1], c[2], 255});
        }
    writeFile(folder / "tiles" / "worldtile.png", imagefiles::pngFile(tiles));

    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    headless::reset();
    MapEditor* editor = startEditor();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    return editor;
}

uint32_t u32At(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The library's per-pixel blend of one byte, at full alpha: a tile over the
// ground is not quite a copy where it is darker.
uint8_t overGround(int number, int channel)
{
    const int source = kTileColors[number][channel];
    const int ground = kTileColors[0][channel];
    return uint8_t(ground + (((source - ground) * 255 + 255) >> 8));
}

// The pixel (x, y) of the canvas, (0, 0) top-left, as blue, green, red.
const uint8_t* canvasPixel(const Image& canvas, int32_t x, int32_t y)
{
    return canvas.getLinePtr(canvas.getHeight() - 1 - y) + size_t(x) * 4;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gEditor = startInDataFolder();
    if (!gEditor || gEditor->getTileset().getMaxTileIndex() != kTileCount) {
        std::fprintf(stderr, "fuzz_map: the editor did not start\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MapCells before = gEditor->getCells();
    const size_t boxesBefore = headless::messageBoxes().size();
    gEditor->loadMap(fuzzInputPath(data, size));

    const bool valid = size >= 20748 && u32At(data) == 1 && u32At(data + 8) == 20736;
    const std::vector<headless::MessageBoxRecord>& boxes = headless::messageBoxes();
    const MapCells& after = gEditor->getCells();
    if (!valid) {
        if (boxes.size() != boxesBefore + 1 || boxes.back().text != "Invalid map data"
            || boxes.back().caption != "Map Load Error" || after != before)
            std::abort();
        return 0;
    }
    if (boxes.size() != boxesBefore)
        std::abort();
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            if (after[cellIndex(column, row)] != int32_t(u32At(data + 12 + 4 * cellIndex(column, row))))
                std::abort();
    // Column 0 of the canvas: a cell naming a tile shows that tile over the
    // ground, away from where any mark would be drawn.
    const Image& canvas = gEditor->getCanvas();
    for (int32_t row = 0; row < MAPROWS; ++row) {
        const int32_t number = after[cellIndex(0, row)];
        if (number < 0 || number >= kTileCount)
            continue;
        const uint8_t* p = canvasPixel(canvas, 16, row * TILEHEIGHT + 3);
        if (p[0] != overGround(number, 2) || p[1] != overGround(number, 1) || p[2] != overGround(number, 0))
            std::abort();
    }
    return 0;
}
