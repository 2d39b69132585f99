#include "palette.h"

#include "jovwindow.h"
#include "overlay.h"

namespace {

constexpr OverlayColor kPaletteGrid = {110, 110, 120};
constexpr OverlayColor kPaletteBackdrop = {28, 28, 34};

}  // namespace

void Palette::open()
{
    mOpen = true;
    scrollBy(0, 0);
    gWindow->setCloseOnEscape(false);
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
    mScroll.x = MapView::clampPaletteScroll(int64_t(mScroll.x) + dx, MapView::paletteWidth(columns), VIEWWIDTH);
    mScroll.y =
        MapView::clampPaletteScroll(int64_t(mScroll.y) + dy, MapView::paletteHeight(columns, tileCount()), VIEWHEIGHT);
}

bool Palette::click(plat::Point pos, int32_t& selected)
{
    const int32_t number = mView.paletteTileAt(pos, mScroll, mTileset.getColumns(), tileCount());
    if (number < 0)
        return false;
    selected = number;
    close();
    mButtonsIgnored = true;
    return true;
}

void Palette::draw(Image& back, int32_t selected, int32_t hovered) const
{
    const Rect view = mView.screenRect();
    const int32_t columns = mTileset.getColumns();
    fillClipped(back, mView.paletteRect(mScroll, columns, tileCount()), view, kPaletteGrid);
    for (int32_t number = 0; number < tileCount(); ++number) {
        const Rect tile = mView.paletteTileRect(number, mScroll, columns);
        if (number == selected) {
            const Rect frame(tile.left - MapView::kPaletteGap, tile.top - MapView::kPaletteGap,
                             tile.right + MapView::kPaletteGap, tile.bottom + MapView::kPaletteGap);
            frameClipped(back, frame, MapView::kPaletteGap, view, kHighlight);
        }
        fillClipped(back, tile, view, kPaletteBackdrop);
        blendClipped(back, *mTileset.getTile(uint32_t(number), true), tile.left, tile.top, view);
        if (number == hovered)
            outlineClipped(back, tile, view);
    }
}
