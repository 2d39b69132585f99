// Working in blocks: the selection, Delete and replace-all, each edit one
// undo step, checked against a model of the cells kept by the test.
#include "mapeditor.h"

#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

namespace {

using namespace keys;
using edtest::cellX;
using edtest::cellY;
using edtest::frameAt;
using edtest::frameWith;
using edtest::kAfterAnyDelay;
using edtest::turnWheel;

// Ctrl and the left button from one cell to another, then let go.
void selectCells(MapEditor& editor, Cell from, Cell to)
{
    headless::setKeyDown(kCtrl, true);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor, cellX(from.column), cellY(from.row), {});
    frameAt(editor, cellX(to.column), cellY(to.row), {});
    headless::releaseAllKeys();
    frameAt(editor, cellX(to.column), cellY(to.row), {});
}

class Blocks : public edtest::EditorTest {
protected:
    // A map from a function of (column, row), loaded as a file; the model
    // starts from the same cells.
    void loadCells(const std::function<int32_t(int32_t, int32_t)>& cells)
    {
        EditorTest::loadCells(cells);
        for (int32_t column = 0; column < MAPCOLUMNS; ++column)
            for (int32_t row = 0; row < MAPROWS; ++row)
                mModel[cellIndex(column, row)] = cells(column, row);
    }
    void undo() { frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay); }
    void redo() { frameWith(editor(), {kCtrl, kKeyY}, kAfterAnyDelay); }

    MapCells mModel{};
};

TEST_F(Blocks, SelectionInEveryDirectionCutToTheView)
{
    struct Case {
        const char* name;
        Cell from, to;
        Cell first, last;
    } cases[] = {
        {"down right", {2, 3}, {5, 4}, {2, 3}, {5, 4}},
        {"up left", {5, 4}, {2, 3}, {2, 3}, {5, 4}},
        {"down left", {5, 3}, {2, 4}, {2, 3}, {5, 4}},
        {"up right", {2, 4}, {5, 3}, {2, 3}, {5, 4}},
        {"one cell", {7, 7}, {7, 7}, {7, 7}, {7, 7}},
        // Dragged past the view's right edge: the drag stays in the view.
        {"past the view", {15, 1}, {25, 2}, {15, 1}, {18, 2}},
    };
    for (const Case& c : cases) {
        selectCells(editor(), c.from, c.to);
        const SelectTool& selection = editor().getSelection();
        ASSERT_TRUE(selection.hasSelection()) << c.name;
        EXPECT_EQ(selection.first(), c.first) << c.name;
        EXPECT_EQ(selection.last(), c.last) << c.name;
        EXPECT_TRUE(
            std::all_of(editor().getCells().begin(), editor().getCells().end(), [](int32_t n) { return n == 0; }))
            << c.name << ": selecting paints nothing";
        frameAt(editor(), cellX(1), cellY(1), {kEscape}, kAfterAnyDelay);
        EXPECT_FALSE(editor().getSelection().hasSelection()) << c.name << ": Escape clears it";
    }
    frameWith(editor(), {kCtrl, kKeyA}, kAfterAnyDelay);
    EXPECT_EQ(editor().getSelection().first(), (Cell{0, 0}));
    EXPECT_EQ(editor().getSelection().last(), (Cell{63, 80}));
}

// While dragged, the label area gives the selection's size; a plain click
// outside the selection clears it and paints nothing; Escape is the
// selection's, not the window's, while there is one.
TEST_F(Blocks, SizeShownAndAClickOutsideClears)
{
    headless::setKeyDown(kCtrl, true);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(2), cellY(3), {});
    frameAt(editor(), cellX(13), cellY(7), {});
    editor().draw();
    EXPECT_EQ(edtest::glyphsOnLine(layout::kCursorLineTop), "##.#.#.......") << "\"12 \u00d7 5\"";
    headless::releaseAllKeys();
    frameAt(editor(), cellX(13), cellY(7), {});
    EXPECT_FALSE(gWindow->closesOnEscape());

    frameAt(editor(), cellX(20 - 2), cellY(15), {kLeftButton});
    frameAt(editor(), cellX(20 - 2), cellY(15), {kLeftButton});
    frameAt(editor(), cellX(20 - 2), cellY(15), {});
    EXPECT_FALSE(editor().getSelection().hasSelection());
    EXPECT_EQ(editor().getCells()[cellIndex(18, 15)], 0) << "the click that clears paints nothing";
    EXPECT_TRUE(gWindow->closesOnEscape());
    frameAt(editor(), cellX(18), cellY(15), {kLeftButton});
    EXPECT_EQ(editor().getCells()[cellIndex(18, 15)], 4) << "the next one paints";
}

