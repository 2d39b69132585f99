// The map as data: the cell grid, its file format (bkm) and its text export.
// Nothing here needs a window, so tools and tests can use it headless.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A tile is TILEWIDTH x TILEHEIGHT pixels; the map is MAPCOLUMNS x MAPROWS cells.
constexpr int32_t TILEWIDTH = 32;
constexpr int32_t TILEHEIGHT = 32;
constexpr int32_t MAPCOLUMNS = 64;
constexpr int32_t MAPROWS = 81;

constexpr int32_t kCellCount = MAPCOLUMNS * MAPROWS;

// Tile numbers column-major: cell (column, row) is element column * MAPROWS + row.
using MapCells = std::array<int32_t, kCellCount>;

constexpr size_t cellIndex(int32_t column, int32_t row)
{
    return size_t(column) * size_t(MAPROWS) + size_t(row);
}

// File layout: version (u32), blockInfo (4 bytes: 8, 9, 8, 9), dataSize (u32),
// then the cells as little-endian int32 in grid order.
constexpr uint32_t kMapVersion = 1;
constexpr uint32_t kMapDataSize = uint32_t(kCellCount) * 4;  // 20736
constexpr size_t kMapHeaderSize = 12;
constexpr size_t kMapFileSize = kMapHeaderSize + kMapDataSize;  // 20748

// The whole file for these cells.
std::vector<uint8_t> encodeMapFile(const MapCells& cells);

// Decodes a file's bytes into cells. False, with cells untouched, unless the
// header has version 1 and dataSize 20736 and all cells are present; bytes
// after the cells are ignored and blockInfo is not examined.
bool decodeMapFile(const uint8_t* data, size_t size, MapCells& cells);
// The same, saying on refusal why, as a person would read it: "version 2,
// expected 1", "short cell data: 20700 of 20736 bytes".
bool decodeMapFile(const uint8_t* data, size_t size, MapCells& cells, std::string& reason);

// The text export: one brace-enclosed group per block of 8 columns by 9 rows,
// block rows top to bottom, blocks left to right.
std::string exportMapText(const MapCells& cells);
