/*
 * Keeps cell edits as steps on an undo and a redo list. recordCell gathers changes in mOpenStep
 * without touching the map, endStep moves the real ones onto mUndo, and undo and redo pass a step
 * between the lists while writing its numbers into the caller's cells. Each step carries the id of
 * the state it leads to, and comparing ids tells whether the map is modified. mBytes covers the
 * steps of both lists, so it must follow whenever a step is added or discarded.
 */
#include "history.h"

#include "jovassert.h"

#include <cstddef>
#include <utility>

namespace {

// State ids start at 1.
constexpr uint64_t kNoState = 0;

}  // namespace

History::History(size_t byteLimit) : mByteLimit(byteLimit), mOpenSlot(size_t(kCellCount), -1)
{
    clear();
}

size_t History::bytesOf(const Step& step)
{
    // Capacity, not size, is the memory held. Moving a step between the lists keeps its capacity,
    // so undo and redo leave mBytes alone.
    return sizeof(Step) + step.changes.capacity() * sizeof(CellChange);
}

uint64_t History::currentState() const
{
    // With nothing left to undo, the cells are in the state before the oldest kept step.
    return undoCount() == 0 ? mBaseState : mUndo.back().id;
}

void History::beginStep()
{
    mOpen = true;
}

void History::recordCell(int32_t column, int32_t row, int32_t before, int32_t after)
{
    JOV_ASSERT(column >= 0 && column < MAPCOLUMNS && row >= 0 && row < MAPROWS);
    const bool single = !mOpen;
    if (single)
        beginStep();
    // Finds a cell already in the step without a search. A cell painted 1 to 2 and then 2 to 1 has
    // one entry with before 1 and after 1, which endStep leaves out.
    int32_t& slot = mOpenSlot[cellIndex(column, row)];
    if (slot < 0) {
        slot = int32_t(mOpenStep.changes.size());
        mOpenStep.changes.push_back(CellChange{column, row, before, after});
    } else {
        mOpenStep.changes[size_t(slot)].after = after;
    }
    if (before != after)
        ++mRevision;
    if (single)
        endStep();
}

void History::endStep()
{
    if (!mOpen)
        return;
    mOpen = false;
    std::vector<CellChange> kept;
    for (const CellChange& change : mOpenStep.changes) {
        // Only the slots this step used are reset, so all are -1 again without a pass over the
        // whole map.
        mOpenSlot[cellIndex(change.column, change.row)] = -1;
        if (change.before != change.after)
            kept.push_back(change);
    }
    mOpenStep.changes.clear();
    if (kept.empty())
        return;
    // Must come before bytesOf counts the step, which goes by capacity.
    kept.shrink_to_fit();
    for (const Step& step : mRedo)
        mBytes -= bytesOf(step);
    mRedo.clear();
    // Ids are not reused. If state 3 was saved, then undone and replaced by a new edit, the new
    // step gets a higher id and the map stays modified, as the saved state can no longer be
    // reached.
    mUndo.push_back(Step{mNextId++, std::move(kept)});
    mBytes += bytesOf(mUndo.back());
    dropOldestBeyondLimit();
}

// The newest step is always kept, whatever it takes.
void History::dropOldestBeyondLimit()
{
    while (mBytes > mByteLimit && undoCount() > 1) {
        Step& oldest = mUndo[mUndoFirst++];
        mBytes -= bytesOf(oldest);
        // Undo can now go back no further than the state this step led to.
        mBaseState = oldest.id;
        std::vector<CellChange>().swap(oldest.changes);
    }
    // The emptied places are given back once they are half of the list.
    if (mUndoFirst > 0 && mUndoFirst * 2 >= mUndo.size()) {
        mUndo.erase(mUndo.begin(), mUndo.begin() + std::ptrdiff_t(mUndoFirst));
        mUndoFirst = 0;
    }
}

bool History::undo(MapCells& cells, std::vector<CellChange>& changed)
{
    endStep();
    changed.clear();
    if (undoCount() == 0)
        return false;
    Step step = std::move(mUndo.back());
    mUndo.pop_back();
    // A step holds a cell at most once, so the order of writing does not matter.
    for (const CellChange& change : step.changes)
        cells[cellIndex(change.column, change.row)] = change.before;
    changed = step.changes;
    mRedo.push_back(std::move(step));
    ++mRevision;
    return true;
}

bool History::redo(MapCells& cells, std::vector<CellChange>& changed)
{
    endStep();
    changed.clear();
    if (mRedo.empty())
        return false;
    Step step = std::move(mRedo.back());
    mRedo.pop_back();
    for (const CellChange& change : step.changes)
        cells[cellIndex(change.column, change.row)] = change.after;
    changed = step.changes;
    mUndo.push_back(std::move(step));
    ++mRevision;
    return true;
}

void History::clear()
{
    for (const CellChange& change : mOpenStep.changes)
        mOpenSlot[cellIndex(change.column, change.row)] = -1;
    mOpenStep.changes.clear();
    mOpen = false;
    mUndo.clear();
    mUndoFirst = 0;
    mRedo.clear();
    mBytes = 0;
    // A fresh id, so no earlier state can be taken for the new one.
    mBaseState = mNextId++;
    mSavedState = mBaseState;
    ++mRevision;
}

void History::markSaved()
{
    endStep();
    mSavedState = currentState();
}

void History::markNeverSaved()
{
    mSavedState = kNoState;
}

bool History::isModified() const
{
    if (currentState() != mSavedState)
        return true;
    for (const CellChange& change : mOpenStep.changes)
        if (change.before != change.after)
            return true;
    return false;
}

size_t History::heapBlocks() const
{
    size_t blocks = 0;
    for (const std::vector<Step>* steps : {&mUndo, &mRedo}) {
        blocks += steps->capacity() > 0;
        // Dropped steps still waiting at the front of mUndo have given up their memory and add
        // nothing.
        for (const Step& step : *steps)
            blocks += step.changes.capacity() > 0;
    }
    blocks += mOpenStep.changes.capacity() > 0;
    blocks += mOpenSlot.capacity() > 0;
    return blocks;
}
