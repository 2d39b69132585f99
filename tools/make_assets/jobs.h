// The jobs of make_assets, each writing one file of the bundled data, and
// what they share: the tile numbers and the PNG writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

constexpr int T = 32;  // tile size

// Tile numbers; assets/README.md lists the same.
// Opaque ground first (0..35), then the objects with clear surroundings.
// Eight to a line, as the tileset holds them.
// clang-format off
enum Tile {
    GRASS, GRASS_LUSH, GRASS_CLOVER, DIRT, WATER, SAND, DEEP_WATER, LILIES,
    SHORE_N, SHORE_S, SHORE_W, SHORE_E, SHORE_NW, SHORE_NE, SHORE_SW, SHORE_SE,
    BEND_NW, BEND_NE, BEND_SW, BEND_SE, SLABS, COBBLES, BRICK, STONE_WALL,
    PATH_WE, PATH_NS, PATH_SE, PATH_SW, PATH_NE, PATH_NW, PATH_CROSS, BRIDGE,
    PATH_WES, PATH_WEN, PATH_NSE, PATH_NSW, TREE, PINE, BUSH, FLOWERS_RED,
    FLOWERS_YELLOW, FLOWERS_BLUE, ROCK, PEBBLES, FENCE_WE, FENCE_NS, SIGNPOST, CHEST,
    WELL, MUSHROOMS, TALL_GRASS, STUMP, CRATE, BARREL, LOG, LAMP,
    TILE_COUNT
};
// clang-format on

// tiles/worldtile.png: every tile, 8 to a row.
bool writeTileset(const std::string& path);
// images/UIBackground.bmp: the screen behind the editor's windows.
bool writeBackground(const std::string& path);
// maps/example.bkm: a small level.
bool writeExampleMap(const std::string& path);

// An 8-bit RGBA picture, rows top first, through libpng.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
// Writes bytes to a file; false if any of it fails.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The same picture as the bytes of a PNG file (empty if libpng fails).
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba);
// A Windows icon file holding the application icon at each of the sizes
// (16 to 256 pixels): 32-bit bitmaps, and PNG for 256.
bool writeIco(const std::string& path, const std::vector<int>& sizes);

}  // namespace assets
