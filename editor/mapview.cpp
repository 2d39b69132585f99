/*
 * Maps between screen pixels, the zoomed canvas, map cells and palette tiles, and keeps the scroll
 * position within bounds. Zoom is a power of two held as a shift, so a screen position becomes a
 * cell by subtracting the view's corner, adding the scroll, shifting back by the zoom and dividing
 * by the tile size; drawing runs the same steps the other way. Scroll is measured in zoomed pixels
 * and is negative when a map smaller than the view is centred. The palette functions keep no state
 * and take their scroll and column count from the caller.
 */
#include "mapview.h"

#include "tileset.h"

#include <algorithm>

namespace {

// Farther than any window reaches; keeps cell numbers and the lines of
// strokes short.
constexpr int32_t kCursorLimit = 1 << 20;

// value * 2^shift, rounded down.
int64_t shifted(int64_t value, int32_t shift)
{
    // A plain negative shift or division could round towards zero, so negatives are mirrored
    // first: -5 with shift -1 gives -(4 >> 1) - 1 = -3.
    return shift >= 0 ? value * (int64_t(1) << shift) : (value >= 0 ? value >> -shift : -((-value - 1) >> -shift) - 1);
}

int64_t floorDiv(int64_t value, int64_t by)
{
    // Rounding down keeps -1 / 32 at -1; truncation would give 0 and merge the strip left of the
    // map into column 0.
    return value >= 0 ? value / by : -((-value - 1) / by) - 1;
}

}  // namespace

int32_t MapView::zoomed(int32_t canvasPixels) const
{
    return int32_t(shifted(canvasPixels, mZoomShift));
}

// A side narrower than the view is centred; otherwise never below 0, and a
// step past the last position stops one short of it.
int32_t MapView::limited(int64_t scroll, int32_t zoomedSide, int32_t viewSide)
{
    // With a side of 100 in a view of 300 the result is -100, which draws the map 100 pixels in.
    // With a limit of 100, a scroll of 100 or more becomes 99.
    const int32_t limit = zoomedSide - viewSide;
    if (limit <= 0)
        return limit / 2;
    return scroll < 0 ? 0 : scroll >= limit ? limit - 1 : int32_t(scroll);
}

void MapView::scrollBy(int32_t dx, int32_t dy)
{
    // A step that ends exactly at the limit stays there, as the arrows did.
    const auto step = [](int32_t scroll, int32_t delta, int32_t zoomedSide, int32_t viewSide) {
        // Summed in 64 bits so that a large delta cannot overflow before it is limited. With a
        // limit of 100, moving from 90 by 10 lands on 100, but by 11 gives 99.
        const int64_t moved = int64_t(scroll) + delta;
        return moved == zoomedSide - viewSide ? int32_t(moved) : limited(moved, zoomedSide, viewSide);
    };
    mScrollX = step(mScrollX, dx, zoomedWidth(), VIEWWIDTH);
    mScrollY = step(mScrollY, dy, zoomedHeight(), VIEWHEIGHT);
}

void MapView::zoomAt(int32_t shift, plat::Point pos)
{
    shift = std::clamp(shift, kMinZoomShift, kMaxZoomShift);
    const int64_t px = int64_t(pos.x) - kViewX;
    const int64_t py = int64_t(pos.y) - kViewY;
    // The point's place on the zoomed canvas, scaled to the new zoom.
    const int64_t x = shifted(px + mScrollX, shift - mZoomShift) - px;
    // Keeps the canvas point under pos in place: 100 pixels into the view at scroll 50, one level
    // in gives 150 * 2 - 100 = 200.
    const int64_t y = shifted(py + mScrollY, shift - mZoomShift) - py;
    // Set only now, because both lines above need the difference from the old shift.
    mZoomShift = shift;
    mScrollX = limited(x, zoomedWidth(), VIEWWIDTH);
    mScrollY = limited(y, zoomedHeight(), VIEWHEIGHT);
    // The next toggle then saves this view instead of restoring the older one.
    mWholeMap = false;
}

plat::Point MapView::centre() const
{
    return plat::Point{kViewX + VIEWWIDTH / 2, kViewY + VIEWHEIGHT / 2};
}

void MapView::toggleWholeMap()
{
    // Scrolling done while the whole map is shown is dropped here, since the saved position comes
    // back.
    if (mWholeMap) {
        mZoomShift = mSavedShift;
        mScrollX = mSavedScrollX;
        mScrollY = mSavedScrollY;
        mWholeMap = false;
        return;
    }
    mSavedShift = mZoomShift;
    mSavedScrollX = mScrollX;
    mSavedScrollY = mScrollY;
    mZoomShift = kMinZoomShift;
    mScrollX = limited(0, zoomedWidth(), VIEWWIDTH);
    mScrollY = limited(0, zoomedHeight(), VIEWHEIGHT);
    mWholeMap = true;
}

Rect MapView::screenRect() const
{
    return Rect(kViewX, kViewY, kViewX + VIEWWIDTH, kViewY + VIEWHEIGHT);
}

bool MapView::shownPart(Rect& source, plat::Point& at) const
{
    // A negative scroll starts the source at 0 and moves the target instead: scroll -100 puts the
    // left edge at kViewX + 100.
    source = Rect(std::max(mScrollX, 0), std::max(mScrollY, 0), std::min(mScrollX + VIEWWIDTH, zoomedWidth()),
                  std::min(mScrollY + VIEWHEIGHT, zoomedHeight()));
    at = plat::Point{kViewX + source.left - mScrollX, kViewY + source.top - mScrollY};
    return source.left < source.right && source.top < source.bottom;
}

