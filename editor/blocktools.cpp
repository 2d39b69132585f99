/*
 * Turns held buttons, releases and commands into block edits, each written to the map as one step
 * through the paint tools. A held button reaches the press methods frame after frame, so flags
 * kept between calls tell a fresh press from a continuing one, and the release call resets them. A
 * move borrows the floating stamp: the map stays untouched until release, when the old place and
 * the new one are written together.
 */
#include "blocktools.h"

#include "overlay.h"

#include <utility>
#include <vector>

bool BlockTools::pressFloating(int button, plat::Point pos, bool escape)
{
    // Checked before the plain stamp, so a right press during a move is swallowed instead of
    // dropping the lifted cells.
    if (mMoving) {
        if (escape) {
            // Nothing was changed yet: the cells are where they were.
            mMoving = false;
            mStamp.drop();
            mTools.ignoreUntilReleased();
        }
        return true;
    }
    if (!mStamp.isFloating())
        return false;
    if (button == plat::kVkRButton || escape) {
        mStamp.drop();
        mTools.ignoreUntilReleased();
        return true;
    }
    Cell topLeft{};
    // A held button comes back here each frame; the flag limits it to one placement until
    // released() clears it.
    if (!mStampPlaced && mView.contains(pos) && mStamp.topLeftAt(pos, topLeft)) {
        mTools.applyStep(mStamp.cellsAt(topLeft));
        mStampPlaced = true;
    }
    return true;
}

bool BlockTools::pressSelection(plat::Point pos, bool ctrl)
{
    // A drag already begun goes on even if Ctrl is let go midway.
    if (mSelect.isDragging() || (mTools.drag() == PaintTools::Drag::None && ctrl)) {
        mSelect.dragTo(pos);
        return true;
    }
    Cell cell{};
    if (!mSelect.hasSelection() || mTools.drag() != PaintTools::Drag::None)
        return false;
    if (mView.mapCellAt(pos, cell) && mSelect.contains(cell)) {
        const Cell first = mSelect.first();
        // The second argument is the grabbed cell's offset in the block: a selection starting at
        // column 3, row 2, pressed at column 5, row 3, gives 2, 1.
        mStamp.lift(selectedBlock(), Cell{cell.column - first.column, cell.row - first.row});
        mMoving = true;
        return true;
    }
    mSelect.clear();
    mTools.ignoreUntilReleased();
    return true;
}

bool BlockTools::released(plat::Point pos)
{
    mStampPlaced = false;
    bool changed = false;
    if (mSelect.isDragging()) {
        mSelect.release();
        changed = true;
    }
    if (mMoving) {
        finishMove(mView.clampToView(pos));
        changed = true;
    }
    return changed;
}

// Where the lifted cells were is tile 0 unless they cover it again; the
// selection follows them.
void BlockTools::finishMove(plat::Point pos)
{
    mMoving = false;
    Cell topLeft{};
    if (!mStamp.topLeftAt(pos, topLeft)) {
        mStamp.drop();
        return;
    }
    std::vector<std::pair<Cell, int32_t>> cells;
    for (const Cell& cell : cellRect(mSelect.first(), mSelect.last()))
        cells.push_back({cell, 0});
    // Placed cells follow the zeros, so where old and new places overlap the tile comes last in
    // the list.
    for (const auto& placed : mStamp.cellsAt(topLeft))
        cells.push_back(placed);
    mTools.applyStep(cells);
    const CellBlock& block = mStamp.block();
    // Both corners are inclusive: 3 columns placed at column 5 select 5 to 7.
    mSelect.select(topLeft, Cell{topLeft.column + block.columns - 1, topLeft.row + block.rows - 1});
    mStamp.drop();
}

bool BlockTools::escape()
{
    if (mStamp.isFloating()) {
        mStamp.drop();
        return true;
    }
    if (!mSelect.hasSelection())
        return false;
    mSelect.clear();
    return true;
}

bool BlockTools::copy()
{
    if (!mSelect.hasSelection())
        return false;
    mCopied = selectedBlock();
    plat::setClipboardText(blockToCsv(mCopied).c_str());
    return true;
}

CellBlock BlockTools::selectedBlock() const
{
    const Cell first = mSelect.first();
    return blockOf(mDocument.cells(), first.column, first.row, mSelect.columns(), mSelect.rows());
}

bool BlockTools::cut()
{
    return copy() && fillSelection(0);
}

bool BlockTools::deleteSelection()
{
    return mSelect.hasSelection() && fillSelection(0);
}

// Needs a selection; callers check for one first.
bool BlockTools::fillSelection(int32_t number)
{
    std::vector<std::pair<Cell, int32_t>> cells;
    for (const Cell& cell : cellRect(mSelect.first(), mSelect.last()))
        cells.push_back({cell, number});
    return mTools.applyStep(cells);
}

bool BlockTools::paste(std::string& refusal)
{
    CellBlock block;
    std::string text;
    std::string reason;
    if (plat::getClipboardText(text) && !text.empty()) {
        // Clipboard text that does not parse is refused, without falling back to the last copy.
        if (!blockFromCsv(text, block, reason)) {
            refusal = "The clipboard holds no block of tile numbers to paste: " + reason + ".";
            return false;
        }
    } else if (mCopied.columns > 0) {
        block = mCopied;
    } else {
        refusal = "Nothing to paste: copy a selection first (Ctrl+C).";
        return false;
    }
    mStamp.lift(block);
    return true;
}

void BlockTools::draw(Image& back, plat::Point pos) const
{
    if (mMoving) {
        for (const Cell& cell : cellRect(mSelect.first(), mSelect.last()))
            blendScaledClipped(back, *mTileset.getTile(0, true), mView.cellOnScreen(cell), mView.screenRect(), 255);
    }
    mStamp.draw(back, pos);
    mSelect.draw(back);
}
