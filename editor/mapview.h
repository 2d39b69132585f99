// Where everything is on the screen, and the one place that turns screen
// pixels into map cells and back.
//
// The client area is 1024 x 768:
//
//   map view    (50, 50), VIEWWIDTH x VIEWHEIGHT = 594 x 668, ending at
//               x 644, y 718 (exclusive): the canvas (the whole map drawn at
//               full size, MAPCOLUMNS x MAPROWS tiles) at the zoom, 2^zoomShift
//               screen pixels a canvas pixel (1/4, 1/2, 1 or 2), seen from
//               (scrollX, scrollY) in screen pixels of the zoomed canvas. The
//               scroll runs from 0 to one short of the last position, so the
//               zoomed canvas's right pixel column and bottom pixel row are
//               never shown; a zoomed canvas narrower or lower than the view
//               is centred in it (the scroll is then negative and fixed).
//   preview     (700, 50), 100 x 100: the selected tile enlarged.
//   label box   (700, 170)-(800, 250): the caption "Tile Number " with the
//               number, and the status line below it.
//   palette     over the map view while open: the tiles in the tileset
//               picture's order, each in a cell of kPalettePitch pixels with
//               a kPaletteGap border, seen from the palette's own scroll.
#pragma once

#include "celltools.h"
#include "jovimage.h"
#include "mapfile.h"
#include "platform/platform.h"

#include <cstdint>

// The part of the canvas the map view shows, in pixels.
constexpr int32_t VIEWWIDTH = 594;
constexpr int32_t VIEWHEIGHT = 668;

class MapView {
public:
    static constexpr int32_t kViewX = 50;
    static constexpr int32_t kViewY = 50;
    static constexpr int32_t kPanelX = 700;
    static constexpr int32_t kPanelY = 50;
    static constexpr int32_t kCanvasWidth = MAPCOLUMNS * TILEWIDTH;
    static constexpr int32_t kCanvasHeight = MAPROWS * TILEHEIGHT;
    static constexpr int32_t kPaletteGap = 2;
    static constexpr int32_t kPalettePitch = TILEWIDTH + kPaletteGap;

    static constexpr int32_t kMinZoomShift = -2;
    static constexpr int32_t kMaxZoomShift = 1;

    int32_t scrollX() const { return mScrollX; }
    int32_t scrollY() const { return mScrollY; }
    int32_t zoomShift() const { return mZoomShift; }
    // Moves the view within its limits: never below 0, and one short of
    // the zoomed canvas's edge when a step would pass it.
    void scrollBy(int32_t dx, int32_t dy);
    // Another zoom (kept within the levels), the canvas point under pos (a
    // point of the view) staying where it is on screen as far as the
    // limits allow.
    void zoomAt(int32_t shift, plat::Point pos);
    plat::Point centre() const;
    // The whole map (zoom 1/4, where it fits the view) and back to the zoom
    // and scroll it was left at.
    void toggleWholeMap();
    bool showsWholeMap() const { return mWholeMap; }
    // The zoomed canvas.
    int32_t zoomedWidth() const { return zoomed(kCanvasWidth); }
    int32_t zoomedHeight() const { return zoomed(kCanvasHeight); }

    // The view on the screen, and the part of the zoomed canvas in sight
    // there: false when none is, else source in zoomed canvas pixels and
    // where its top-left lies on screen.
    Rect screenRect() const;
    bool shownPart(Rect& source, plat::Point& at) const;
    bool contains(plat::Point pos) const;
    // The nearest point of the view.
    plat::Point clampToView(plat::Point pos) const;
    // The scroll a drag near (or past) an edge asks for on one frame:
    // kEdgeStep towards each edge pos lies within kEdgeZone of.
    static constexpr int32_t kEdgeZone = 24;
    static constexpr int32_t kEdgeStep = 16;
    plat::Point edgeScroll(plat::Point pos) const;

    // The cell under a client position; false left of or above the view,
    // where nothing paints. Right of or below it the cell may lie off the
    // grid (inGrid tells).
    bool cellAt(plat::Point pos, Cell& cell) const;
    // The map cell shown under a client position inside the view; false
    // anywhere else (beside the view, or the backdrop round a small map).
    bool mapCellAt(plat::Point pos, Cell& cell) const;
    // Where a cell lies on the canvas, and on the screen.
    static Rect cellOnCanvas(Cell cell);
    Rect cellOnScreen(Cell cell) const;

    Rect previewRect() const;
    Rect labelRect() const;

    // The palette of a tileset with this many tiles across, and in all.
    static int32_t paletteWidth(int32_t columns);
    static int32_t paletteHeight(int32_t columns, int32_t tileCount);
    // The palette's scroll kept within its limits: from 0 to as far as
    // shows its far edge at the view's edge.
    static int32_t clampPaletteScroll(int64_t scroll, int32_t paletteSide, int32_t viewSide);
    // The tile drawn under a client position, seen from the palette scroll;
    // -1 outside the view, on a border or beside the picture.
    int32_t paletteTileAt(plat::Point pos, plat::Point scroll, int32_t columns, int32_t tileCount) const;
    // Where a tile of the palette lies on the screen, and the whole palette.
    Rect paletteTileRect(int32_t number, plat::Point scroll, int32_t columns) const;
    Rect paletteRect(plat::Point scroll, int32_t columns, int32_t tileCount) const;

private:
    int32_t zoomed(int32_t canvasPixels) const;
    // A scroll within the limits of the zoomed canvas's side.
    static int32_t limited(int64_t scroll, int32_t zoomedSide, int32_t viewSide);

    int32_t mScrollX = 0;
    int32_t mScrollY = 0;
    int32_t mZoomShift = 0;
    bool mWholeMap = false;
    int32_t mSavedShift = 0;  // what the whole-map view goes back to
    int32_t mSavedScrollX = 0;
    int32_t mSavedScrollY = 0;
};