TEST_F(Blocks, DeleteSetsTheSelectionToTileZeroInOneStep)
{
    loadCells([](int32_t c, int32_t r) { return (c + r) % 5 + 1; });
    selectCells(editor(), {3, 2}, {6, 9});
    frameWith(editor(), {plat::kVkDelete}, kAfterAnyDelay);
    for (int32_t column = 3; column <= 6; ++column)
        for (int32_t row = 2; row <= 9; ++row)
            mModel[cellIndex(column, row)] = 0;
    EXPECT_EQ(editor().getCells(), mModel);
    EXPECT_EQ(editor().getHistory().undoCount(), 1u);
    const MapCells deleted = mModel;
    undo();
    EXPECT_EQ(editor().getHistory().undoCount(), 0u);
    for (int32_t column = 3; column <= 6; ++column)
        for (int32_t row = 2; row <= 9; ++row)
            mModel[cellIndex(column, row)] = (column + row) % 5 + 1;
    EXPECT_EQ(editor().getCells(), mModel) << "one undo takes it all back";
    redo();
    EXPECT_EQ(editor().getCells(), deleted);
}

// Shift+F: every cell of the map holding the number under the cursor, in
// separate regions too, gets the selected tile; one step; the label area
// says how many.
TEST_F(Blocks, ReplaceAllReachesSeparateRegions)
{
    const auto start = [](int32_t c, int32_t r) {
        if ((c < 3 && r < 3) || (c > 40 && r > 70) || (c == 30 && r == 30))
            return 7;
        return c % 2 == 0 ? 2 : 3;
    };
    loadCells(start);
    headless::setKeyDown(kShift, true);
    frameAt(editor(), cellX(1), cellY(1), {kKeyF}, kAfterAnyDelay);
    headless::releaseAllKeys();
    int replaced = 0;
    for (int32_t& n : mModel)
        if (n == 7) {
            n = 4;
            ++replaced;
        }
    EXPECT_EQ(replaced, 9 + 23 * 10 + 1);
    EXPECT_EQ(editor().getCells(), mModel);
    editor().draw();
    EXPECT_EQ(edtest::glyphsOnLine(layout::kCursorLineTop), "###.#####.###")
        << "\"240 cells replaced\", cut to the box";
    EXPECT_EQ(editor().getHistory().undoCount(), 1u);
    undo();
    MapCells original{};
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            original[cellIndex(column, row)] = start(column, row);
    EXPECT_EQ(editor().getCells(), original);
    redo();
    EXPECT_EQ(editor().getCells(), mModel);
}

// A block of the model's cells, row by row, for comparisons.
std::vector<int32_t> modelBlock(const MapCells& cells, Cell first, int32_t columns, int32_t rows)
{
    std::vector<int32_t> numbers;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            const Cell cell{first.column + c, first.row + r};
            numbers.push_back(inGrid(cell) ? cells[cellIndex(cell.column, cell.row)] : -999);
        }
    return numbers;
}

// A click of the left button at a cell, let go after.
void clickCell(MapEditor& editor, Cell cell)
{
    frameAt(editor, cellX(cell.column), cellY(cell.row), {kLeftButton});
    frameAt(editor, cellX(cell.column), cellY(cell.row), {});
}

int32_t pattern(int32_t c, int32_t r)
{
    return (c * 3 + r * 5) % 16;
}