bool MapView::contains(plat::Point pos) const
{
    return pos.x >= kViewX && pos.x < kViewX + VIEWWIDTH && pos.y >= kViewY && pos.y < kViewY + VIEWHEIGHT;
}

plat::Point MapView::clampToView(plat::Point pos) const
{
    return plat::Point{std::clamp(pos.x, kViewX, kViewX + VIEWWIDTH - 1),
                       std::clamp(pos.y, kViewY, kViewY + VIEWHEIGHT - 1)};
}

plat::Point MapView::edgeScroll(plat::Point pos) const
{
    const auto towardsEdge = [](int32_t at, int32_t low, int32_t high) {
        // Positions outside the view count as being at the edge too. The axes are independent, so
        // a corner scrolls diagonally.
        return at < low + kEdgeZone ? -kEdgeStep : at >= high - kEdgeZone ? kEdgeStep : 0;
    };
    return plat::Point{towardsEdge(pos.x, kViewX, kViewX + VIEWWIDTH), towardsEdge(pos.y, kViewY, kViewY + VIEWHEIGHT)};
}

bool MapView::cellAt(plat::Point pos, Cell& cell) const
{
    // Only positions left of or above the view are refused, leaving cell untouched. Past the right
    // or bottom edge a cell is still given, possibly outside the grid; mapCellAt is the strict
    // form.
    if (pos.x < kViewX || pos.y < kViewY)
        return false;
    const int64_t x = std::min(pos.x, kCursorLimit);
    const int64_t y = std::min(pos.y, kCursorLimit);
    cell.column = int32_t(floorDiv(shifted(x - kViewX + mScrollX, -mZoomShift), TILEWIDTH));
    cell.row = int32_t(floorDiv(shifted(y - kViewY + mScrollY, -mZoomShift), TILEHEIGHT));
    return true;
}

bool MapView::mapCellAt(plat::Point pos, Cell& cell) const
{
    return contains(pos) && cellAt(pos, cell) && inGrid(cell);
}

Rect MapView::cellOnCanvas(Cell cell)
{
    return Rect(cell.column * TILEWIDTH, cell.row * TILEHEIGHT, (cell.column + 1) * TILEWIDTH,
                (cell.row + 1) * TILEHEIGHT);
}

Rect MapView::cellOnScreen(Cell cell) const
{
    const Rect onCanvas = cellOnCanvas(cell);
    const int32_t dx = kViewX - mScrollX;
    const int32_t dy = kViewY - mScrollY;
    // Each edge is zoomed on its own rather than adding a zoomed size, so neighbouring cells share
    // exactly the same edge.
    return Rect(zoomed(onCanvas.left) + dx, zoomed(onCanvas.top) + dy, zoomed(onCanvas.right) + dx,
                zoomed(onCanvas.bottom) + dy);
}

Rect MapView::previewRect() const
{
    return Rect(kPanelX, kPanelY, kPanelX + Tileset::kPreviewSize, kPanelY + Tileset::kPreviewSize);
}

Rect MapView::labelRect() const
{
    return Rect(kPanelX, kPanelY + 120, kPanelX + 100, kPanelY + 200);
}

int32_t MapView::paletteWidth(int32_t columns)
{
    return columns * kPalettePitch + kPaletteGap;
}

int32_t MapView::paletteHeight(int32_t columns, int32_t tileCount)
{
    // Guards the division below, which rounds up: 10 tiles in 4 columns take 13 / 4 = 3 rows.
    columns = std::max(columns, 1);
    const int32_t rows = (tileCount + columns - 1) / columns;
    return rows * kPalettePitch + kPaletteGap;
}

int32_t MapView::clampPaletteScroll(int64_t scroll, int32_t paletteSide, int32_t viewSide)
{
    // Unlike the map, a palette smaller than the view stays at 0, and the last position can be
    // reached.
    return int32_t(std::clamp<int64_t>(scroll, 0, std::max(paletteSide - viewSide, 0)));
}

int32_t MapView::paletteTileAt(plat::Point pos, plat::Point scroll, int32_t columns, int32_t tileCount) const
{
    if (!contains(pos))
        return -1;
    const int32_t x = pos.x - kViewX + scroll.x - kPaletteGap;
    const int32_t y = pos.y - kViewY + scroll.y - kPaletteGap;
    // The remainder within a pitch tells a tile from the gap after it; gaps belong to no tile.
    if (x < 0 || y < 0 || x % kPalettePitch >= TILEWIDTH || y % kPalettePitch >= TILEHEIGHT)
        return -1;
    const int32_t column = x / kPalettePitch;
    const int32_t row = y / kPalettePitch;
    // Without this, a point right of the last column would name a tile of the next row: column 4
    // of 4 in row 0 would give number 4.
    if (column >= columns)
        return -1;
    const int64_t number = int64_t(row) * columns + column;
    return number < tileCount ? int32_t(number) : -1;
}

Rect MapView::paletteTileRect(int32_t number, plat::Point scroll, int32_t columns) const
{
    // Inverse of paletteTileAt, row by row: number 9 in 4 columns is column 1, row 2. Columns must
    // not be 0, and the result may lie outside the view.
    const int32_t x = kViewX - scroll.x + kPaletteGap + number % columns * kPalettePitch;
    const int32_t y = kViewY - scroll.y + kPaletteGap + number / columns * kPalettePitch;
    return Rect(x, y, x + TILEWIDTH, y + TILEHEIGHT);
}

Rect MapView::paletteRect(plat::Point scroll, int32_t columns, int32_t tileCount) const
{
    const int32_t left = kViewX - scroll.x;
    const int32_t top = kViewY - scroll.y;
    return Rect(left, top, left + paletteWidth(columns), top + paletteHeight(columns, tileCount));
}
