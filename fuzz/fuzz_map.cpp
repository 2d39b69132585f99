// Map files through the map document's load, and a redraw of the cells the
// load changed on the editor's canvases, as a command's changes are drawn.
// A file with a good header and all its cells must replace the grid and
// show each changed cell's tile; anything else must say why and change
// nothing. The editor's whole load path is fuzz_mapeditor's.
#include "canvases.h"
#include "document.h"
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Two solid tiles, so most fuzzed numbers name no tile and get the mark.
constexpr int kTileCount = 2;
const uint8_t kTileColors[kTileCount][3] = {{40, 120, 200}, {220, 30, 60}};

Image gTileImages[kTileCount];
TileImages gTiles;
MapCanvases gCanvases;
MapDocument gDocument;

uint32_t u32At(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The pixel (x, y) of an image, (0, 0) top-left, as blue, green, red.
const uint8_t* pixelAt(const Image& image, int32_t x, int32_t y)
{
    return image.getLinePtr(image.getHeight() - 1 - y) + size_t(x) * 4;
}

// A changed cell that names a tile shows it (opaque over the ground), on the canvas
// and on its half-size copy, away from where any mark would be drawn.
bool cellShown(Cell cell, int32_t number)
{
    if (number < 0 || number >= kTileCount)
        return true;
    const int32_t x = cell.column * TILEWIDTH + 16;
    const int32_t y = cell.row * TILEHEIGHT + 2;
    for (const uint8_t* p : {pixelAt(gCanvases.full(), x, y), pixelAt(gCanvases.shrunk(-1), x / 2, y / 2)})
        if (p[0] != kTileColors[number][2] || p[1] != kTileColors[number][1] || p[2] != kTileColors[number][0])
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int number = 0; number < kTileCount; ++number) {
        Image& tile = gTileImages[number];
        if (!tile.create(TILEWIDTH, TILEHEIGHT, 4))
            std::abort();
        const uint8_t* c = kTileColors[number];
        for (int32_t line = 0; line < TILEHEIGHT; ++line)
            for (int32_t x = 0; x < TILEWIDTH; ++x) {
                uint8_t* p = tile.getLinePtr(line) + size_t(x) * 4;
                p[0] = c[2];
                p[1] = c[1];
                p[2] = c[0];
                p[3] = 255;
            }
        gTiles.push_back(&tile);
    }
    if (!gCanvases.create()) {
        std::fprintf(stderr, "fuzz_map: no canvases\n");
        std::abort();
    }
    gCanvases.rebuild(gDocument.cells(), gTiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MapCells before = gDocument.cells();
    std::string reason;
    const MapRead read = gDocument.load(fuzzInputPath(data, size), reason);

    const bool valid = size >= kMapFileSize && u32At(data) == kMapVersion && u32At(data + 8) == kMapDataSize;
    const MapCells& after = gDocument.cells();
    if (!valid) {
        if (read != MapRead::Invalid || reason.empty() || after != before)
            std::abort();
        return 0;
    }
    if (read != MapRead::Read || gDocument.isModified())
        std::abort();
    std::vector<Cell> changed;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row) {
            const size_t index = cellIndex(column, row);
            if (after[index] != int32_t(u32At(data + kMapHeaderSize + 4 * index)))
                std::abort();
            if (after[index] != before[index])
                changed.push_back(Cell{column, row});
        }
    for (Cell cell : changed)
        gCanvases.drawCell(after, gTiles, cell);
    for (Cell cell : changed)
        if (!cellShown(cell, gDocument.cell(cell)))
            std::abort();
    return 0;
}
