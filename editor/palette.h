// The tile palette: the whole tileset over the map view, where a click
// selects a tile. Its geometry is the view's (MapView); this is its state.
#pragma once

#include "jovimage.h"
#include "mapview.h"
#include "platform/platform.h"
#include "tileset.h"

#include <cstdint>

class Palette {
public:
    Palette(const MapView& view, const Tileset& tileset) : mView(view), mTileset(tileset) {}

    bool isOpen() const { return mOpen; }
    plat::Point scroll() const { return mScroll; }
    void open();
    void close() { mOpen = false; }
    void toggle();
    void scrollBy(int32_t dx, int32_t dy);
    // The tileset has other tiles now: the scroll and a drag's tiles are
    // kept within them.
    void tilesetChanged();

    // Input, on each frame the left button is held at pos: a press on a
    // tile selects it; dragged on, the rectangle of tiles from there to the
    // tile under the cursor is chosen. True when a tile was selected.
    bool press(plat::Point pos, int32_t& selected);
    // A frame in which no button acted. After a press on a tile the palette
    // shuts and the buttons work again once let go; true when the drag
    // chose more than one tile: their columns and rows, in tiles, as laid
    // out in the tileset picture (right and bottom exclusive).
    bool release(Rect& tiles);
    bool ignoresButtons() const { return mButtonsIgnored; }
    // The tile laid out at this column and row of the picture, or -1.
    int32_t tileAt(int32_t column, int32_t row) const;

    // Overlay: grid lines between the tiles, each tile on a dark backdrop,
    // the selected one framed, the one under the cursor outlined; all of it
    // inside the view.
    void draw(Image& back, int32_t selected, int32_t hovered) const;

private:
    int32_t tileCount() const { return int32_t(mTileset.getMaxTileIndex()); }
    Rect dragTiles() const;

    const MapView& mView;
    const Tileset& mTileset;
    bool mOpen = false;
    bool mButtonsIgnored = false;
    bool mDragging = false;
    int32_t mFrom = 0;  // the tiles a drag went from and to
    int32_t mTo = 0;
    plat::Point mScroll{0, 0};
};
