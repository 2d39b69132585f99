/*
 * Turns a held drag into a rectangle of cells and paints its dashed edge. The first dragTo that
 * finds a cell fixes the press cell, and later calls span from it through select, which orders the
 * corners and keeps them in the map. release, clear or selectAll ends the drag; until then the old
 * press cell stays in use.
 */
#include "selecttool.h"

#include "overlay.h"

#include <algorithm>

namespace {

constexpr int32_t kDash = 4;

Cell inMap(Cell cell)
{
    return Cell{std::clamp(cell.column, 0, MAPCOLUMNS - 1), std::clamp(cell.row, 0, MAPROWS - 1)};
}

}  // namespace

bool SelectTool::contains(Cell cell) const
{
    // clear leaves the old corners in place, so mSelected has to be tested as well.
    return mSelected && cell.column >= mFirst.column && cell.column <= mLast.column && cell.row >= mFirst.row
           && cell.row <= mLast.row;
}

void SelectTool::dragTo(plat::Point pos)
{
    if (!mDragging) {
        mPressInView = mView.contains(pos);
        Cell cell{};
        if (!mView.cellAt(pos, cell))
            return;
        mDragging = true;
        mPress = cell;
    }
    Cell cell{};
    if (!mView.cellAt(mPressInView ? mView.clampToView(pos) : pos, cell))
        return;
    select(mPress, cell);
}

void SelectTool::select(Cell first, Cell last)
{
    // A drag from column 7, row 2 to column 3, row 5 gives first (3, 2) and last (7, 5): 5 columns
    // by 4 rows, both corners included.
    const Cell a = inMap(first);
    const Cell b = inMap(last);
    mFirst = Cell{std::min(a.column, b.column), std::min(a.row, b.row)};
    mLast = Cell{std::max(a.column, b.column), std::max(a.row, b.row)};
    mSelected = true;
}

void SelectTool::selectAll()
{
    select(Cell{0, 0}, Cell{MAPCOLUMNS - 1, MAPROWS - 1});
    // select leaves mDragging alone because dragTo calls it in mid-drag; here the drag must end,
    // or a button still held would stretch from the old press cell.
    mDragging = false;
}

void SelectTool::clear()
{
    mSelected = false;
    mDragging = false;
}

std::string SelectTool::sizeText() const
{
    return std::to_string(columns()) + " \u00d7 " + std::to_string(rows());
}

// Dashes of kDash pixels, light then dark, counted from the screen's corner
// so that they stay put while the view does not move.
void SelectTool::draw(Image& back) const
{
    if (!mSelected)
        return;
    const Rect view = mView.screenRect();
    const Rect topLeft = mView.cellOnScreen(mFirst);
    const Rect bottomRight = mView.cellOnScreen(mLast);
    const Rect edge(topLeft.left, topLeft.top, bottomRight.right, bottomRight.bottom);
    const auto dash = [&](int32_t x, int32_t y, int32_t along) {
        const Rect dot(x, y, x + 1, y + 1);
        // The second modulo keeps the phase in 0 to 7 for negative positions: -3 gives 5, a dark
        // pixel, where % alone would give -3 and a light one.
        const int32_t phase = (along % (2 * kDash) + 2 * kDash) % (2 * kDash);
        fillClipped(back, dot, view, phase < kDash ? kOutlineLight : kOutlineDark);
    };
    for (int32_t x = edge.left; x < edge.right; ++x) {
        dash(x, edge.top, x);
        dash(x, edge.bottom - 1, x);
    }
    for (int32_t y = edge.top; y < edge.bottom; ++y) {
        dash(edge.left, y, y);
        dash(edge.right - 1, y, y);
    }
}
