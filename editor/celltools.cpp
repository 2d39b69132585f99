/*
 * Works out which cells a painting tool covers and hands them back as lists, changing no map. The
 * rectangle and the fill return only cells inside the grid, but the line is not cut to it, so
 * cells of a line that may leave the grid need inGrid before they are used as an index.
 */
#include "celltools.h"

#include <algorithm>
#include <cstdlib>

bool inGrid(Cell cell)
{
    return cell.column >= 0 && cell.column < MAPCOLUMNS && cell.row >= 0 && cell.row < MAPROWS;
}

std::vector<Cell> cellLine(Cell from, Cell to)
{
    // Bresenham: the longer axis steps every time, the shorter one when the
    // accumulated error says so.
    const int64_t dx = std::llabs(int64_t(to.column) - from.column);
    // Kept negative, so that one sum weighs both axes. From (0,0) to (3,1), dx is 3, dy -1 and
    // error starts at 2; the line is (0,0), (1,0), (2,1), (3,1).
    const int64_t dy = -std::llabs(int64_t(to.row) - from.row);
    const int32_t stepX = from.column < to.column ? 1 : -1;
    const int32_t stepY = from.row < to.row ? 1 : -1;
    std::vector<Cell> line;
    line.reserve(size_t(std::max(dx, -dy)) + 1);
    Cell cell = from;
    int64_t error = dx + dy;
    while (true) {
        line.push_back(cell);
        if (cell == to)
            break;
        // Taken once, before either axis moves, so that both tests see the same error; when both
        // pass, the step is diagonal.
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            cell.column += stepX;
        }
        if (twice <= dx) {
            error += dx;
            cell.row += stepY;
        }
    }
    return line;
}

std::vector<Cell> cellRect(Cell corner, Cell opposite)
{
    // Each side is cut at one end only, so a rectangle wholly off the grid comes out empty:
    // columns -5 to -2 give left 0 and right -2, and the loop does not run.
    const int32_t left = std::max(std::min(corner.column, opposite.column), 0);
    const int32_t right = std::min(std::max(corner.column, opposite.column), MAPCOLUMNS - 1);
    const int32_t top = std::max(std::min(corner.row, opposite.row), 0);
    const int32_t bottom = std::min(std::max(corner.row, opposite.row), MAPROWS - 1);
    std::vector<Cell> cells;
    for (int32_t row = top; row <= bottom; ++row)
        for (int32_t column = left; column <= right; ++column)
            cells.push_back(Cell{column, row});
    return cells;
}

std::vector<Cell> fillRegion(const MapCells& cells, Cell start, int32_t newNumber)
{
    std::vector<Cell> region;
    if (!inGrid(start))
        return region;
    const int32_t oldNumber = cells[cellIndex(start.column, start.row)];
    if (oldNumber == newNumber)
        return region;
    std::vector<bool> seen(cells.size(), false);
    std::vector<Cell> pending = {start};
    seen[cellIndex(start.column, start.row)] = true;
    while (!pending.empty()) {
        const Cell cell = pending.back();
        pending.pop_back();
        region.push_back(cell);
        const Cell neighbours[] = {{cell.column - 1, cell.row},
                                   {cell.column + 1, cell.row},
                                   {cell.column, cell.row - 1},
                                   {cell.column, cell.row + 1}};
        for (const Cell& next : neighbours) {
            if (!inGrid(next))
                continue;
            const size_t index = cellIndex(next.column, next.row);
            if (seen[index] || cells[index] != oldNumber)
                continue;
            // Marked when queued, not when taken out, so a cell reached from two neighbours enters
            // the region once. The cells still hold the old number here, so only this mark stops
            // the search from going round in circles.
            seen[index] = true;
            pending.push_back(next);
        }
    }
    return region;
}
