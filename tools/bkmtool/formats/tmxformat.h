// TMX, Tiled's XML map format, and TSX, its tileset file.
#pragma once

#include "formats/tiledmap.h"

#include <string>

// A DOCTYPE is refused and entities are never expanded. An external tileset
// is read through readTileset.
bool readTmx(const std::string& text, const FileReader& readFile, const TilesetReader& readTileset, TiledMap& map,
             std::string& reason);
// A TSX file's text; the firstgid stays as the map gives it.
bool readTsx(const std::string& text, TiledTileset& tileset, std::string& reason);

// The map of tiledMapFields, its layers as CSV data.
std::string writeTmx(const MapCells& cells, const TilesetImage& tileset);
