// The painting tools of the editor: unbroken strokes, Shift-dragged
// rectangles, fill, the picker, wheel scrolling and the tile palette.
#include "mapeditor.h"

#include "jovinput.h"
#include "jovwindow.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

// The wheel scrolls three arrow steps a notch.
constexpr int32_t kWheelStep = 48;
// Farther than any window reaches; keeps the line of a stroke short.
constexpr int32_t kCursorLimit = 1 << 20;

constexpr uint8_t kPaletteGrid[3] = {110, 110, 120};
constexpr uint8_t kPaletteBackdrop[3] = {28, 28, 34};
constexpr uint8_t kHighlight[3] = {255, 220, 0};

bool keyDown(int key)
{
    return gKeys[key];
}

// rect cut to clip; false when nothing is left.
bool clipRect(Rect& rect, const Rect& clip)
{
    rect.left = std::max(rect.left, clip.left);
    rect.top = std::max(rect.top, clip.top);
    rect.right = std::min(rect.right, clip.right);
    rect.bottom = std::min(rect.bottom, clip.bottom);
    return rect.left < rect.right && rect.top < rect.bottom;
}

void fillClipped(Image& image, Rect rect, const Rect& clip, const uint8_t (&color)[3])
{
    if (clipRect(rect, clip))
        image.fillRect(&rect, color[0], color[1], color[2]);
}

// A frame of the given thickness just inside rect.
void frameClipped(Image& image, const Rect& rect, int32_t thickness, const Rect& clip, const uint8_t (&color)[3])
{
    fillClipped(image, Rect(rect.left, rect.top, rect.right, rect.top + thickness), clip, color);
    fillClipped(image, Rect(rect.left, rect.bottom - thickness, rect.right, rect.bottom), clip, color);
    fillClipped(image, Rect(rect.left, rect.top, rect.left + thickness, rect.bottom), clip, color);
    fillClipped(image, Rect(rect.right - thickness, rect.top, rect.right, rect.bottom), clip, color);
}

// Blends the whole of src at (x, y), only inside clip.
void blendClipped(Image& image, const Image& src, int32_t x, int32_t y, const Rect& clip)
{
    Rect dest(x, y, x + src.getWidth(), y + src.getHeight());
    if (!clipRect(dest, clip))
        return;
    Rect source(dest.left - x, dest.top - y, dest.right - x, dest.bottom - y);
    image.blitAlpha(src, dest.left, dest.top, &source);
}

}  // namespace

bool MapEditor::cellAt(plat::Point pos, Cell& cell) const
{
    if (pos.x < mViewX || pos.y < mViewY)
        return false;
    const int64_t x = std::min(pos.x, kCursorLimit);
    const int64_t y = std::min(pos.y, kCursorLimit);
    cell.column = int32_t((x - mViewX + mScrollX) / TILEWIDTH);
    cell.row = int32_t((y - mViewY + mScrollY) / TILEHEIGHT);
    return true;
}

bool MapEditor::cursorOverView(plat::Point pos) const
{
    return pos.x >= mViewX && pos.x < mViewX + VIEWWIDTH && pos.y >= mViewY && pos.y < mViewY + VIEWHEIGHT;
}

void MapEditor::paintCell(Cell cell, int32_t number)
{
    int32_t& held = mCells[cellIndex(cell.column, cell.row)];
    mHistory.recordCell(cell.column, cell.row, held, number);
    held = number;
    Rect tileRect(0, 0, TILEWIDTH, TILEHEIGHT);
    mCanvas.blitAlpha(*mTileset.getTile(uint32_t(number), true), cell.column * TILEWIDTH, cell.row * TILEHEIGHT,
                      &tileRect);
}

void MapEditor::leftButton()
{
    if (mButtonsIgnored)
        return;
    if (mPaletteOpen) {
        clickPalette();
        return;
    }
    // A selection that names no tile paints nothing.
    const int32_t number = namesTile(mCurrentTile) ? mCurrentTile : -1;
    if (mRectDragging || (!mStroking && keyDown(plat::kVkShift)))
        dragRectangle(number);
    else if (number >= 0)
        strokeTo(number);
}

void MapEditor::rightButton()
{
    if (mButtonsIgnored || mPaletteOpen)
        return;
    const int32_t number = namesTile(0) ? 0 : -1;
    if (mRectDragging || (!mStroking && keyDown(plat::kVkShift)))
        dragRectangle(number);
    else if (number >= 0)
        strokeTo(number);
}

