// What Tiled's formats (TMX, Tiled JSON) share: the map as a reader sees it,
// the rules from it to the cell grid, and the fields a written map holds.
// Readers take the file's text and fill a TiledMap with what matters for the
// cells; one set of rules then decides whether those cells fit a bkm map.
// Nothing here knows a format's syntax.
#pragma once

#include "formats/layerdata.h"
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

// The map's grid, as a reader finds it and as a writer writes it.
struct TiledMapGrid {
    std::string orientation;
    int64_t width = 0;
    int64_t height = 0;
    int64_t tileWidth = 0;
    int64_t tileHeight = 0;
    bool infinite = false;
};

struct TiledMap : TiledMapGrid {
    std::vector<TiledTileset> tilesets;
    std::vector<TiledLayer> layers;
};

// Reads a file another file names (an external tileset), by the path as
// written, relative to the map's folder. False with reason set when it
// cannot.
using FileReader = std::function<bool(const std::string& path, std::string& text, std::string& reason)>;

// Reads the external tileset a map names, by the name as written, through
// readFile. Its firstgid stays as the map gives it. False with reason set
// when it cannot; the caller knows which format the name means.
using TilesetReader = std::function<bool(const std::string& source, const FileReader& readFile, TiledTileset& tileset,
                                         std::string& reason)>;

// The tile count against the tileset's image, when its size is known: a
// tileset that leaves the count out (older files do) gets the count the
// image gives; one that says more tiles than the image holds is refused.
bool countTilesOfImage(TiledTileset& tileset, int64_t imageWidth, int64_t imageHeight, int64_t margin, int64_t spacing,
                       std::string& reason);

// The rules from a Tiled map to cells: orthogonal, 64 x 81 cells of 32 x 32,
// not infinite, exactly one tileset; one tile layer (cell = gid - firstgid,
// empty = 0) or two, the first all tile 0 and the second the cells; no flip
// or rotation bits, no gid outside the tileset. Object layers with objects,
// image layers with an image and groups with layers are refused; empty ones
// are ignored, as is everything that does not change a cell (properties,
// opacity, offsets, render order, colours, tile animations). An empty cell
// becomes emptyCell.
bool cellsOfTiledMap(const TiledMap& map, MapCells& cells, std::string& reason, int32_t emptyCell = 0);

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

// What a written map holds, the same for TMX and JSON: two tile layers,
// "ground" (every cell tile 0) and "tiles" (gid = number + 1, empty for 0),
// one tileset with firstgid 1. Each writer spells these its own way.
struct TiledMapFields : TiledMapGrid {
    struct Layer {
        int32_t id = 0;
        std::string name;
        std::vector<int64_t> gids;  // row by row, width * height of them
    };
    struct Tileset : TiledTileset {
        std::string name;
        int32_t columns = 0;
        std::string imageSource;
        int32_t imageWidth = 0;
        int32_t imageHeight = 0;
    };
    std::string version;
    std::string renderOrder;
    int32_t nextLayerId = 0;
    int32_t nextObjectId = 0;
    Tileset tileset;
    std::vector<Layer> layers;
};

// The fields of the map for these cells. The cells must fit the tileset
// (cellsFitTileset).
TiledMapFields tiledMapFields(const MapCells& cells, const TilesetImage& tileset);