// Copy, then paste at several targets, the last two over the map's edge:
// each paste equals the copied block where it lands on the map, one step,
// and the system clipboard holds the block as CSV.
TEST_F(Blocks, CopyAndPasteRoundTripAnywhere)
{
    loadCells(pattern);
    selectCells(editor(), {2, 3}, {4, 4});
    frameWith(editor(), {kCtrl, kKeyC}, kAfterAnyDelay);
    EXPECT_EQ(headless::clipboard(), "5,8,11\n10,13,0\n");
    const std::vector<int32_t> copied = modelBlock(mModel, {2, 3}, 3, 2);
    frameWith(editor(), {kCtrl, kKeyV}, kAfterAnyDelay);
    ASSERT_TRUE(editor().getStamp().isFloating());
    const Cell targets[] = {{10, 5}, {3, 4}, {17, 19}};
    for (const Cell& target : targets) {
        const size_t steps = editor().getHistory().undoCount();
        clickCell(editor(), target);
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t c = 0; c < 3; ++c)
                if (inGrid(Cell{target.column + c, target.row + r}))
                    mModel[cellIndex(target.column + c, target.row + r)] = copied[size_t(r * 3 + c)];
        EXPECT_EQ(editor().getCells(), mModel) << target.column << ", " << target.row;
        EXPECT_EQ(editor().getHistory().undoCount(), steps + 1) << "one step";
        EXPECT_TRUE(editor().getStamp().isFloating()) << "kept for the next";
    }
    // At the map's last cells (scrolled to the limits) the block is cut.
    for (int step = 0; step < 260; ++step)
        frameAt(editor(), layout::kPreviewLeft, 60, {step % 2 ? kDown : kRight}, kAfterAnyDelay);
    ASSERT_EQ(editor().getScrollX(), layout::kMaxScrollX);
    ASSERT_EQ(editor().getScrollY(), layout::kMaxScrollY);
    const int32_t x = layout::kViewRight - 20;   // column 63
    const int32_t y = layout::kViewBottom - 20;  // row 80
    frameAt(editor(), x, y, {kLeftButton});
    frameAt(editor(), x, y, {});
    mModel[cellIndex(63, 80)] = copied[0];
    EXPECT_EQ(editor().getCells(), mModel) << "only the block's first cell is on the map";
    frameAt(editor(), x, y, {kRightButton});
    frameAt(editor(), x, y, {});
    EXPECT_FALSE(editor().getStamp().isFloating()) << "the right button drops it";
    EXPECT_EQ(editor().getCells(), mModel) << "and paints nothing";
}

// While a stamp floats nothing else paints: a held, moving left button
// places it once, not along a stroke; Escape drops it.
TEST_F(Blocks, NothingElsePaintsWhileAStampFloats)
{
    headless::placeClipboard("7,7\n7,7\n");
    frameWith(editor(), {kCtrl, kKeyV}, kAfterAnyDelay);
    ASSERT_TRUE(editor().getStamp().isFloating());
    headless::setKeyDown(kLeftButton, true);
    for (int32_t column = 1; column < 12; ++column)
        frameAt(editor(), cellX(column), cellY(1), {});
    headless::releaseAllKeys();
    frameAt(editor(), cellX(12), cellY(1), {});
    for (int32_t r = 1; r <= 2; ++r)
        for (int32_t c = 1; c <= 2; ++c)
            mModel[cellIndex(c, r)] = 7;
    EXPECT_EQ(editor().getCells(), mModel);
    frameAt(editor(), cellX(12), cellY(1), {kShift, kKeyF}, kAfterAnyDelay);
    frameWith(editor(), {kEscape}, kAfterAnyDelay);
    EXPECT_FALSE(editor().getStamp().isFloating());
    frameAt(editor(), cellX(20 - 3), cellY(9), {kLeftButton});
    EXPECT_EQ(editor().getCells()[cellIndex(17, 9)], 4) << "after Escape the button paints again";
}

// Ctrl+X copies and sets the selection to tile 0, one step; the pasted
// block is the cut one.
TEST_F(Blocks, CutIsCopyAndDeleteInOneStep)
{
    loadCells(pattern);
    const MapCells start = mModel;
    selectCells(editor(), {5, 5}, {8, 6});
    frameWith(editor(), {kCtrl, 'X'}, kAfterAnyDelay);
    const std::vector<int32_t> cut = modelBlock(mModel, {5, 5}, 4, 2);
    for (int32_t r = 5; r <= 6; ++r)
        for (int32_t c = 5; c <= 8; ++c)
            mModel[cellIndex(c, r)] = 0;
    EXPECT_EQ(editor().getCells(), mModel);
    EXPECT_EQ(editor().getHistory().undoCount(), 1u);
    undo();
    EXPECT_EQ(editor().getCells(), start);
    frameWith(editor(), {kCtrl, kKeyV}, kAfterAnyDelay);
    clickCell(editor(), {0, 0});
    EXPECT_EQ(modelBlock(editor().getCells(), {0, 0}, 4, 2), cut);
}