// The first frame of a press paints the cell under the cursor; each later
// frame the cells of the line from the previous frame's cell on, so that a
// fast movement leaves no gaps. The previous frame's cell is not painted
// again: a partly transparent tile would grow stronger on every frame.
void MapEditor::strokeTo(int32_t number)
{
    Cell cell{};
    if (!cellAt(getCursorClientPos(gWindow->getHwnd()), cell)) {
        mStroking = false;
        return;
    }
    if (!mStroking || mStrokeNumber != number) {
        placeTile(uint32_t(number));
    } else if (cell != mStrokeCell) {
        const std::vector<Cell> line = cellLine(mStrokeCell, cell);
        for (size_t i = 1; i < line.size(); ++i)
            if (inGrid(line[i]))
                paintCell(line[i], number);
    }
    mStroking = true;
    mStrokeCell = cell;
    mStrokeNumber = number;
}

// number < 0: the rectangle is shown but paints nothing.
void MapEditor::dragRectangle(int32_t number)
{
    Cell cell{};
    if (!cellAt(getCursorClientPos(gWindow->getHwnd()), cell))
        return;  // left of or above the view: the corner stays where it was
    if (!mRectDragging) {
        mRectDragging = true;
        mRectStart = cell;
        mRectNumber = number;
    }
    mRectEnd = cell;
}

bool MapEditor::finishRectangle()
{
    if (!mRectDragging)
        return false;
    mRectDragging = false;
    if (namesTile(mRectNumber)) {
        mHistory.beginStep();
        for (const Cell& cell : cellRect(mRectStart, mRectEnd))
            paintCell(cell, mRectNumber);
        mHistory.endStep();
    }
    mDirty = true;
    return true;
}

// The commands beyond the nine of the classic editor, tested after them in
// this order; the first that acts is the frame's action.
bool MapEditor::toolCommands()
{
    if (finishRectangle())
        return true;
    if (keyFired(plat::kVkTab)) {
        if (mPaletteOpen)
            closePalette();
        else
            openPalette();
        mDirty = true;
        return true;
    }
    const int32_t notchesX = wheelNotches(true);
    const int32_t notchesY = wheelNotches(false);
    if (mPaletteOpen) {
        if (keyFired(plat::kVkEscape)) {
            closePalette();
            mDirty = true;
            return true;
        }
        if (notchesX != 0 || notchesY != 0) {
            scrollPalette(-notchesX * kWheelStep, -notchesY * kWheelStep);
            mDirty = true;
            return true;
        }
        return false;
    }
    if (middleButtonFired()) {
        pickTile();
        return true;
    }
    if (keyFired('f')) {
        fillRegionUnderCursor();
        return true;
    }
    if (notchesX != 0 || notchesY != 0) {
        scrollWheel(notchesX, notchesY);
        return true;
    }
    return false;
}

void MapEditor::endOfFrame(bool buttonActed)
{
    if (!buttonActed) {
        mStroking = false;
        mButtonsIgnored = false;
    }
    // Escape closes the window again once the palette is shut and the key
    // that shut it is up.
    if (!mPaletteOpen && !keyDown(plat::kVkEscape))
        gWindow->setCloseOnEscape(true);
}

void MapEditor::pickTile()
{
    const plat::Point pos = getCursorClientPos(gWindow->getHwnd());
    Cell cell{};
    if (!cursorOverView(pos) || !cellAt(pos, cell) || !inGrid(cell))
        return;
    const int32_t number = mCells[cellIndex(cell.column, cell.row)];
    if (!namesTile(number))
        return;
    mCurrentTile = number;
    mDirty = true;
}

void MapEditor::fillRegionUnderCursor()
{
    const plat::Point pos = getCursorClientPos(gWindow->getHwnd());
    Cell cell{};
    if (!namesTile(mCurrentTile) || !cursorOverView(pos) || !cellAt(pos, cell))
        return;
    const std::vector<Cell> region = fillRegion(mCells, cell, mCurrentTile);
    if (region.empty())
        return;
    mHistory.beginStep();
    for (const Cell& filled : region)
        paintCell(filled, mCurrentTile);
    mHistory.endStep();
    mDirty = true;
}

// A notch away from the user scrolls up (with Shift: left).
void MapEditor::scrollWheel(int32_t notchesX, int32_t notchesY)
{
    scrollMap(-notchesX * kWheelStep, -notchesY * kWheelStep);
    mDirty = true;
}

// The arrows' limits: never below 0, and one short of the canvas edge.
void MapEditor::scrollMap(int32_t dx, int32_t dy)
{
    const int64_t x = int64_t(mScrollX) + dx;
    const int64_t y = int64_t(mScrollY) + dy;
    const int32_t maxX = mCanvas.getWidth() - VIEWWIDTH;
    const int32_t maxY = mCanvas.getHeight() - VIEWHEIGHT;
    mScrollX = x < 0 ? 0 : x > maxX ? maxX - 1 : int32_t(x);
    mScrollY = y < 0 ? 0 : y > maxY ? maxY - 1 : int32_t(y);
}

