// The map drawn for every zoom: the full-size canvas, and copies a half and
// a quarter its size, each pixel the exact average of the 2 x 2 or 4 x 4
// canvas pixels it covers (rounded once). A change redraws its cells on
// the canvas and shrinks just those cells into the copies; nothing is drawn
// again when the zoom changes.
#pragma once

#include "celltools.h"
#include "jovimage.h"
#include "mapcanvas.h"
#include "mapfile.h"
#include "platform/platform.h"

#include <cstdint>

class MapCanvases {
public:
    // False when an image cannot be made.
    bool create();
    void release();

    const Image& full() const { return mFull; }
    // The canvas a zoom out of 2^shift (0, -1, -2) is drawn from.
    const Image& shrunk(int32_t shift) const;

    void rebuild(const MapCells& cells, const TileImages& tiles);
    void drawCell(const MapCells& cells, const TileImages& tiles, Cell cell);

    // The part source (zoomed canvas pixels) of the map at 2^shift screen
    // pixels a canvas pixel, onto back with its top-left at at: copied from
    // a canvas out of the view, each pixel doubled in.
    void drawZoomed(Image& back, int32_t shift, const Rect& source, plat::Point at) const;

private:
    Image mFull;
    Image mHalf;
    Image mQuarter;
};
