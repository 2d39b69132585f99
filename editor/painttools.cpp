/*
 * Turns the positions of a held button into changed cells. A stroke paints at once, frame by
 * frame, inside the history step that beginStepFor opened, while a rectangle only remembers its
 * two corners until finishRectangle paints them as a step of its own. Every change goes through
 * paintCell, which keeps the document and the drawn canvases alike. mDrag tells which drag is
 * running, and mFrom and mNumber serve both kinds.
 */
#include "painttools.h"

#include "jovinput.h"
#include "mapcanvas.h"
#include "overlay.h"

#include <algorithm>
#include <vector>

void PaintTools::beginStepFor(int button)
{
    // Called on every frame of a hold, so the same button leaves its step open; another button
    // closes that step and opens its own.
    if (mStepButton == button)
        return;
    History& history = mDocument.history();
    history.endStep();
    history.beginStep();
    mStepButton = button;
}

void PaintTools::dragTo(plat::Point pos, int32_t number, bool shift)
{
    if (mIgnored)
        return;
    if (mDrag == Drag::None) {
        mPressPos = pos;
        mPressInView = mView.contains(pos);
    }
    // Only a drag already running from inside the view is clamped; a first press is taken where it
    // is.
    const plat::Point at = mDrag != Drag::None && mPressInView ? mView.clampToView(pos) : pos;
    // Shift counts only at the start: a rectangle goes on when Shift is let go, and a stroke does
    // not become one when it is pressed.
    if (mDrag == Drag::Rectangle || (mDrag != Drag::Stroke && shift))
        dragRectangle(at, number);
    else if (number >= 0)
        strokeTo(at, number);
}

bool PaintTools::scrollsAtEdges(plat::Point pos) const
{
    // A press that has not moved does not scroll, so a click near an edge leaves the view still.
    return mDrag != Drag::None && mPressInView && (pos.x != mPressPos.x || pos.y != mPressPos.y);
}

bool PaintTools::cancelRectangle()
{
    if (mDrag != Drag::Rectangle)
        return false;
    mDrag = Drag::None;
    // The button is still down; without this the next frame would start a new drag.
    mIgnored = true;
    return true;
}

void PaintTools::endStepIfReleased()
{
    if (mStepButton != 0 && !gKeys[mStepButton]) {
        mDocument.history().endStep();
        mStepButton = 0;
    }
}

void PaintTools::buttonsReleased()
{
    // A rectangle is left standing here, for finishRectangle to paint.
    if (mDrag == Drag::Stroke)
        mDrag = Drag::None;
    mIgnored = false;
}

void PaintTools::paintCell(Cell cell, int32_t number)
{
    // The document comes first, as drawCell draws from its cells.
    mDocument.setCell(cell, number);
    mCanvases.drawCell(mDocument.cells(), mTileset.getTiles(), cell);
}

void PaintTools::placeAt(plat::Point pos, int32_t number)
{
    Cell cell{};
    if (mView.cellAt(pos, cell) && inGrid(cell))
        paintCell(cell, number);
}

// The first frame of a press paints the cell under the cursor; each later
// frame the cells of the line from the previous frame's cell on, so that a
// fast movement leaves no gaps. The previous frame's cell, which holds the
// tile already, is not painted again.
void PaintTools::strokeTo(plat::Point pos, int32_t number)
{
    Cell cell{};
    if (!mView.cellAt(pos, cell)) {
        // The stroke breaks off here, so coming back starts afresh instead of drawing a line from
        // the old cell.
        mDrag = Drag::None;
        return;
    }
    if (mDrag != Drag::Stroke || mNumber != number) {
        placeAt(pos, number);
    } else if (cell != mFrom) {
        const std::vector<Cell> line = cellLine(mFrom, cell);
        for (size_t i = 1; i < line.size(); ++i)
            if (inGrid(line[i]))
                paintCell(line[i], number);
    }
    mDrag = Drag::Stroke;
    // Kept even when the cell is off the grid, so a stroke that returns is joined from where the
    // cursor really was.
    mFrom = cell;
    mNumber = number;
}

void PaintTools::dragRectangle(plat::Point pos, int32_t number)
{
    Cell cell{};
    if (!mView.cellAt(pos, cell))
        return;  // left of or above the view: the corner stays where it was
    if (mDrag != Drag::Rectangle) {
        mDrag = Drag::Rectangle;
        mFrom = cell;
        mNumber = number;
    }
    mTo = cell;
}

bool PaintTools::finishRectangle()
{
    if (mDrag != Drag::Rectangle)
        return false;
    mDrag = Drag::None;
    if (namesTile(mNumber)) {
        History& history = mDocument.history();
        history.beginStep();
        for (const Cell& cell : cellRect(mFrom, mTo))
            paintCell(cell, mNumber);
        history.endStep();
    }
    return true;
}

bool PaintTools::applyStep(const std::vector<std::pair<Cell, int32_t>>& cells)
{
    History& history = mDocument.history();
    // Closes a step that a held button may have open, so these cells are undone by themselves.
    history.endStep();
    history.beginStep();
    bool changed = false;
    for (const auto& [cell, number] : cells) {
        if (!inGrid(cell) || mDocument.cell(cell) == number)
            continue;
        paintCell(cell, number);
        changed = true;
    }
    history.endStep();
    return changed;
}

bool PaintTools::pick(plat::Point pos, int32_t& number) const
{
    Cell cell{};
    if (!mView.mapCellAt(pos, cell))
        return false;
    if (!namesTile(mDocument.cell(cell)))
        return false;
    number = mDocument.cell(cell);
    return true;
}

bool PaintTools::fill(plat::Point pos, int32_t number)
{
    Cell cell{};
    // cellAt also accepts positions right of and below the view, hence the test with contains.
    if (!namesTile(number) || !mView.contains(pos) || !mView.cellAt(pos, cell))
        return false;
    const std::vector<Cell> region = fillRegion(mDocument.cells(), cell, number);
    if (region.empty())
        return false;
    History& history = mDocument.history();
    history.beginStep();
    for (const Cell& filled : region)
        paintCell(filled, number);
    history.endStep();
    return true;
}

void PaintTools::draw(Image& back) const
{
    if (mDrag != Drag::Rectangle)
        return;
    // The corners come in any order and may lie off the grid. Two corners both beyond the last
    // column leave left greater than right, and nothing is drawn.
    const int32_t left = std::max(std::min(mFrom.column, mTo.column), 0);
    const int32_t right = std::min(std::max(mFrom.column, mTo.column), MAPCOLUMNS - 1);
    const int32_t top = std::max(std::min(mFrom.row, mTo.row), 0);
    const int32_t bottom = std::min(std::max(mFrom.row, mTo.row), MAPROWS - 1);
    if (left > right || top > bottom)
        return;
    const Rect first = mView.cellOnScreen(Cell{left, top});
    const Rect last = mView.cellOnScreen(Cell{right, bottom});
    frameClipped(back, Rect(first.left, first.top, last.right, last.bottom), 2, mView.screenRect(), kHighlight);
}
