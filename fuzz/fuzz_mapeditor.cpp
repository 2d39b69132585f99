// Map files through the editor's own load path: a headless window, the
// editor started as the program starts it, and loadMap on every input.
// A file with a good header and all its cells must replace the grid and
// redraw the canvas; anything else must show the one error box, naming the
// file and why, and change nothing. Slower than fuzz_map, which takes the
// document's load alone.
#include "fuzzinput.h"
#include "imagefiles.h"
#include "mapeditor.h"
#include "platform/headless/testing/headless_testing.h"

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

void writeFile(const std::filesystem::path& path, const imagefiles::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_mapeditor: cannot write %s\n", path.c_str());
        std::abort();
    }
}

// The program reads its tileset from the working directory; the fuzzer's
// own paths may be relative, so the directory is changed only for start-up.
MapEditor* startInDataFolder()
{
    char pattern[] = "/tmp/fuzz-mapeditor-XXXXXX";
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
        std::fprintf(stderr, "fuzz_mapeditor: the editor did not start\n");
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
        if (boxes.size() != boxesBefore + 1 || boxes.back().text.rfind("Invalid map data\n\n", 0) != 0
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
        if (p[0] != kTileColors[number][2] || p[1] != kTileColors[number][1] || p[2] != kTileColors[number][0])
            std::abort();
    }
    return 0;
}
