// A block of cells, a rectangle cut from the map or to be placed on it, and
// its text: CSV, one line per row, as bkmtool and spreadsheets read it.
#pragma once

#include "mapfile.h"

#include <cstdint>
#include <string>
#include <vector>

struct CellBlock {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<int32_t> numbers;  // row by row: (c, r) at r * columns + c
};

// A cell placeBlock changed, with its number before and after.
struct PlacedCell {
    int32_t column;
    int32_t row;
    int32_t before;
    int32_t after;
};

// One line per row, top row first, numbers separated by commas, each line
// ended by LF. Empty for a block whose numbers do not fill it.
std::string blockToCsv(const CellBlock& block);

// Reads a block of at most MAPCOLUMNS x MAPROWS whole numbers in signed
// 32 bits (a sign, '-' or '+', then digits), commas between, spaces and tabs
// around them. Lines end in LF or CR LF; a UTF-8 byte-order mark at the
// start and one blank last line are passed over, as spreadsheets write
// them. False, block untouched, with reason for a person to read:
// `row 2, column 3: "abc" is not a whole number`, `row 2, column 1 is
// empty`, `row 1, column 4: 3000000000 is out of range (-2147483648 to
// 2147483647)`, `row 3 has 4 numbers, row 1 has 5`, `row 2 is blank`,
// `70 columns, at most 64`, `90 rows, at most 81`, `no numbers`.
bool blockFromCsv(const std::string& text, CellBlock& block, std::string& reason);

// The cells of the rectangle of columns x rows from (column, row), cut to
// the map; empty (0 x 0) when none of it is on the map.
CellBlock blockOf(const MapCells& cells, int32_t column, int32_t row, int32_t columns, int32_t rows);

// Places the block with its top-left cell at (column, row), which may be off
// the map: only the part on the map is placed. Each cell whose number
// changes is appended to changed. A block whose numbers do not fill it
// places nothing.
void placeBlock(MapCells& cells, const CellBlock& block, int32_t column, int32_t row,
                std::vector<PlacedCell>* changed = nullptr);
