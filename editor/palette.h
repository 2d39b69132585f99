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
    // While open, Escape shuts the palette instead of the window.
    void open();
    void close() { mOpen = false; }
    void toggle();
    void scrollBy(int32_t dx, int32_t dy);

    // Input: a press of the left button at pos. A click on a tile selects
    // it and shuts the palette; the buttons then do nothing until let go.
    // True when a tile was selected.
    bool click(plat::Point pos, int32_t& selected);
    bool ignoresButtons() const { return mButtonsIgnored; }
    // A frame in which no button acted: the buttons work again.
    void buttonsReleased() { mButtonsIgnored = false; }

    // Overlay: grid lines between the tiles, each tile on a dark backdrop,
    // the selected one framed, the one under the cursor outlined; all of it
    // inside the view.
    void draw(Image& back, int32_t selected, int32_t hovered) const;

private:
    int32_t tileCount() const { return int32_t(mTileset.getMaxTileIndex()); }

    const MapView& mView;
    const Tileset& mTileset;
    bool mOpen = false;
    bool mButtonsIgnored = false;
    plat::Point mScroll{0, 0};
};
