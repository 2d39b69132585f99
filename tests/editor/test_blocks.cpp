// Working in blocks: the selection, Delete and replace-all, each edit one
// undo step, checked against a model of the cells kept by the test.
#include "mapeditor.h"

#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

namespace {

using namespace keys;
using edtest::frameWith;
using edtest::kAfterAnyDelay;

int32_t cellX(int32_t column)
{
    return layout::kViewLeft + column * 32 + 16;
}
int32_t cellY(int32_t row)
{
    return layout::kViewTop + row * 32 + 16;
}

void frameAt(MapEditor& editor, int32_t x, int32_t y, const std::vector<int>& keys, double seconds = 0.02)
{
    headless::setCursorClientPos(x, y);
    frameWith(editor, keys, seconds);
}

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

// Glyph outlines on the label area's cursor line, one mark per code point.
std::string cursorLineGlyphs()
{
    std::string marks;
    for (int32_t x = layout::kLabelLeft; x < layout::kLabelRight; x += headless::kGlyphAdvance)
        marks += edtest::frameRgb(headless::lastFrame(), x, layout::kCursorLineTop) == 0 ? '#' : '.';
    return marks;
}

class Blocks : public edtest::EditorTest {
protected:
    // A map from a function of (column, row), loaded as a file; the model
    // starts from the same cells.
    void loadCells(const std::function<int32_t(int32_t, int32_t)>& cells)
    {
        edtest::writeBytes("maps/start.bkm", edtest::mapFileBytes(cells));
        editor().loadMap("maps/start.bkm");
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
    EXPECT_EQ(cursorLineGlyphs(), "##.#.#.......") << "\"12 \u00d7 5\"";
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
    EXPECT_EQ(cursorLineGlyphs(), "###.#####.###") << "\"240 cells replaced\", cut to the box";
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

}  // namespace
