// The undo history on its own: what a step keeps, undo and redo order, the
// saved state and the memory bound.
#include "history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

// One step of changes given as (column, row, before, after) on the cells,
// which are changed the way the editor changes them.
void step(History& history, MapCells& cells, const std::vector<CellChange>& changes)
{
    history.beginStep();
    for (const CellChange& change : changes) {
        // The list has to chain where it visits a cell twice: {0, 0, 0, 4} can only be followed by
        // {0, 0, 4, 5}, because each before is checked against what the cell holds by then. A
        // mismatch leaves only this helper, ahead of endStep(), so the step stays open while the
        // calling test goes on.
        ASSERT_EQ(cells[cellIndex(change.column, change.row)], change.before);
        // The history is only told of a change and is not handed the cells here; writing them is
        // the caller's part. undo() and redo() do receive the array and write to it.
        cells[cellIndex(change.column, change.row)] = change.after;
        history.recordCell(change.column, change.row, change.before, change.after);
    }
    history.endStep();
}

MapCells zeroCells()
{
    MapCells cells;
    cells.fill(0);
    return cells;
}

}  // namespace

TEST(History, StepKeepsTheNetChangeOfEachCellAndDropsEmptySteps)
{
    History history;
    MapCells cells = zeroCells();
    // A stroke over (0, 0) twice and (1, 0), which it paints back.
    step(history, cells, {{0, 0, 0, 4}, {1, 0, 0, 4}, {0, 0, 4, 5}, {1, 0, 4, 0}});
    ASSERT_EQ(history.undoCount(), 1u);
    std::vector<CellChange> changed;
    ASSERT_TRUE(history.undo(cells, changed));
    ASSERT_EQ(changed.size(), 1u) << "(1, 0) ended as it began";
    EXPECT_EQ(changed[0].column, 0);
    // 0 to 4 and then 4 to 5 are merged into one change from 0 to 5. The change is reported in the
    // direction it was painted, even though undo has just applied it backwards.
    EXPECT_EQ(changed[0].before, 0);
    EXPECT_EQ(changed[0].after, 5);
    EXPECT_EQ(cells, zeroCells());

    // Steps that change nothing are not kept, and do not end the redo list.
    step(history, cells, {{2, 2, 0, 0}});
    step(history, cells, {});
    step(history, cells, {{3, 3, 0, 7}, {3, 3, 7, 0}});
    // The one real step was undone above, so it counts as redo; had an empty step been kept, this
    // would be 1 and the redo count 0.
    EXPECT_EQ(history.undoCount(), 0u);
    EXPECT_EQ(history.redoCount(), 1u);
    EXPECT_FALSE(history.isModified());
}

TEST(History, UndoAndRedoWalkMultiCellStepsBothWays)
{
    History history;
    MapCells cells = zeroCells();
    // A stroke, then a command that changes a block of cells at once (a
    // fill), the block overlapping the stroke.
    step(history, cells, {{0, 0, 0, 1}, {1, 0, 0, 1}});
    const MapCells afterStroke = cells;
    std::vector<CellChange> block;
    // Three columns by two rows give six changes. Their before values are read from the cells, so
    // (0, 0) and (1, 0) carry the stroke's 1 and the other four carry 0; undoing the block must
    // bring back that mixture.
    for (int32_t column = 0; column < 3; ++column)
        for (int32_t row = 0; row < 2; ++row)
            block.push_back({column, row, cells[cellIndex(column, row)], 9});
    step(history, cells, block);
    const MapCells afterBlock = cells;

    std::vector<CellChange> changed;
    ASSERT_TRUE(history.undo(cells, changed));
    EXPECT_EQ(cells, afterStroke);
    EXPECT_EQ(changed.size(), 6u);
    ASSERT_TRUE(history.undo(cells, changed));
    EXPECT_EQ(cells, zeroCells());
    EXPECT_FALSE(history.undo(cells, changed)) << "nothing older";
    // The list describes the latest call only: it held the stroke's cells after the previous undo,
    // and a call that finds nothing to undo leaves it empty.
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(cells, zeroCells());

    ASSERT_TRUE(history.redo(cells, changed));
    EXPECT_EQ(cells, afterStroke);
    ASSERT_TRUE(history.redo(cells, changed));
    EXPECT_EQ(cells, afterBlock);
    EXPECT_FALSE(history.redo(cells, changed));

    // A new step after an undo ends the redo list.
    ASSERT_TRUE(history.undo(cells, changed));
    step(history, cells, {{5, 5, 0, 2}});
    EXPECT_EQ(history.redoCount(), 0u);
    EXPECT_FALSE(history.redo(cells, changed));
    ASSERT_TRUE(history.undo(cells, changed));
    EXPECT_EQ(cells, afterStroke);
}

