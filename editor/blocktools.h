// Editing in blocks: the selection with its copy, cut and delete, a block
// floating as a stamp (a paste, a block of the palette) placed by clicks,
// and moving the selection. Every edit is one step through the paint tools.
#pragma once

#include "cellblock.h"
#include "document.h"
#include "jovimage.h"
#include "mapview.h"
#include "painttools.h"
#include "platform/platform.h"
#include "selecttool.h"
#include "stamptool.h"
#include "tileset.h"

#include <cstdint>
#include <string>

class BlockTools {
public:
    BlockTools(MapDocument& document, const MapView& view, const Tileset& tileset, PaintTools& tools)
        : mDocument(document), mView(view), mTileset(tileset), mTools(tools), mSelect(view), mStamp(view, tileset)
    {
    }

    const SelectTool& selection() const { return mSelect; }
    const StampTool& stamp() const { return mStamp; }
    bool isMoving() const { return mMoving; }
    // While there is a selection or a floating stamp, Escape is theirs.
    bool takesEscape() const { return mSelect.hasSelection() || mStamp.isFloating(); }

    // Input, on each frame a button is held at pos, in two steps around the
    // paint tools' rectangle. First a floating stamp or a move takes every
    // button: a left press places the stamp once (one step), the right
    // button or Escape drops it; Escape puts moving cells back.
    bool pressFloating(int button, plat::Point pos, bool escape);
    // Then the left button: with Ctrl it selects; pressed inside the
    // selection it lifts the cells to move them; pressed outside it clears
    // the selection and does nothing else until let go. True when taken.
    bool pressSelection(plat::Point pos, bool ctrl);
    // A frame in which no button acted: a selection's drag ends, moving
    // cells are placed where they float (one step). True when the screen
    // changed.
    bool released(plat::Point pos);

    // Escape with no button held: drops a floating stamp, else clears the
    // selection. False when there was neither.
    bool escape();
    void selectAll() { mSelect.selectAll(); }
    // The selected cells kept for a paste and put on the system clipboard
    // as CSV text (without a clipboard the own copy still pastes).
    bool copy();
    // Copies, then sets the selected cells to tile 0 (one step).
    bool cut();
    bool deleteSelection();
    // The system clipboard's block when it holds text, else the last copy,
    // floating as a stamp; false with a reason a person reads otherwise.
    bool paste(std::string& refusal);
    void floatBlock(const CellBlock& block) { mStamp.lift(block); }

    // Overlays: where moving cells were (the ground), the stamp under the
    // cursor at pos, the selection's outline.
    void draw(Image& back, plat::Point pos) const;

private:
    CellBlock selectedBlock() const;
    bool fillSelection(int32_t number);
    void finishMove(plat::Point pos);

    MapDocument& mDocument;
    const MapView& mView;
    const Tileset& mTileset;
    PaintTools& mTools;
    SelectTool mSelect;
    StampTool mStamp;
    bool mMoving = false;       // the stamp is the selection, lifted
    bool mStampPlaced = false;  // this press placed the stamp already
    CellBlock mCopied;          // the last copy
};
