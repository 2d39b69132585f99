// The painting tools: unbroken strokes, Shift-dragged rectangles, fill and
// the picker. A held button drives one drag at a time (a stroke or a
// rectangle); the drag's state is shared, as is the history step a held
// button opens. Cells are found through the view only.
#pragma once

#include "canvases.h"
#include "celltools.h"
#include "document.h"
#include "jovimage.h"
#include "mapview.h"
#include "platform/platform.h"
#include "tileset.h"

#include <cstdint>
#include <utility>
#include <vector>

class PaintTools {
public:
    enum class Drag { None, Stroke, Rectangle };

    PaintTools(MapDocument& document, const MapView& view, const Tileset& tileset, MapCanvases& canvases)
        : mDocument(document), mView(view), mTileset(tileset), mCanvases(canvases)
    {
    }

    Drag drag() const { return mDrag; }

    // Input, on each frame a button fires: a held button is one history
    // step, from its press to its release.
    void beginStepFor(int button);
    // Then the stroke or rectangle goes on to the cell under pos; Shift at
    // a press starts a rectangle. number < 0 paints nothing (a rectangle is
    // still shown). A drag pressed inside the view stays there: past an
    // edge it goes on along the edge.
    void dragTo(plat::Point pos, int32_t number, bool shift);
    // A drag pressed in the view whose cursor has moved since: the view
    // scrolls when the cursor nears an edge.
    bool scrollsAtEdges(plat::Point pos) const;
    // Drops a rectangle being dragged, painting nothing; the buttons then
    // do nothing until let go. False when no rectangle was dragged.
    bool cancelRectangle();
    // The held buttons do nothing more until let go.
    void ignoreUntilReleased() { mIgnored = true; }
    // Cells with their new numbers as one history step, each drawn afresh;
    // cells off the map are left out. False when nothing changed.
    bool applyStep(const std::vector<std::pair<Cell, int32_t>>& cells);
    // At the start of a frame: the step of a button let go ends.
    void endStepIfReleased();
    // The next step begins with the next press (after an undo, a load).
    void forgetButton() { mStepButton = 0; }
    // A frame in which no button acted: a stroke ends, the buttons work again.
    void buttonsReleased();
    // Paints a rectangle dragged to its end; false when none was dragged.
    bool finishRectangle();

    // The cell under pos gets number, painted over what it showed; nothing
    // left of, above or beyond the grid.
    void placeAt(plat::Point pos, int32_t number);
    // The number of the cell under pos when it names a tile.
    bool pick(plat::Point pos, int32_t& number) const;
    // Fills the region under pos with number; false when nothing changed.
    bool fill(plat::Point pos, int32_t number);

    // Overlay: the rectangle being dragged, outlined.
    void draw(Image& back) const;

private:
    void paintCell(Cell cell, int32_t number);
    void strokeTo(plat::Point pos, int32_t number);
    void dragRectangle(plat::Point pos, int32_t number);
    bool namesTile(int32_t number) const { return number >= 0 && uint32_t(number) < mTileset.getMaxTileIndex(); }

    MapDocument& mDocument;
    const MapView& mView;
    const Tileset& mTileset;
    MapCanvases& mCanvases;

    Drag mDrag = Drag::None;
    // A stroke: the cell painted on the previous frame. A rectangle: the
    // press cell and the current one.
    Cell mFrom{0, 0};
    Cell mTo{0, 0};
    int32_t mNumber = 0;
    plat::Point mPressPos{0, 0};  // where the drag began
    bool mPressInView = false;
    bool mIgnored = false;  // the held buttons do nothing until let go
    int mStepButton = 0;    // the virtual key whose step is open, 0 for none
};
