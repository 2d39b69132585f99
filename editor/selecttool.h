// The selection: a rectangle of cells picked with Ctrl and the left button
// (or all of them), drawn as a dashed outline in two colours. Cells are
// found through the view only.
#pragma once

#include "celltools.h"
#include "jovimage.h"
#include "mapview.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>

class SelectTool {
public:
    explicit SelectTool(const MapView& view) : mView(view) {}

    bool hasSelection() const { return mSelected; }
    bool isDragging() const { return mDragging; }
    // The selected cells' corners, top-left and bottom-right, inside the map.
    Cell first() const { return mFirst; }
    Cell last() const { return mLast; }
    int32_t columns() const { return mLast.column - mFirst.column + 1; }
    int32_t rows() const { return mLast.row - mFirst.row + 1; }
    bool contains(Cell cell) const;

    // Input, on each frame the button is held with Ctrl: the rectangle from
    // the press cell to the cell under pos, cut to the map. A press left of
    // or above the view selects nothing; a drag pressed in the view stays
    // in it, as a stroke does.
    void dragTo(plat::Point pos);
    // The button is up: the rectangle is the selection.
    void release() { mDragging = false; }
    void selectAll();
    void select(Cell first, Cell last);
    void clear();

    // "12 × 5": the selection's columns and rows.
    std::string sizeText() const;

    // Overlay: dashes along the selection's edge, light and dark by turns.
    void draw(Image& back) const;

private:
    const MapView& mView;
    bool mSelected = false;
    bool mDragging = false;
    bool mPressInView = false;
    Cell mPress{0, 0};
    Cell mFirst{0, 0};
    Cell mLast{0, 0};
};