TEST(History, ChangeOutsideAStepIsAStepOfItsOwn)
{
    History history;
    MapCells cells = zeroCells();
    cells[cellIndex(4, 4)] = 3;
    history.recordCell(4, 4, 0, 3);
    EXPECT_FALSE(history.stepOpen());
    ASSERT_EQ(history.undoCount(), 1u);
    std::vector<CellChange> changed;
    ASSERT_TRUE(history.undo(cells, changed));
    EXPECT_EQ(cells, zeroCells());
}

TEST(History, UndoClosesAnOpenStepFirst)
{
    History history;
    MapCells cells = zeroCells();
    history.beginStep();
    cells[0] = 8;
    history.recordCell(0, 0, 0, 8);
    // Asked before any endStep(), so the answer has to take the open step into account.
    EXPECT_TRUE(history.isModified()) << "an open step that changed a cell counts";
    std::vector<CellChange> changed;
    ASSERT_TRUE(history.undo(cells, changed));
    EXPECT_FALSE(history.stepOpen());
    EXPECT_EQ(cells, zeroCells());
}

TEST(History, ModifiedComparesWithTheSavedState)
{
    History history;
    MapCells cells = zeroCells();
    std::vector<CellChange> changed;
    EXPECT_FALSE(history.isModified()) << "a fresh history is the saved state";
    step(history, cells, {{0, 0, 0, 1}});
    EXPECT_TRUE(history.isModified());
    history.markSaved();
    EXPECT_FALSE(history.isModified());
    step(history, cells, {{0, 0, 1, 2}});
    step(history, cells, {{0, 0, 2, 1}});
    // The cell went 1, 2, 1 since the save, so comparing contents would report no change. What
    // counts is the place in the history: the save was made after one step, and this is after
    // three.
    EXPECT_TRUE(history.isModified()) << "same cells, but two steps away from the save";
    history.undo(cells, changed);
    EXPECT_TRUE(history.isModified());
    history.undo(cells, changed);
    EXPECT_FALSE(history.isModified()) << "undone back to the saved state";
    history.undo(cells, changed);
    EXPECT_TRUE(history.isModified()) << "before the saved state";
    history.redo(cells, changed);
    EXPECT_FALSE(history.isModified());

    // The saved state's redo steps are gone after a new edit from before it.
    history.undo(cells, changed);
    // This drops the redo step that led to the saved state. One step is again on the undo side, as
    // when the save was made, so a bare step count would wrongly match.
    step(history, cells, {{0, 0, 0, 1}});
    EXPECT_TRUE(history.isModified()) << "equal cells by another road still differ from the save";

    history.clear();
    EXPECT_FALSE(history.isModified());
    EXPECT_EQ(history.undoCount(), 0u);
    EXPECT_EQ(history.redoCount(), 0u);
    history.markNeverSaved();
    EXPECT_TRUE(history.isModified());
    // clear() was not given the cells, so (0, 0) still holds the 1 painted above, which is the
    // before value needed here.
    step(history, cells, {{0, 0, 1, 2}});
    history.undo(cells, changed);
    EXPECT_TRUE(history.isModified()) << "no state of it was ever saved";
}

