// Tiled's JSON map and tileset formats.
#pragma once

#include "formats/tiledmap.h"

#include <string>

// An external tileset is read through readTileset.
bool readTiledJson(const std::string& text, const FileReader& readFile, const TilesetReader& readTileset, TiledMap& map,
                   std::string& reason);
// A JSON tileset file's text; the firstgid stays as the map gives it.
bool readTiledJsonTileset(const std::string& text, TiledTileset& tileset, std::string& reason);

// The map of tiledMapFields, its layers as arrays of gids.
std::string writeTiledJson(const MapCells& cells, const TilesetImage& tileset);
