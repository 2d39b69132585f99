/*
 * Holds the palette's open state, its scroll and the drag over its tiles, and draws it. press runs
 * on each frame of a hold and release on the first frame without one, which shuts the palette and
 * hands over the rectangle of tiles if more than one was chosen. The scroll changes only in
 * scrollBy, which clamps it.
 */
#include "palette.h"

#include "overlay.h"

#include <algorithm>

namespace {

constexpr OverlayColor kPaletteGrid = {110, 110, 120};
constexpr OverlayColor kPaletteBackdrop = {28, 28, 34};

}  // namespace

void Palette::open()
{
    mOpen = true;
    // Moves nothing, but brings the scroll back within its limits.
    scrollBy(0, 0);
}

void Palette::toggle()
{
    if (mOpen)
        close();
    else
        open();
}

void Palette::scrollBy(int32_t dx, int32_t dy)
{
    const int32_t columns = mTileset.getColumns();
    // Added in 64 bits, so a large step cannot overflow before it is clamped.
    mScroll.x = MapView::clampPaletteScroll(int64_t(mScroll.x) + dx, MapView::paletteWidth(columns), VIEWWIDTH);
    mScroll.y =
        MapView::clampPaletteScroll(int64_t(mScroll.y) + dy, MapView::paletteHeight(columns, tileCount()), VIEWHEIGHT);
}

void Palette::tilesetChanged()
{
    scrollBy(0, 0);
    const int32_t last = std::max(tileCount() - 1, 0);
    mFrom = std::min(mFrom, last);
    mTo = std::min(mTo, last);
}

bool Palette::press(plat::Point pos, int32_t& selected)
{
    const int32_t number = mView.paletteTileAt(pos, mScroll, mTileset.getColumns(), tileCount());
    if (!mDragging) {
        if (number < 0)
            return false;
        mDragging = true;
        mFrom = number;
        // Outlasts the palette's closing, until release clears it.
        mButtonsIgnored = true;
    }
    // Over a border or outside the view the drag keeps the last tile it reached.
    if (number >= 0)
        mTo = number;
    selected = mFrom;
    return true;
}

bool Palette::release(Rect& tiles)
{
    mButtonsIgnored = false;
    if (!mDragging)
        return false;
    mDragging = false;
    close();
    if (mFrom == mTo)
        return false;
    tiles = dragTiles();
    return true;
}

Rect Palette::dragTiles() const
{
    const int32_t columns = mTileset.getColumns();
    // With 10 columns, a drag from tile 27 to tile 13 spans columns 3 to 7 and rows 1 to 2, giving
    // (3, 1, 8, 3). In a last row that is not full the rectangle may cover places without a tile,
    // for which tileAt gives -1.
    return Rect(std::min(mFrom % columns, mTo % columns), std::min(mFrom / columns, mTo / columns),
                std::max(mFrom % columns, mTo % columns) + 1, std::max(mFrom / columns, mTo / columns) + 1);
}

int32_t Palette::tileAt(int32_t column, int32_t row) const
{
    const int64_t number = int64_t(row) * mTileset.getColumns() + column;
    // Without the column test, a column past the right edge would name a tile of the next row.
    return column >= 0 && column < mTileset.getColumns() && number < tileCount() ? int32_t(number) : -1;
}

void Palette::draw(Image& back, int32_t selected, int32_t hovered) const
{
    const Rect view = mView.screenRect();
    const int32_t columns = mTileset.getColumns();
    // Everything is filled in the grid colour first; the gaps left between the tiles are the grid
    // lines.
    fillClipped(back, mView.paletteRect(mScroll, columns, tileCount()), view, kPaletteGrid);
    for (int32_t number = 0; number < tileCount(); ++number) {
        const Rect tile = mView.paletteTileRect(number, mScroll, columns);
        if (number == selected) {
            const Rect frame(tile.left - MapView::kPaletteGap, tile.top - MapView::kPaletteGap,
                             tile.right + MapView::kPaletteGap, tile.bottom + MapView::kPaletteGap);
            // The frame is as thick as the gap, so neighbouring tiles drawn later do not cover it.
            frameClipped(back, frame, MapView::kPaletteGap, view, kHighlight);
        }
        fillClipped(back, tile, view, kPaletteBackdrop);
        blendClipped(back, *mTileset.getTile(uint32_t(number), true), tile.left, tile.top, view);
        if (number == hovered)
            outlineClipped(back, tile, view);
    }
    // A drag's rectangle of tiles, framed whole.
    if (mDragging && mFrom != mTo) {
        const Rect tiles = dragTiles();
        const Rect a = mView.paletteTileRect(tiles.top * columns + tiles.left, mScroll, columns);
        const Rect b = mView.paletteTileRect((tiles.bottom - 1) * columns + tiles.right - 1, mScroll, columns);
        const int32_t gap = MapView::kPaletteGap;
        frameClipped(back, Rect(a.left - gap, a.top - gap, b.right + gap, b.bottom + gap), gap, view, kHighlight);
    }
}
