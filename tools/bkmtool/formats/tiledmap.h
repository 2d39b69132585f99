// Maps in Tiled's formats (TMX, Tiled JSON) and the plain CSV grid, to and
// from the cell grid. Readers take the file's text and fill a TiledMap with
// what matters for the cells; one set of rules then decides whether those
// cells fit a bkm map. Nothing here opens a file except the external
// tileset a map names, through the reader given.
#pragma once

#include "layerdata.h"
#include "mapfile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Gid bits that flip or rotate a tile (horizontal, vertical, diagonal, and
// the hexagonal 120-degree turn).
constexpr uint32_t kGidFlipBits = 0xF0000000u;

struct TiledTileset {
    int64_t firstGid = 0;
    int64_t tileCount = -1;  // -1: not given
    int64_t tileWidth = 0;
    int64_t tileHeight = 0;
};

struct TiledLayer {
    enum class Kind { Tiles, Objects, Image, Group };
    Kind kind = Kind::Tiles;
    std::string name;
    int64_t width = 0;
    int64_t height = 0;
    bool chunked = false;  // tile layer of an infinite map
    Gids gids;             // tile layers: row by row, width * height of them
    size_t contents = 0;   // objects of an object layer, 1 for an image layer with an image, layers in a group
};

struct TiledMap {
    std::string orientation;
    int64_t width = 0;
    int64_t height = 0;
    int64_t tileWidth = 0;
    int64_t tileHeight = 0;
    bool infinite = false;
    std::vector<TiledTileset> tilesets;
    std::vector<TiledLayer> layers;
};

// Reads a file another file names (an external tileset), by the path as
// written, relative to the map's folder. False with reason set when it
// cannot.
using FileReader = std::function<bool(const std::string& path, std::string& text, std::string& reason)>;

// The TMX reader. A DOCTYPE is refused and entities are never expanded.
bool readTmx(const std::string& text, const FileReader& readFile, TiledMap& map, std::string& reason);
// Tiled's JSON map.
bool readTiledJson(const std::string& text, const FileReader& readFile, TiledMap& map, std::string& reason);

// An external tileset a map names: TSX (XML) when the name ends in .tsx,
// otherwise Tiled's JSON tileset. Its firstgid stays as the map gives it.
bool readExternalTileset(const std::string& source, const FileReader& readFile, TiledTileset& tileset,
                         std::string& reason);
bool readTiledJsonTileset(const std::string& text, TiledTileset& tileset, std::string& reason);

// The rules from a Tiled map to cells: orthogonal, 64 x 81 cells of 32 x 32,
// not infinite, exactly one tileset; one tile layer (cell = gid - firstgid,
// empty = 0) or two, the first all tile 0 and the second the cells; no flip
// or rotation bits, no gid outside the tileset. Object layers with objects,
// image layers with an image and groups with layers are refused; empty ones
// are ignored, as is everything that does not change a cell (properties,
// opacity, offsets, render order, colours, tile animations).
bool cellsOfTiledMap(const TiledMap& map, MapCells& cells, std::string& reason);

// The tileset image a written map refers to.
struct TilesetImage {
    std::string source;  // relative to the written map's folder, '/' separated
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    int32_t tileCount() const { return (width / TILEWIDTH) * (height / TILEHEIGHT); }
};

// Whether every cell names a tile of a tileset of tileCount tiles, as a Tiled
// map needs (gid = number + 1); reason names the first cell that does not.
bool cellsFitTileset(const MapCells& cells, int32_t tileCount, std::string& reason);

// Writers: two tile layers, "ground" (every cell tile 0) and "tiles" (gid =
// number + 1, empty for 0), CSV data, one tileset with firstgid 1. The cells
// must fit the tileset (cellsFitTileset).
std::string writeTmx(const MapCells& cells, const TilesetImage& tileset);
std::string writeTiledJson(const MapCells& cells, const TilesetImage& tileset);

// The plain grid: MAPROWS lines of MAPCOLUMNS numbers, the rows top to
// bottom as seen, commas between, each line ended by LF.
std::string writeCsv(const MapCells& cells);
// Any signed 32-bit numbers; a CR before each LF and a missing last LF are
// accepted.
bool readCsv(const std::string& text, MapCells& cells, std::string& reason);