// Dragging from inside the selection moves its cells: where they were is
// tile 0 unless they land there again; one step; Escape mid-move puts them
// back; the selection follows them.
TEST_F(Blocks, MoveIsOneStepAndEscapePutsItBack)
{
    loadCells(pattern);
    const MapCells start = mModel;
    selectCells(editor(), {2, 2}, {5, 4});  // 4 x 3
    const std::vector<int32_t> moved = modelBlock(mModel, {2, 2}, 4, 3);

    // Escape halfway: nothing changes.
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(3), cellY(3), {});
    frameAt(editor(), cellX(6), cellY(5), {});
    frameAt(editor(), cellX(6), cellY(5), {kEscape});
    headless::releaseAllKeys();
    frameAt(editor(), cellX(6), cellY(5), {});
    EXPECT_EQ(editor().getCells(), start);
    EXPECT_EQ(editor().getHistory().undoCount(), 0u);

    // Onto an overlapping place: grabbed at (3, 3), let go at (5, 4).
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(3), cellY(3), {});
    frameAt(editor(), cellX(4), cellY(4), {});
    frameAt(editor(), cellX(5), cellY(4), {});
    headless::releaseAllKeys();
    frameAt(editor(), cellX(5), cellY(4), {});
    for (int32_t r = 2; r <= 4; ++r)
        for (int32_t c = 2; c <= 5; ++c)
            mModel[cellIndex(c, r)] = 0;
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 4; ++c)
            mModel[cellIndex(4 + c, 3 + r)] = moved[size_t(r * 4 + c)];
    EXPECT_EQ(editor().getCells(), mModel);
    EXPECT_EQ(editor().getHistory().undoCount(), 1u);
    EXPECT_EQ(editor().getSelection().first(), (Cell{4, 3}));
    EXPECT_EQ(editor().getSelection().last(), (Cell{7, 5}));
    undo();
    EXPECT_EQ(editor().getCells(), start);
    redo();
    EXPECT_EQ(editor().getCells(), mModel);
}

// A drag over the open palette makes a stamp of the tiles as the tileset
// picture lays them out; a click places it.
TEST_F(Blocks, APaletteDragIsAStampOfTheTilesetsLayout)
{
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    const auto tileAt = [](int32_t column, int32_t row) {
        return plat::Point{layout::kViewLeft + layout::kPaletteGap + column * layout::kPalettePitch + 10,
                           layout::kViewTop + layout::kPaletteGap + row * layout::kPalettePitch + 10};
    };
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), tileAt(3, 1).x, tileAt(3, 1).y, {});
    frameAt(editor(), tileAt(2, 0).x, tileAt(2, 0).y, {});
    frameAt(editor(), tileAt(1, 0).x, tileAt(1, 0).y, {});
    headless::releaseAllKeys();
    frameAt(editor(), tileAt(1, 0).x, tileAt(1, 0).y, {});
    EXPECT_FALSE(editor().isPaletteOpen());
    ASSERT_TRUE(editor().getStamp().isFloating());
    const CellBlock& block = editor().getStamp().block();
    EXPECT_EQ(block.columns, 3);
    EXPECT_EQ(block.rows, 2);
    EXPECT_EQ(block.numbers, (std::vector<int32_t>{1, 2, 3, 9, 10, 11}));
    clickCell(editor(), {6, 6});
    EXPECT_EQ(modelBlock(editor().getCells(), {6, 6}, 3, 2), block.numbers);
}

// Text from another program: a CSV block pastes as it reads; anything else
// is refused with a word and nothing floats or changes.
TEST_F(Blocks, ClipboardTextIsPastedOrRefused)
{
    std::string wide = "1";
    for (int i = 1; i < 65; ++i)
        wide += ",1";
    struct Case {
        const char* name;
        std::string text;
        bool pastes;
    } cases[] = {
        {"a block", "1,2,3\n4,5,6\n", true},
        {"from a spreadsheet",
         "\xEF\xBB\xBF"
         "1,2,3\r\n4,5,6\r\n\r\n",
         true},
        {"not numbers", "1,2,x\n4,5,6\n", false},
        {"ragged rows", "1,2,3\n4,5\n", false},
        {"65 columns", wide + "\n", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        headless::placeClipboard(c.text);
        const size_t boxes = headless::messageBoxes().size();
        frameWith(editor(), {kCtrl, kKeyV}, kAfterAnyDelay);
        EXPECT_EQ(editor().getStamp().isFloating(), c.pastes) << c.name;
        EXPECT_EQ(headless::messageBoxes().size(), boxes + (c.pastes ? 0 : 1)) << c.name;
        if (c.pastes) {
            EXPECT_EQ(editor().getStamp().block().numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6})) << c.name;
            frameWith(editor(), {kEscape}, kAfterAnyDelay);
        }
        EXPECT_EQ(editor().getCells(), mModel) << c.name;
    }
}

}  // namespace