TEST(History, RevisionMovesWithEveryChange)
{
    History history;
    MapCells cells = zeroCells();
    std::vector<CellChange> changed;
    uint64_t last = history.revision();
    // Each call compares with the revision seen by the call before it and then remembers the new
    // one, so every check covers just the operations since the last check.
    const auto moved = [&] {
        const bool result = history.revision() != last;
        last = history.revision();
        return result;
    };
    history.beginStep();
    history.recordCell(0, 0, 0, 1);
    EXPECT_TRUE(moved()) << "within an open step";
    history.recordCell(0, 0, 1, 1);
    EXPECT_FALSE(moved()) << "a cell painted with its own number";
    history.endStep();
    EXPECT_FALSE(moved());
    history.undo(cells, changed);
    EXPECT_TRUE(moved());
    history.redo(cells, changed);
    EXPECT_TRUE(moved());
    history.markSaved();
    // Saving alters what isModified() answers but not the revision.
    EXPECT_FALSE(moved());
}

TEST(History, BoundDropsTheOldestStepsFirstAndKeepsTheNewest)
{
    // Room for a few one-cell steps.
    History probe;
    MapCells cells = zeroCells();
    step(probe, cells, {{0, 0, 0, 1}});
    // The cost of a step is measured rather than assumed, so the bound below stays at three steps
    // if the storage layout changes.
    const size_t oneStep = probe.bytesUsed();
    ASSERT_GT(oneStep, 0u);

    History history(oneStep * 3);
    cells = zeroCells();
    // Each step paints a cell of its own with i + 1, so the cells left after undoing show exactly
    // which steps were still held.
    for (int32_t i = 0; i < 10; ++i)
        step(history, cells, {{i, 0, 0, i + 1}});
    EXPECT_EQ(history.undoCount(), 3u);
    EXPECT_LE(history.bytesUsed(), history.byteLimit());
    std::vector<CellChange> changed;
    // Three undos succeed, for steps 9, 8 and 7; the fourth returns false and ends the loop.
    while (history.undo(cells, changed)) {
    }
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(cells[cellIndex(i, 0)], i + 1) << "step " << i << " was dropped, so it stays";
    for (int32_t i = 7; i < 10; ++i)
        EXPECT_EQ(cells[cellIndex(i, 0)], 0) << "step " << i << " was undone";
    // The saved state is the fresh history before step 0, but undo can go back no further than the
    // state after step 6.
    EXPECT_TRUE(history.isModified()) << "the saved state was dropped: nothing reaches it";

    // A step bigger than the whole bound is still kept, alone.
    std::vector<CellChange> big;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        big.push_back({column, 5, 0, 3});
    step(history, cells, big);
    // Everything was undone above, so the count of 1 is the big step itself.
    EXPECT_EQ(history.undoCount(), 1u);
    ASSERT_TRUE(history.undo(cells, changed));
    EXPECT_EQ(changed.size(), size_t(MAPCOLUMNS));
}

TEST(History, DefaultBoundHoldsADayOfWork)
{
    History history;
    EXPECT_EQ(history.byteLimit(), size_t(64) << 20);
    // Whole-map steps (the largest a step can be) until the bound drops one.
    size_t steps = 0;
    // Each round repaints the whole map from value - 1 to value, so no step is empty and
    // undoCount() keeps pace with steps. The first dropped step makes the two differ, which ends
    // the loop.
    for (int32_t value = 1; history.undoCount() == steps; ++value) {
        history.beginStep();
        for (int32_t column = 0; column < MAPCOLUMNS; ++column)
            for (int32_t row = 0; row < MAPROWS; ++row)
                history.recordCell(column, row, value - 1, value);
        history.endStep();
        ++steps;
        // Ends the test if the bound never drops a step; the loop would otherwise go on filling
        // memory.
        ASSERT_LT(steps, 10000u);
    }
    std::printf("[ figures  ] the default bound keeps %zu whole-map steps (%zu bytes each)\n", history.undoCount(),
                history.bytesUsed() / history.undoCount());
    EXPECT_GT(history.undoCount(), 500u);
    EXPECT_LE(history.bytesUsed(), history.byteLimit());
}
