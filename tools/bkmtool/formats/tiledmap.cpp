/*
 * Decides whether a map read from a Tiled format fits the bkm grid, and prepares the values for
 * writing one. On the way in, a reader fills a TiledMap, with countTilesOfImage settling each
 * tileset's tile count, and cellsOfTiledMap then checks everything and converts gids to cell
 * numbers. On the way out, cellsFitTileset has to accept the cells before tiledMapFields turns
 * them into two layers of gids. No state is kept between calls; a refusal is a false return with a
 * reason that names the offending cell, layer or size.
 */
#include "formats/tiledmap.h"

namespace {

// Column and row count from 0, unlike the layer numbers of layerName.
std::string cellName(int64_t column, int64_t row)
{
    return "cell (" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

// A layer without a name is called by its position among all the map's layers, counted from 1.
std::string layerName(const TiledLayer& layer, size_t index)
{
    return layer.name.empty() ? "layer " + std::to_string(index + 1) : "layer \"" + layer.name + "\"";
}

std::string sizeText(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Flip bits and gids outside the tileset; empty cells are 0.
bool checkGids(const TiledLayer& layer, const std::string& name, const TiledTileset& tileset, std::string& reason)
{
    // With firstGid 1 and 100 tiles the valid gids are 1 to 100. A tileset of 0 tiles puts last
    // below firstGid, so every gid but 0 is refused.
    const int64_t last = tileset.firstGid + tileset.tileCount - 1;
    for (size_t i = 0; i < layer.gids.size(); ++i) {
        const uint32_t gid = layer.gids[i];
        const std::string where = name + ", " + cellName(int64_t(i) % MAPCOLUMNS, int64_t(i) / MAPCOLUMNS);
        // Tested before the range, because a flip bit makes the gid huge and it would be reported
        // as outside the tileset. Gids that pass are below 2^28, so they also fit the int32_t of a
        // cell.
        if (gid & kGidFlipBits) {
            reason =
                where + ": a flipped or rotated tile (gid " + std::to_string(gid) + "), which a bkm map cannot show";
            return false;
        }
        if (gid != 0 && (gid < tileset.firstGid || gid > last)) {
            reason = where + ": gid " + std::to_string(gid) + " outside the tileset (gids "
                     + std::to_string(tileset.firstGid) + " to " + std::to_string(last) + ")";
            return false;
        }
    }
    return true;
}

}  // namespace

// Margin is the border around the image and spacing the gap between neighbouring tiles, both in
// pixels. A count below what the image holds is accepted as it stands.
bool countTilesOfImage(TiledTileset& tileset, int64_t imageWidth, int64_t imageHeight, int64_t margin, int64_t spacing,
                       std::string& reason)
{
    // Without usable sizes there is nothing to compare, and the divisions below need positive tile
    // sizes. A count of -1 then stays, and cellsOfTiledMap refuses it.
    if (imageWidth <= 0 || imageHeight <= 0 || tileset.tileWidth <= 0 || tileset.tileHeight <= 0 || spacing < 0
        || margin < 0)
        return true;
    // The last tile has no gap after it, so one spacing is added to make the division even. With
    // 32-pixel tiles, margin 2 and spacing 2, an image 138 wide gives (138 - 4 + 2) / 34 = 4
    // columns.
    const int64_t columns = (imageWidth - 2 * margin + spacing) / (tileset.tileWidth + spacing);
    const int64_t rows = (imageHeight - 2 * margin + spacing) / (tileset.tileHeight + spacing);
    // Both factors must be positive, or two negative ones from an oversized margin would multiply
    // to a positive count.
    const int64_t held = columns > 0 && rows > 0 ? columns * rows : 0;
    if (tileset.tileCount < 0) {
        tileset.tileCount = held;
    } else if (tileset.tileCount > held) {
        reason = "the tileset says " + std::to_string(tileset.tileCount) + " tiles, but its image of "
                 + sizeText(imageWidth, imageHeight) + " pixels holds " + std::to_string(held);
        return false;
    }
    return true;
}

// Runs from the map as a whole to the tileset, the layers and then single gids, each step relying
// on those before it. The cells are written only after the last check, so a refused map leaves
// them unchanged.
bool cellsOfTiledMap(const TiledMap& map, MapCells& cells, std::string& reason, int32_t emptyCell)
{
    if (map.orientation != "orthogonal") {
        reason = "orientation \"" + map.orientation + "\", expected orthogonal";
        return false;
    }
    if (map.infinite) {
        reason = "an infinite map; a bkm map has a fixed size of " + sizeText(MAPCOLUMNS, MAPROWS) + " cells";
        return false;
    }
    if (map.width != MAPCOLUMNS || map.height != MAPROWS) {
        reason = "size " + sizeText(map.width, map.height) + " cells, expected " + sizeText(MAPCOLUMNS, MAPROWS);
        return false;
    }
    if (map.tileWidth != TILEWIDTH || map.tileHeight != TILEHEIGHT) {
        reason = "tiles of " + sizeText(map.tileWidth, map.tileHeight) + " pixels, expected "
                 + sizeText(TILEWIDTH, TILEHEIGHT);
        return false;
    }
    // Checked before element 0 is taken below. One tileset also means that a single firstgid turns
    // gids into cell numbers.
    if (map.tilesets.size() != 1) {
        reason = std::to_string(map.tilesets.size()) + " tilesets, expected exactly one";
        return false;
    }
    const TiledTileset& tileset = map.tilesets[0];
    if (tileset.tileWidth != TILEWIDTH || tileset.tileHeight != TILEHEIGHT) {
        reason = "the tileset's tiles are " + sizeText(tileset.tileWidth, tileset.tileHeight) + " pixels, expected "
                 + sizeText(TILEWIDTH, TILEHEIGHT);
        return false;
    }
    // Gid 0 stands for an empty cell, so no tile may own it.
    if (tileset.firstGid < 1) {
        reason = "the tileset's firstgid is " + std::to_string(tileset.firstGid) + ", expected 1 or more";
        return false;
    }
    if (tileset.tileCount < 0) {
        reason = "the tileset does not say how many tiles it has";
        return false;
    }

    // Holds indices instead of layers, so that layerName can still number an unnamed layer by its
    // place in the whole map.
    std::vector<size_t> tileLayers;
    for (size_t i = 0; i < map.layers.size(); ++i) {
        const TiledLayer& layer = map.layers[i];
        const std::string name = layerName(layer, i);
        const std::string count = std::to_string(layer.contents);
        switch (layer.kind) {
        case TiledLayer::Kind::Tiles: tileLayers.push_back(i); break;
        case TiledLayer::Kind::Objects:
            if (layer.contents > 0) {
                reason = "object " + name + " holds " + count + " object(s), which a bkm map cannot keep";
                return false;
            }
            break;
        case TiledLayer::Kind::Image:
            if (layer.contents > 0) {
                reason = "image " + name + " holds an image, which a bkm map cannot keep";
                return false;
            }
            break;
        case TiledLayer::Kind::Group:
            if (layer.contents > 0) {
                reason = "group " + name + " holds " + count + " layer(s); move them out of the group";
                return false;
            }
            break;
        }
    }
    if (tileLayers.empty() || tileLayers.size() > 2) {
        reason = std::to_string(tileLayers.size())
                 + " tile layers, expected one, or two (the first all tile 0, the second the cells)";
        return false;
    }
    for (size_t i : tileLayers) {
        const TiledLayer& layer = map.layers[i];
        const std::string name = layerName(layer, i);
        // Chunks and size come before the count of gids, because a reader may leave gids empty for
        // such layers and the count alone would hide the cause.
        if (layer.chunked) {
            reason = name + " is stored in chunks, as in an infinite map";
            return false;
        }
        if (layer.width != MAPCOLUMNS || layer.height != MAPROWS) {
            reason = name + " is " + sizeText(layer.width, layer.height) + " cells, expected "
                     + sizeText(MAPCOLUMNS, MAPROWS);
            return false;
        }
        // The loops below index gids by cell without further checks, so the length must be settled
        // here.
        if (layer.gids.size() != size_t(kCellCount)) {
            reason =
                name + " holds " + std::to_string(layer.gids.size()) + " cells, expected " + std::to_string(kCellCount);
            return false;
        }
        if (!checkGids(layer, name, tileset, reason))
            return false;
    }
    if (tileLayers.size() == 2) {
        const TiledLayer& ground = map.layers[tileLayers[0]];
        for (size_t i = 0; i < ground.gids.size(); ++i) {
            // Tile 0 has the gid firstGid, not 0, so an empty cell in this layer is refused too.
            // The lower layer is then known to be uniform and can be dropped without losing
            // anything.
            if (ground.gids[i] != uint32_t(tileset.firstGid)) {
                reason = "the first of two tile layers (" + layerName(ground, tileLayers[0])
                         + ") must hold tile 0 in every cell, but "
                         + cellName(int64_t(i) % MAPCOLUMNS, int64_t(i) / MAPCOLUMNS)
                         + (ground.gids[i] == 0 ? " is empty" : " holds gid " + std::to_string(ground.gids[i]));
                return false;
            }
        }
    }
    // The last tile layer is the only one or the upper of two, so both forms share this loop.
    const TiledLayer& top = map.layers[tileLayers.back()];
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const uint32_t gid = top.gids[size_t(row) * MAPCOLUMNS + size_t(column)];
            // With firstgid 1, gid 8 becomes tile 7. An empty cell is kept apart from tile 0 up to
            // this point, where emptyCell takes its place.
            cells[cellIndex(column, row)] = gid == 0 ? emptyCell : int32_t(gid - uint32_t(tileset.firstGid));
        }
    }
    return true;
}

