// Undo and redo of cell edits. A step is everything one gesture changed: a
// stroke (beginStep when the button goes down, recordCell for each cell
// painted, endStep when it comes up) or one command such as a fill.
//
//     mHistory.beginStep();
//     mHistory.recordCell(column, row, oldNumber, newNumber);  // any number of times
//     mHistory.endStep();
//
// The history also knows which state was last saved, so it answers whether
// the map is modified.
#pragma once

#include "mapfile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct CellChange {
    int32_t column;
    int32_t row;
    int32_t before;
    int32_t after;
};

class History {
public:
    // Memory the steps may take; the oldest steps go first beyond it.
    static constexpr size_t kDefaultByteLimit = size_t(64) << 20;

    explicit History(size_t byteLimit = kDefaultByteLimit);

    // Opens a step; one already open stays open (the calls do not nest).
    void beginStep();
    // A cell changed from before to after. A cell recorded twice in one step
    // keeps its first before and its last after. Outside an open step the
    // change is a step of its own.
    void recordCell(int32_t column, int32_t row, int32_t before, int32_t after);
    // Closes the step. Cells that ended as they began are left out, and a
    // step that changed nothing is not kept. A kept step ends the redo list.
    void endStep();
    bool stepOpen() const { return mOpen; }

    // Take back the last step, or do again the last one taken back: the
    // cells get the step's numbers and changed lists the cells to redraw.
    // False (nothing changed) when there is no such step. An open step is
    // closed first.
    bool undo(MapCells& cells, std::vector<CellChange>& changed);
    bool redo(MapCells& cells, std::vector<CellChange>& changed);
    size_t undoCount() const { return mUndo.size() - mUndoFirst; }
    size_t redoCount() const { return mRedo.size(); }

    // A new history (a map was loaded): nothing to undo, the cells as they
    // are count as saved.
    void clear();
    // The cells as they are now are the saved ones.
    void markSaved();
    // No state of the history is saved (a map restored from elsewhere).
    void markNeverSaved();
    // The cells differ from the saved state (an open step counts when it
    // changed a cell).
    bool isModified() const;

    // Changes with every cell change, undo and redo; equal revisions mean
    // equal cells.
    uint64_t revision() const { return mRevision; }
    size_t bytesUsed() const { return mBytes; }
    size_t byteLimit() const { return mByteLimit; }
    // Heap blocks the history holds now, so that a test of the program's
    // memory can tell the history's bounded growth from a leak.
    size_t heapBlocks() const;

private:
    struct Step {
        uint64_t id;  // names the state after the step
        std::vector<CellChange> changes;
    };
    static size_t bytesOf(const Step& step);
    uint64_t currentState() const;
    void dropOldestBeyondLimit();

    size_t mByteLimit;
    // Oldest first; the steps before mUndoFirst were dropped (and emptied).
    std::vector<Step> mUndo;
    size_t mUndoFirst = 0;
    std::vector<Step> mRedo;
    Step mOpenStep;
    bool mOpen = false;
    std::vector<int32_t> mOpenSlot;  // per cell: its place in mOpenStep, or -1
    uint64_t mNextId = 1;
    uint64_t mBaseState = 0;   // the state before the oldest kept step
    uint64_t mSavedState = 0;  // kNoState when none is saved
    uint64_t mRevision = 0;
    size_t mBytes = 0;
};