// --- The palette.

int32_t MapEditor::paletteWidth() const
{
    return mTileset.getColumns() * kPalettePitch + kPaletteGap;
}

int32_t MapEditor::paletteHeight() const
{
    const int32_t columns = std::max(mTileset.getColumns(), 1);
    const int32_t rows = (int32_t(mTileset.getMaxTileIndex()) + columns - 1) / columns;
    return rows * kPalettePitch + kPaletteGap;
}

void MapEditor::openPalette()
{
    mPaletteOpen = true;
    scrollPalette(0, 0);
    gWindow->setCloseOnEscape(false);
}

void MapEditor::closePalette()
{
    mPaletteOpen = false;
}

void MapEditor::scrollPalette(int32_t dx, int32_t dy)
{
    const int64_t maxX = std::max(paletteWidth() - VIEWWIDTH, 0);
    const int64_t maxY = std::max(paletteHeight() - VIEWHEIGHT, 0);
    mPaletteScrollX = int32_t(std::clamp<int64_t>(int64_t(mPaletteScrollX) + dx, 0, maxX));
    mPaletteScrollY = int32_t(std::clamp<int64_t>(int64_t(mPaletteScrollY) + dy, 0, maxY));
}

// A click on a tile selects it and shuts the palette; a click on a border
// or beside the picture does nothing.
void MapEditor::clickPalette()
{
    const plat::Point pos = getCursorClientPos(gWindow->getHwnd());
    if (!cursorOverView(pos))
        return;
    const int32_t x = pos.x - mViewX + mPaletteScrollX - kPaletteGap;
    const int32_t y = pos.y - mViewY + mPaletteScrollY - kPaletteGap;
    if (x < 0 || y < 0 || x % kPalettePitch >= TILEWIDTH || y % kPalettePitch >= TILEHEIGHT)
        return;
    const int32_t column = x / kPalettePitch;
    const int32_t row = y / kPalettePitch;
    if (column >= mTileset.getColumns())
        return;
    const int64_t number = int64_t(row) * mTileset.getColumns() + column;
    if (number >= int64_t(mTileset.getMaxTileIndex()))
        return;
    mCurrentTile = int32_t(number);
    closePalette();
    mButtonsIgnored = true;
}

// Grid lines between the tiles, each tile on a dark backdrop, the selected
// one framed; all of it inside the view.
void MapEditor::drawPalette(Image& back) const
{
    const Rect view(mViewX, mViewY, mViewX + VIEWWIDTH, mViewY + VIEWHEIGHT);
    const int32_t left = mViewX - mPaletteScrollX;
    const int32_t top = mViewY - mPaletteScrollY;
    fillClipped(back, Rect(left, top, left + paletteWidth(), top + paletteHeight()), view, kPaletteGrid);
    const int32_t columns = mTileset.getColumns();
    for (uint32_t number = 0; number < mTileset.getMaxTileIndex(); ++number) {
        const int32_t x = left + kPaletteGap + int32_t(number) % columns * kPalettePitch;
        const int32_t y = top + kPaletteGap + int32_t(number) / columns * kPalettePitch;
        if (int32_t(number) == mCurrentTile)
            frameClipped(back, Rect(x - kPaletteGap, y - kPaletteGap, x + TILEWIDTH + kPaletteGap,
                                    y + TILEHEIGHT + kPaletteGap), kPaletteGap, view, kHighlight);
        fillClipped(back, Rect(x, y, x + TILEWIDTH, y + TILEHEIGHT), view, kPaletteBackdrop);
        blendClipped(back, *mTileset.getTile(number, true), x, y, view);
    }
}

void MapEditor::drawRectangleOutline(Image& back) const
{
    const Rect view(mViewX, mViewY, mViewX + VIEWWIDTH, mViewY + VIEWHEIGHT);
    const int32_t left = std::max(std::min(mRectStart.column, mRectEnd.column), 0);
    const int32_t right = std::min(std::max(mRectStart.column, mRectEnd.column), MAPCOLUMNS - 1);
    const int32_t top = std::max(std::min(mRectStart.row, mRectEnd.row), 0);
    const int32_t bottom = std::min(std::max(mRectStart.row, mRectEnd.row), MAPROWS - 1);
    if (left > right || top > bottom)
        return;
    const int32_t x = mViewX - mScrollX;
    const int32_t y = mViewY - mScrollY;
    const Rect outline(x + left * TILEWIDTH, y + top * TILEHEIGHT, x + (right + 1) * TILEWIDTH,
                       y + (bottom + 1) * TILEHEIGHT);
    frameClipped(back, outline, 2, view, kHighlight);
}
