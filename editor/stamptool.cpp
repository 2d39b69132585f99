/*
 * Holds its own copy of a cell block and shows it under the cursor. lift stores the block and the
 * grabbed cell, topLeftAt turns a cursor position into the block's corner, and cellsAt pairs the
 * map cells with tile numbers for draw to blend.
 */
#include "stamptool.h"

#include "overlay.h"

namespace {

constexpr uint8_t kOpacity = 160;  // of 255: the map shows through

}  // namespace

void StampTool::lift(const CellBlock& block, Cell grab)
{
    mBlock = block;
    mGrab = grab;
    // A block without cells replaces the old one but does not float.
    mFloating = block.columns > 0 && block.rows > 0;
}

bool StampTool::topLeftAt(plat::Point pos, Cell& topLeft) const
{
    Cell under{};
    if (!mView.cellAt(pos, under))
        return false;
    // Grabbed by its cell (2, 1) with the cursor over (0, 0), the block starts at (-2, -1);
    // cellsAt drops what lies outside.
    topLeft = Cell{under.column - mGrab.column, under.row - mGrab.row};
    return true;
}

std::vector<std::pair<Cell, int32_t>> StampTool::cellsAt(Cell topLeft) const
{
    std::vector<std::pair<Cell, int32_t>> cells;
    for (int32_t row = 0; row < mBlock.rows; ++row)
        for (int32_t column = 0; column < mBlock.columns; ++column) {
            const Cell cell{topLeft.column + column, topLeft.row + row};
            if (inGrid(cell))
                cells.push_back({cell, mBlock.numbers[size_t(row) * size_t(mBlock.columns) + size_t(column)]});
        }
    return cells;
}

void StampTool::draw(Image& back, plat::Point pos) const
{
    Cell topLeft{};
    if (!mFloating || !topLeftAt(pos, topLeft))
        return;
    const Rect view = mView.screenRect();
    for (const auto& [cell, number] : cellsAt(topLeft)) {
        // A negative number, or one past the tileset, leaves tile null and the map shows unchanged
        // there.
        const Image* tile = number >= 0 ? mTileset.getTile(uint32_t(number), true) : nullptr;
        if (tile)
            blendScaledClipped(back, *tile, mView.cellOnScreen(cell), view, kOpacity);
    }
}