// To be called before tiledMapFields, which does not check: there a cell of -1 would become gid 0
// and silently read as empty, and a number of tileCount or more would point past the tileset.
bool cellsFitTileset(const MapCells& cells, int32_t tileCount, std::string& reason)
{
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const int32_t number = cells[cellIndex(column, row)];
            if (number >= 0 && number < tileCount)
                continue;
            reason = cellName(column, row) + " holds " + std::to_string(number)
                     + ", which names no tile of the tileset's " + std::to_string(tileCount)
                     + (number < 0 ? " (a Tiled map has no negative tiles)" : "");
            return false;
        }
    }
    return true;
}

// Builds the values that each writer spells in its own syntax, in a form that cellsOfTiledMap
// accepts when read back.
TiledMapFields tiledMapFields(const MapCells& cells, const TilesetImage& tileset)
{
    constexpr int32_t kFirstGid = 1;
    TiledMapFields fields;
    fields.version = "1.8";
    fields.orientation = "orthogonal";
    fields.renderOrder = "right-down";
    fields.width = MAPCOLUMNS;
    fields.height = MAPROWS;
    fields.tileWidth = TILEWIDTH;
    fields.tileHeight = TILEHEIGHT;
    fields.infinite = false;
    // One past the ids 1 and 2 given to the two layers below; it has to grow if a layer is added.
    // No objects are written, so their ids still start at 1.
    fields.nextLayerId = 3;
    fields.nextObjectId = 1;
    fields.tileset.firstGid = kFirstGid;
    fields.tileset.tileCount = tileset.tileCount();
    fields.tileset.tileWidth = TILEWIDTH;
    fields.tileset.tileHeight = TILEHEIGHT;
    fields.tileset.name = tileset.name;
    // Whole tiles only, as in TilesetImage::tileCount: an image 100 pixels wide has 3 columns of
    // 32 and the last 4 pixels are ignored.
    fields.tileset.columns = tileset.width / TILEWIDTH;
    fields.tileset.imageSource = tileset.source;
    fields.tileset.imageWidth = tileset.width;
    fields.tileset.imageHeight = tileset.height;
    TiledMapFields::Layer ground{1, "ground", {}};
    TiledMapFields::Layer tiles{2, "tiles", {}};
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const int32_t number = cells[cellIndex(column, row)];
            ground.gids.push_back(kFirstGid);
            // Cell 0 is left empty, so the ground layer's tile 0 shows through, and reading it
            // back with the default emptyCell gives 0 again. Cell 7 is written as gid 8 and
            // returns as 7.
            tiles.gids.push_back(number == 0 ? 0 : int64_t(number) + kFirstGid);
        }
    }
    // The order matters: the first layer is drawn below, and cellsOfTiledMap expects the uniform
    // layer first and takes the cells from the last.
    fields.layers = {std::move(ground), std::move(tiles)};
    return fields;
}
