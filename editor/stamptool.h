// A block of cells floating over the view with the mouse: a paste, a stamp
// chosen in the palette, or a selection being moved. It is drawn
// translucent, the cell it was grabbed by under the cursor, cut to the map;
// the editor places it where it floats.
#pragma once

#include "cellblock.h"
#include "celltools.h"
#include "jovimage.h"
#include "mapview.h"
#include "platform/platform.h"
#include "tileset.h"

#include <cstdint>
#include <utility>
#include <vector>

class StampTool {
public:
    StampTool(const MapView& view, const Tileset& tileset) : mView(view), mTileset(tileset) {}

    bool isFloating() const { return mFloating; }
    const CellBlock& block() const { return mBlock; }
    // Floats the block, its cell grab under the cursor.
    void lift(const CellBlock& block, Cell grab = Cell{0, 0});
    void drop() { mFloating = false; }

    // The map cell the block's top-left cell lies on with the cursor at
    // pos (it may lie off the map); false left of or above the view.
    bool topLeftAt(plat::Point pos, Cell& topLeft) const;
    // The block's cells with their numbers, its top-left at topLeft; those
    // off the map are left out.
    std::vector<std::pair<Cell, int32_t>> cellsAt(Cell topLeft) const;

    // Overlay: the block's tiles, translucent, with the cursor at pos.
    void draw(Image& back, plat::Point pos) const;

private:
    const MapView& mView;
    const Tileset& mTileset;
    bool mFloating = false;
    CellBlock mBlock;
    Cell mGrab{0, 0};
};
