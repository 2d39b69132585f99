// Cell geometry for the painting tools: the cells of a straight line, of a
// rectangle and of a filled region. Works on the grid alone, no window.
#pragma once

#include "mapfile.h"

#include <cstdint>
#include <vector>

struct Cell {
    int32_t column;
    int32_t row;
    bool operator==(const Cell& other) const { return column == other.column && row == other.row; }
    bool operator!=(const Cell& other) const { return !(*this == other); }
};

bool inGrid(Cell cell);

// Every cell on the straight line from one cell to another, both included,
// in order from `from`: each step moves to one of the eight neighbours, so
// there are no gaps, and no cell comes twice.
std::vector<Cell> cellLine(Cell from, Cell to);

// The cells of the rectangle with these two corners (in any order), cut to
// the grid, row by row.
std::vector<Cell> cellRect(Cell corner, Cell opposite);

// The 4-connected region of cells holding the same number as the start
// cell, or nothing when the start is off the grid or already holds
// newNumber (filling it would change nothing).
std::vector<Cell> fillRegion(const MapCells& cells, Cell start, int32_t newNumber);
