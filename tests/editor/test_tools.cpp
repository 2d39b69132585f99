// The editor's painting tools through the headless window: strokes,
// rectangles, fill, the picker, the wheel, the palette and the label area,
// and where their tests sit among the nine classic ones.
#include "labels.h"
#include "mapeditor.h"

#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

using edtest::Rgba;

namespace {

using namespace keys;
using edtest::cellX;
using edtest::cellY;
using edtest::frameAt;
using edtest::frameWith;
using edtest::glyphsOnLine;
using edtest::kAfterAnyDelay;
using edtest::turnWheel;

// The palette's first tile, a gap in from the view's corner.
constexpr int32_t kPaletteLeft = layout::kViewLeft + layout::kPaletteGap;
constexpr int32_t kPaletteTop = layout::kViewTop + layout::kPaletteGap;
// The palette of a tileset of 32 x 40 tiles.
constexpr int32_t kPaletteWidth = layout::kPaletteGap + layout::kPalettePitch * 32;
constexpr int32_t kPaletteHeight = layout::kPaletteGap + layout::kPalettePitch * 40;

int32_t cell(const MapEditor& editor, int32_t column, int32_t row)
{
    return editor.getCells()[cellIndex(column, row)];
}

// The cells that do not hold 0, as (column, row).
std::set<std::pair<int32_t, int32_t>> paintedCells(const MapEditor& editor)
{
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            if (cell(editor, column, row) != 0)
                out.insert({column, row});
    return out;
}

class Tools : public edtest::EditorTest {};

}  // namespace

// --- Strokes.

struct Stroke {
    const char* name;
    Cell from, to;
};

class ToolsStroke : public Tools, public ::testing::WithParamInterface<Stroke> {};

// Two frames of a held button, far apart: every cell of the line between
// them is painted, nothing else.
TEST_P(ToolsStroke, FastDragPaintsEveryCellOfTheLine)
{
    const Stroke& s = GetParam();
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(s.from.column), cellY(s.from.row), {kLeftButton});
    frameAt(editor(), cellX(s.to.column), cellY(s.to.row), {kLeftButton});
    std::set<std::pair<int32_t, int32_t>> expected;
    for (const Cell& c : cellLine(s.from, s.to))
        expected.insert({c.column, c.row});
    EXPECT_EQ(paintedCells(editor()), expected);
    for (const auto& [column, row] : expected)
        EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), column * 32 + 5, row * 32 + 5), edtest::tileColor(4, 0))
            << column << ", " << row;
}

INSTANTIATE_TEST_SUITE_P(Slopes, ToolsStroke,
                         ::testing::Values(Stroke{"Across18", {0, 0}, {17, 0}}, Stroke{"Down", {3, 1}, {3, 19}},
                                           Stroke{"Shallow", {1, 2}, {15, 6}}, Stroke{"Steep", {2, 1}, {5, 19}},
                                           Stroke{"Diagonal", {0, 0}, {12, 12}},
                                           Stroke{"ReverseShallow", {16, 9}, {0, 4}},
                                           Stroke{"ReverseSteep", {9, 18}, {6, 0}},
                                           Stroke{"UpRight", {1, 17}, {13, 3}}),
                         [](const ::testing::TestParamInfo<Stroke>& info) { return std::string(info.param.name); });

TEST_F(Tools, StrokeThroughTheGridEdgePaintsOnlyCellsOfTheGrid)
{
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), layout::kViewLeft + 60 * 32 + 5, cellY(2), {kLeftButton});  // cell (60, 2)
    frameAt(editor(), layout::kViewLeft + 70 * 32 + 5, cellY(8), {kLeftButton});  // cell (70, 8): beyond
    std::set<std::pair<int32_t, int32_t>> expected;
    for (const Cell& c : cellLine(Cell{60, 2}, Cell{70, 8}))
        if (inGrid(c))
            expected.insert({c.column, c.row});
    EXPECT_EQ(paintedCells(editor()), expected);
    EXPECT_EQ(expected.size(), 4u);
}

// Past the view's edge the stroke goes on along the edge, with no gap when
// it comes back.
TEST_F(Tools, StrokeLeavingTheViewGoesOnAlongItsEdge)
{
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(5), cellY(5), {kLeftButton});
    frameAt(editor(), 20, cellY(5), {kLeftButton});  // left of the view: column 0 at the edge
    ASSERT_EQ(editor().getScrollX(), 0);
    frameAt(editor(), cellX(1), cellY(9), {kLeftButton});
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int32_t column = 0; column <= 5; ++column)
        expected.insert({column, 5});
    for (const Cell& cell : cellLine(Cell{0, 5}, Cell{1, 9}))
        expected.insert({cell.column, cell.row});
    EXPECT_EQ(paintedCells(editor()), expected);
}

// A stroke dragged to the bottom edge scrolls the view a key step a frame
// and paints on down the column, to the last row at the scroll limit.
TEST_F(Tools, StrokeAtAnEdgeScrollsTheViewAndPaintsOn)
{
    const int32_t nearBottom = layout::kViewBottom - 5;
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(5), cellY(10), {kLeftButton});
    for (int frame = 1; frame <= 10; ++frame) {
        frameAt(editor(), cellX(5), nearBottom, {kLeftButton});
        ASSERT_EQ(editor().getScrollY(), frame * layout::kKeyStep) << frame;
    }
    ASSERT_EQ(editor().getScrollX(), 0);
    // Each frame paints the cell under the cursor before it scrolls.
    const int32_t lastRow = (nearBottom - layout::kViewTop + 9 * layout::kKeyStep) / 32;
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int32_t row = 10; row <= lastRow; ++row)
        expected.insert({5, row});
    EXPECT_EQ(paintedCells(editor()), expected);

    for (int frame = 0; frame < 200; ++frame)
        frameAt(editor(), cellX(5), nearBottom, {kLeftButton});
    EXPECT_EQ(editor().getScrollY(), layout::kMaxScrollY);
    EXPECT_EQ(cell(editor(), 5, MAPROWS - 1), 4) << "the last row";
}

// Only a drag that moved scrolls: a click held still near an edge paints its
// cell and leaves the view alone, as does a press outside the view.
TEST_F(Tools, HeldClickNearAnEdgeDoesNotScroll)
{
    struct Case {
        const char* name;
        int32_t x, y;
    };
    const Case cases[] = {{"bottom edge", cellX(3), layout::kViewBottom - 3},
                          {"left edge", layout::kViewLeft + 2, cellY(4)},
                          {"right of the view", layout::kViewRight + 40, cellY(4)}};
    for (const Case& c : cases) {
        headless::setKeyDown(kLeftButton, true);
        for (int frame = 0; frame < 10; ++frame)
            frameAt(editor(), c.x, c.y, {kLeftButton});
        EXPECT_EQ(editor().getScrollX(), 0) << c.name;
        EXPECT_EQ(editor().getScrollY(), 0) << c.name;
        headless::releaseAllKeys();
        frameAt(editor(), c.x, c.y, {});
    }
}

TEST_F(Tools, RectangleGrowsWhileTheViewScrollsAtTheEdge)
{
    const int32_t nearRight = layout::kViewRight - 2;
    headless::setKeyDown(kShift, true);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(2), cellY(2), {});
    for (int frame = 1; frame <= 5; ++frame)
        frameAt(editor(), nearRight, cellY(4), {});
    ASSERT_EQ(editor().getScrollX(), 5 * layout::kKeyStep);
    headless::releaseAllKeys();
    frameAt(editor(), nearRight, cellY(4), {});
    // The corner was last moved before the fifth frame's scroll.
    const int32_t lastColumn = (nearRight - layout::kViewLeft + 4 * layout::kKeyStep) / 32;
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int32_t column = 2; column <= lastColumn; ++column)
        for (int32_t row = 2; row <= 4; ++row)
            expected.insert({column, row});
    EXPECT_EQ(paintedCells(editor()), expected);
}

// Escape drops a rectangle being dragged: nothing is painted, no question is
// asked, and the held button does not start another until it is let go.
TEST_F(Tools, EscapeCancelsARectangleBeingDragged)
{
    headless::setKeyDown(kShift, true);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(1), cellY(1), {});
    frameAt(editor(), cellX(3), cellY(3), {});
    EXPECT_FALSE(gWindow->closesOnEscape()) << "Escape is the rectangle's while it is dragged";
    frameAt(editor(), cellX(4), cellY(4), {kEscape});
    frameAt(editor(), cellX(5), cellY(5), {});
    frameAt(editor(), cellX(6), cellY(6), {});
    headless::releaseAllKeys();
    frameAt(editor(), cellX(6), cellY(6), {});
    frameAt(editor(), cellX(6), cellY(6), {});
    EXPECT_TRUE(paintedCells(editor()).empty());
    EXPECT_FALSE(editor().isModified());
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_TRUE(gWindow->closesOnEscape()) << "with nothing in progress Escape closes again";

    // The next drag works as ever.
    headless::setKeyDown(kShift, true);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(1), cellY(1), {});
    headless::releaseAllKeys();
    frameAt(editor(), cellX(2), cellY(1), {});
    EXPECT_EQ(paintedCells(editor()), (std::set<std::pair<int32_t, int32_t>>{{1, 1}}));
}

TEST_F(Tools, RightButtonStrokesTheGroundTile)
{
    loadCells([](int32_t, int32_t row) { return row == 3 ? 6 : 0; });
    headless::setKeyDown(kRightButton, true);
    frameAt(editor(), cellX(2), cellY(3), {kRightButton});
    frameAt(editor(), cellX(9), cellY(3), {kRightButton});
    for (int32_t column = 0; column < 12; ++column)
        EXPECT_EQ(cell(editor(), column, 3), column >= 2 && column <= 9 ? 0 : 6) << column;
}

class ToolsClearTile : public Tools {
protected:
    static constexpr Rgba kGround{0, 200, 0, 255};
    static constexpr Rgba kBlue{0, 0, 230, 120};
    // Tile 0 ground, tile 4 half-transparent blue.
    void writeData() override
    {
        edtest::writePng("tiles/worldtile.png", 8 * 32, 32, [](int32_t x, int32_t) {
            return x / 32 == 0 ? kGround : x / 32 == 4 ? kBlue : Rgba{0, 0, 0, 0};
        });
    }
};

// A partly transparent tile shows over tile 0 alone in each cell of a
// stroke, also where two frames' lines meet and while the cursor rests: a
// cell painted again is drawn afresh, never blended over itself.
TEST_F(ToolsClearTile, EachCellOfAStrokeShowsTheTileOverTheGroundOnce)
{
    const Rgba once = edtest::over(kBlue, kGround);
    headless::setKeyDown(kLeftButton, true);
    for (int32_t column : {0, 4, 4, 4, 9})
        frameAt(editor(), cellX(column), cellY(0), {kLeftButton});
    for (int32_t column = 0; column <= 9; ++column)
        EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), column * 32 + 3, 3), once) << column;
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 10 * 32 + 3, 3), kGround);
}

// --- Rectangles.

struct Drag {
    const char* name;
    Cell press, release;
    int button;
    int32_t left, top, right, bottom;  // the painted cells, inclusive
};

class ToolsRectangle : public Tools, public ::testing::WithParamInterface<Drag> {};

TEST_P(ToolsRectangle, ShiftDragPaintsTheRectangleOnRelease)
{
    const Drag& d = GetParam();
    const int32_t number = d.button == kLeftButton ? 4 : 0;
    loadCells([](int32_t, int32_t) { return 9; });
    auto at = [](Cell c) {
        return plat::Point{layout::kViewLeft + c.column * 32 + 3, layout::kViewTop + c.row * 32 + 3};
    };
    const plat::Point press = at(d.press);
    const plat::Point release = at(d.release);
    headless::setKeyDown(kShift, true);
    headless::setKeyDown(d.button, true);
    frameAt(editor(), press.x, press.y, {});
    frameAt(editor(), (press.x + release.x) / 2, (press.y + release.y) / 2, {});
    headless::setKeyDown(kShift, false);  // Shift may go before the button
    frameAt(editor(), release.x, release.y, {});
    EXPECT_EQ(paintedCells(editor()).size(), size_t(kCellCount)) << "nothing painted while dragging";
    headless::setKeyDown(d.button, false);
    frameAt(editor(), release.x, release.y, {});
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row) {
            const bool inside = column >= d.left && column <= d.right && row >= d.top && row <= d.bottom;
            ASSERT_EQ(cell(editor(), column, row), inside ? number : 9) << column << ", " << row;
        }
}

INSTANTIATE_TEST_SUITE_P(Directions, ToolsRectangle,
                         ::testing::Values(Drag{"DownRight", {2, 3}, {5, 7}, kLeftButton, 2, 3, 5, 7},
                                           Drag{"DownLeft", {5, 3}, {2, 7}, kLeftButton, 2, 3, 5, 7},
                                           Drag{"UpRight", {2, 7}, {5, 3}, kLeftButton, 2, 3, 5, 7},
                                           Drag{"UpLeft", {5, 7}, {2, 3}, kLeftButton, 2, 3, 5, 7},
                                           Drag{"OneCell", {4, 4}, {4, 4}, kLeftButton, 4, 4, 4, 4},
                                           Drag{"OverTheRightEdge", {60, 1}, {70, 2}, kLeftButton, 60, 1, 63, 2},
                                           Drag{"RightButtonGround", {1, 1}, {3, 2}, kRightButton, 1, 1, 3, 2}),
                         [](const ::testing::TestParamInfo<Drag>& info) { return std::string(info.param.name); });

TEST_F(Tools, RectangleOutlineIsDrawnWhileDragging)
{
    headless::setKeyDown(kShift, true);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(1), cellY(1), {});
    frameAt(editor(), cellX(3), cellY(2), {});
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    const uint32_t yellow = 0xFFDC00;
    // Cells (1, 1) to (3, 2): client (82, 82) to (178, 146), exclusive.
    EXPECT_EQ(edtest::frameRgb(frame, 82, 100), yellow) << "left edge";
    EXPECT_EQ(edtest::frameRgb(frame, 177, 100), yellow) << "right edge";
    EXPECT_EQ(edtest::frameRgb(frame, 120, 82), yellow) << "top edge";
    EXPECT_EQ(edtest::frameRgb(frame, 120, 145), yellow) << "bottom edge";
    EXPECT_EQ(edtest::frameRgb(frame, 120, 100), edtest::rgbOf(edtest::tileColor(0, 0))) << "inside";
    EXPECT_EQ(edtest::frameRgb(frame, 81, 100), edtest::rgbOf(edtest::tileColor(0, 0))) << "outside";
    headless::releaseAllKeys();
    frameAt(editor(), cellX(3), cellY(2), {});
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), 82, 100), edtest::rgbOf(edtest::tileColor(4, 0)))
        << "released: painted, no outline";
}

// --- Fill.

TEST_F(Tools, FillPaintsTheConnectedRegionUnderTheCursor)
{
    // A ring of 7 around (2..4, 2..4) with 3 in its middle.
    loadCells([](int32_t c, int32_t r) {
        if (c == 3 && r == 3)
            return 3;
        return (c >= 1 && c <= 5 && r >= 1 && r <= 5 && (c == 1 || c == 5 || r == 1 || r == 5)) ? 7 : 0;
    });
    frameAt(editor(), cellX(2), cellY(2), {kKeyF}, kAfterAnyDelay);
    EXPECT_TRUE(editor().isDirty());
    for (int32_t c = 0; c < 8; ++c)
        for (int32_t r = 0; r < 8; ++r) {
            const bool inside = c >= 2 && c <= 4 && r >= 2 && r <= 4 && !(c == 3 && r == 3);
            const bool ring = c >= 1 && c <= 5 && r >= 1 && r <= 5 && !inside && !(c == 3 && r == 3);
            const int32_t expected = inside ? 4 : ring ? 7 : (c == 3 && r == 3) ? 3 : 0;
            EXPECT_EQ(cell(editor(), c, r), expected) << c << ", " << r;
        }
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 2 * 32 + 5, 2 * 32 + 5), edtest::tileColor(4, 0));
    EXPECT_EQ(cell(editor(), 40, 40), 0) << "outside the ring untouched";
}

TEST_F(Tools, FillDoesNothingOverTheSameTileOrAwayFromTheView)
{
    loadCells([](int32_t c, int32_t) { return c < 3 ? 4 : 0; });
    const MapCells before = editor().getCells();
    frameAt(editor(), cellX(1), cellY(1), {});  // the cursor's outline goes there first
    editor().draw();
    frameAt(editor(), cellX(1), cellY(1), {kKeyF}, kAfterAnyDelay);
    EXPECT_FALSE(editor().isDirty()) << "already the selected tile";
    frameAt(editor(), layout::kPreviewLeft, 100, {kKeyF}, kAfterAnyDelay);  // cell (20, 1), but beside the view
    frameAt(editor(), 30, 100, {kKeyF}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCells(), before);
}

// --- Picker.

TEST_F(Tools, MiddleButtonPicksTheTileUnderTheCursorWhenItNamesOne)
{
    loadCells([](int32_t c, int32_t) { return c == 0 ? 11 : c == 1 ? 16 : c == 2 ? -5 : 0; });
    struct Case {
        int32_t x, y, expected;
    } cases[] = {
        {cellX(0), cellY(0), 11}, {cellX(1), cellY(0), 11},        // 16 names no tile of 16
        {cellX(2), cellY(0), 11}, {layout::kPreviewLeft, 60, 11},  // beside the view
        {cellX(3), cellY(4), 0},
    };
    for (const Case& c : cases) {
        frameAt(editor(), c.x, c.y, {kMiddleButton});
        EXPECT_EQ(editor().getCurrentTile(), c.expected) << c.x << ", " << c.y;
    }
}

// --- Wheel.

TEST_F(Tools, WheelScrollsFortyEightPixelsANotchWithinTheArrowsLimits)
{
    struct Turn {
        int delta;
        bool shift;
        int32_t scrollX, scrollY;
    };
    constexpr int32_t kNotch = layout::kWheelStep;
    const Turn turns[] = {
        {-120, false, 0, kNotch},
        {-240, false, 0, 3 * kNotch},
        {120, false, 0, 2 * kNotch},
        {60, false, 0, 2 * kNotch},
        {60, false, 0, kNotch},
        {-120, true, kNotch, kNotch},
        {120, true, 0, kNotch},
        {120, true, 0, kNotch},
        {-120 * 40, false, 0, layout::kMaxScrollY},
        {-120 * 40, true, layout::kMaxScrollX, layout::kMaxScrollY},
        {120 * 100, false, layout::kMaxScrollX, 0},
    };
    for (const Turn& t : turns) {
        turnWheel(t.delta, t.shift);
        frameWith(editor(), {});
        EXPECT_EQ(editor().getScrollX(), t.scrollX) << t.delta << (t.shift ? " with Shift" : "");
        EXPECT_EQ(editor().getScrollY(), t.scrollY) << t.delta << (t.shift ? " with Shift" : "");
    }
}

// --- Order: the nine classic tests come first, the tools after them.

TEST_F(Tools, ClassicCommandsComeFirst)
{
    loadCells([](int32_t c, int32_t) { return c == 0 ? 9 : 0; });
    frameAt(editor(), cellX(0), cellY(0), {kSpace, kKeyF, kMiddleButton, kTab}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCurrentTile(), 5) << "Space";
    EXPECT_EQ(cell(editor(), 0, 0), 9) << "no fill";
    EXPECT_FALSE(editor().isPaletteOpen());

    turnWheel(-120, false);
    frameAt(editor(), cellX(1), cellY(0), {kLeftButton, kKeyF, kMiddleButton});
    EXPECT_EQ(cell(editor(), 1, 0), 5) << "the button paints";
    EXPECT_EQ(editor().getCurrentTile(), 5) << "no pick";
    EXPECT_EQ(editor().getScrollY(), layout::kWheelStep) << "the wheel still scrolls under a held button";

    // A dialog in the way: what was down with Ctrl+E does nothing.
    turnWheel(-120, false);
    frameAt(editor(), cellX(0), cellY(1), {kCtrl, 'E', kKeyF, kMiddleButton, kTab}, kAfterAnyDelay);
    EXPECT_EQ(headless::dialogs().size(), 1u);
    EXPECT_EQ(cell(editor(), 0, 1), 9) << "the dialog, not the fill";
    EXPECT_EQ(editor().getCurrentTile(), 5) << "not the picker (the cell holds 9)";
    EXPECT_EQ(editor().getScrollY(), layout::kWheelStep) << "not the wheel";
    EXPECT_FALSE(editor().isPaletteOpen()) << "not Tab";

    frameAt(editor(), cellX(3), cellY(0), {kDown, kTab}, kAfterAnyDelay);
    EXPECT_EQ(editor().getScrollY(), layout::kWheelStep + layout::kKeyStep);
    EXPECT_FALSE(editor().isPaletteOpen()) << "Down, not Tab";

    frameAt(editor(), cellX(3), cellY(0), {kTab, kKeyF}, kAfterAnyDelay);
    EXPECT_TRUE(editor().isPaletteOpen());
    EXPECT_EQ(cell(editor(), 3, 0), 0) << "Tab, not F";
}

// --- Where the cursor is.

// The cell under the cursor is outlined, a light pixel outside a dark one,
// and the outline follows the cursor; off the view there is none.
TEST_F(Tools, TheCellUnderTheCursorIsOutlined)
{
    const uint32_t light = 0xFFFFFF;
    const uint32_t dark = 0x000000;
    const uint32_t ground = edtest::rgbOf(edtest::tileColor(0, 0));
    const int32_t left = layout::kViewLeft + 2 * 32;  // cell (2, 3)
    const int32_t top = layout::kViewTop + 3 * 32;
    frameAt(editor(), cellX(2), cellY(3), {});
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    EXPECT_EQ(edtest::frameRgb(frame, left, top + 10), light) << "left edge";
    EXPECT_EQ(edtest::frameRgb(frame, left + 31, top + 10), light) << "right edge";
    EXPECT_EQ(edtest::frameRgb(frame, left + 10, top + 31), light) << "bottom edge";
    EXPECT_EQ(edtest::frameRgb(frame, left + 1, top + 10), dark) << "its dark inside";
    EXPECT_EQ(edtest::frameRgb(frame, left + 2, top + 10), ground) << "the cell itself";
    EXPECT_EQ(edtest::frameRgb(frame, left - 1, top + 10), ground) << "the cell beside";

    frameAt(editor(), cellX(5), cellY(3), {});
    ASSERT_TRUE(editor().isDirty()) << "another cell: drawn again";
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), left, top + 10), ground) << "the outline left with the cursor";
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), left + 3 * 32, top + 10), light);

    frameAt(editor(), cellX(5) + 3, cellY(3) + 3, {});
    EXPECT_FALSE(editor().isDirty()) << "the same cell: nothing to draw";
    frameAt(editor(), layout::kPreviewLeft, cellY(3), {});
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), left + 3 * 32, top + 10), ground) << "beside the view: none";
}

// F1 shows the key overlay over the view until a key is pressed once F1 is
// up; the key that shuts it, Escape or a button included, does nothing else
// until let go.
TEST_F(Tools, F1ShowsTheKeysUntilAnyKey)
{
    const uint32_t ground = edtest::rgbOf(edtest::tileColor(0, 0));
    const int32_t x = layout::kViewLeft + 20;  // on the overlay's panel, away from its text
    const int32_t y = layout::kViewBottom - 20;
    struct Case {
        const char* name;
        std::vector<int> keys;
    };
    const Case cases[] = {{"Space", {kSpace}}, {"Escape", {kEscape}}, {"the left button", {kLeftButton}}};
    for (const Case& c : cases) {
        frameAt(editor(), cellX(2), cellY(2), {kF1}, kAfterAnyDelay);
        ASSERT_TRUE(editor().isKeyHelpShown()) << c.name;
        EXPECT_FALSE(gWindow->closesOnEscape()) << "Escape is the overlay's";
        editor().draw();
        EXPECT_NE(edtest::frameRgb(headless::lastFrame(), x, y), ground) << "the view is covered";
        frameAt(editor(), cellX(2), cellY(2), {kF1}, kAfterAnyDelay);
        EXPECT_TRUE(editor().isKeyHelpShown()) << "F1 held on";
        frameAt(editor(), cellX(2), cellY(2), {});
        EXPECT_TRUE(editor().isKeyHelpShown()) << "until a key";

        for (int frame = 0; frame < 3; ++frame)
            frameAt(editor(), cellX(2), cellY(2), c.keys, kAfterAnyDelay);
        EXPECT_FALSE(editor().isKeyHelpShown()) << c.name;
        EXPECT_EQ(editor().getCurrentTile(), 4) << c.name << " did nothing else";
        EXPECT_TRUE(paintedCells(editor()).empty()) << c.name << " did nothing else";
        frameAt(editor(), cellX(2), cellY(2), {});
        EXPECT_TRUE(gWindow->closesOnEscape()) << c.name;
        editor().draw();
        EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), x, y), ground) << c.name;
    }
}

class ToolsContrast : public Tools {
protected:
    static constexpr Rgba kWhite{240, 240, 230, 255};
    static constexpr Rgba kBlack{5, 5, 5, 255};
    // Tile 0 near white, tile 1 near black.
    void writeData() override
    {
        edtest::writePng("tiles/worldtile.png", 8 * 32, 32,
                         [](int32_t x, int32_t) { return x / 32 == 1 ? kBlack : kWhite; });
    }
    static int luma(uint32_t rgb) { return int((rgb >> 16 & 0xFF) * 3 + (rgb >> 8 & 0xFF) * 6 + (rgb & 0xFF)) / 10; }
};

// G shows one-pixel lines on the cells' edges that read on light and dark
// tiles alike, and hides them again; they follow the scroll.
TEST_F(ToolsContrast, GTogglesAGridThatReadsOnAnyTile)
{
    loadCells([](int32_t c, int32_t) { return c % 2; });  // even columns light, odd dark
    frameAt(editor(), layout::kPreviewLeft, 60, {kKeyG}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isGridShown());
    editor().draw();
    const headless::Frame& shown = headless::lastFrame();
    const int32_t y = layout::kViewTop + 40;
    for (int32_t column : {2, 3}) {
        const int32_t x = layout::kViewLeft + column * 32;
        const int tile = luma(edtest::frameRgb(shown, x + 5, y));
        const int line = luma(edtest::frameRgb(shown, x, y));
        EXPECT_GE(std::abs(line - tile), 90) << "column " << column << ": tile " << tile << ", line " << line;
        EXPECT_EQ(edtest::frameRgb(shown, x + 1, y), edtest::frameRgb(shown, x + 5, y)) << "one pixel wide";
    }
    for (int32_t column : {2, 3}) {
        const int32_t x = layout::kViewLeft + column * 32;
        const int32_t crossing = layout::kViewTop + 32;
        EXPECT_GE(
            std::abs(luma(edtest::frameRgb(shown, x, crossing)) - luma(edtest::frameRgb(shown, x + 5, crossing + 5))),
            90)
            << "where lines cross, pushed once, not back";
    }
    const int32_t rowLine = layout::kViewTop + 32;
    EXPECT_NE(edtest::frameRgb(shown, layout::kViewLeft + 10, rowLine),
              edtest::frameRgb(shown, layout::kViewLeft + 10, rowLine + 1))
        << "the rows' edges too";

    frameAt(editor(), layout::kPreviewLeft, 60, {kRight}, kAfterAnyDelay);
    editor().draw();
    const int32_t shifted = layout::kViewLeft + 2 * 32 - layout::kKeyStep;
    EXPECT_NE(edtest::frameRgb(headless::lastFrame(), shifted, y),
              edtest::frameRgb(headless::lastFrame(), shifted + 5, y))
        << "the lines move with the view";

    frameAt(editor(), layout::kPreviewLeft, 60, {kKeyG}, kAfterAnyDelay);
    EXPECT_FALSE(editor().isGridShown());
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), shifted, y),
              edtest::frameRgb(headless::lastFrame(), shifted + 5, y));
}

// --- The palette.

TEST_F(Tools, PaletteShowsTheTilesetOverTheViewAndAClickSelects)
{
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isPaletteOpen());
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    // Tile (j, i) of the picture at view (2 + 34 j, 2 + 34 i), blended over
    // the dark backdrop.
    constexpr Rgba kBackdrop{28, 28, 34, 0};
    for (int32_t j = 0; j < 8; ++j)
        for (int32_t i = 0; i < 2; ++i)
            EXPECT_EQ(edtest::frameRgb(frame, kPaletteLeft + layout::kPalettePitch * j + 10,
                                       kPaletteTop + layout::kPalettePitch * i + 10),
                      edtest::rgbOf(edtest::blendOver(edtest::tileColor(j, i), kBackdrop)))
                << j << ", " << i;
    const uint32_t yellow = 0xFFDC00;
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewLeft + layout::kPalettePitch * 4, 60), yellow) << "tile 4 framed";
    EXPECT_NE(edtest::frameRgb(frame, layout::kViewLeft + layout::kPalettePitch * 3, 60), yellow) << "tile 3 not";
    EXPECT_NE(edtest::frameRgb(frame, layout::kViewLeft + layout::kPalettePitch * 3, 60),
              edtest::rgbOf(edtest::tileColor(3, 0)))
        << "a border";

    // A click on tile 11 (column 3, row 1) selects it and, let go, shuts the
    // palette; the button held on paints nothing.
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), kPaletteLeft + layout::kPalettePitch * 3 + 5, kPaletteTop + layout::kPalettePitch + 5, {});
    EXPECT_EQ(editor().getCurrentTile(), 11);
    EXPECT_TRUE(editor().isPaletteOpen()) << "open while the button is down (it may drag a block)";
    frameAt(editor(), kPaletteLeft + layout::kPalettePitch * 3 + 9, kPaletteTop + layout::kPalettePitch + 9, {});
    headless::setKeyDown(kLeftButton, false);
    frameWith(editor(), {});
    EXPECT_FALSE(editor().isPaletteOpen());
    EXPECT_FALSE(editor().getStamp().isFloating()) << "one tile: a selection, no stamp";
    EXPECT_EQ(editor().getCurrentTile(), 11);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(6), cellY(6), {});
    EXPECT_EQ(cell(editor(), 6, 6), 11) << "a new press paints";
    headless::setKeyDown(kLeftButton, false);
    frameWith(editor(), {});
    frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
    frameAt(editor(), cellX(6), cellY(6), {kLeftButton});
    EXPECT_EQ(cell(editor(), 6, 6), 11);
}

// In the palette the tile under the cursor is outlined.
TEST_F(Tools, PaletteOutlinesTheTileUnderTheCursor)
{
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isPaletteOpen());
    const int32_t left = kPaletteLeft + layout::kPalettePitch * 2;  // tile 10: column 2, row 1
    const int32_t top = kPaletteTop + layout::kPalettePitch;
    frameAt(editor(), left + 10, top + 10, {});
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), left, top + 10), 0xFFFFFFu);
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), left + 1, top + 10), 0x000000u);
    frameAt(editor(), left - 1, top + 10, {});  // the border between tiles 9 and 10
    editor().draw();
    EXPECT_NE(edtest::frameRgb(headless::lastFrame(), left, top + 10), 0xFFFFFFu) << "on a border: none";
}

TEST_F(Tools, WhileThePaletteIsOpenNothingPaintsFillsPicksOrScrollsTheMap)
{
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isPaletteOpen());
    const int32_t beside = layout::kViewLeft + 300;  // in the view, right of the 274-pixel palette
    frameAt(editor(), beside, cellY(2), {kLeftButton});
    frameAt(editor(), beside, cellY(2), {kRightButton});
    frameAt(editor(), beside, cellY(2), {kShift, kLeftButton});
    frameAt(editor(), beside, cellY(2), {});
    frameAt(editor(), beside, cellY(2), {kKeyF}, kAfterAnyDelay);
    frameAt(editor(), kPaletteLeft + 5, kPaletteTop + 5, {kMiddleButton});
    turnWheel(-120, false);
    frameWith(editor(), {});
    frameWith(editor(), {kDown}, 0.06);
    EXPECT_TRUE(paintedCells(editor()).empty());
    EXPECT_EQ(editor().getCurrentTile(), 4);
    EXPECT_EQ(editor().getScrollX(), 0);
    EXPECT_EQ(editor().getScrollY(), 0);
    EXPECT_TRUE(editor().isPaletteOpen()) << "a click beside the tiles leaves it open";
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    EXPECT_FALSE(editor().isPaletteOpen()) << "Tab shuts it";
    EXPECT_EQ(editor().getCurrentTile(), 4);
}

TEST_F(Tools, EscapeShutsOnlyThePaletteWhileItIsOpen)
{
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isPaletteOpen());
    // The key-down message reaches the window before the frame sees the key.
    headless::setKeyDown(kEscape, true);
    headless::postKeyDown(gWindow->getHwnd(), kEscape);
    ASSERT_TRUE(runLoopStep(editor()));
    ASSERT_TRUE(edtest::nextFrame());
    editor().update();
    EXPECT_FALSE(editor().isPaletteOpen());
    EXPECT_FALSE(headless::quitPosted()) << "the window stays";
    EXPECT_FALSE(gWindow->closesOnEscape()) << "not while the key is still down";
    headless::setKeyDown(kEscape, false);
    frameWith(editor(), {});
    EXPECT_TRUE(gWindow->closesOnEscape());
    headless::postKeyDown(gWindow->getHwnd(), kEscape);
    ASSERT_TRUE(runLoopStep(editor()));
    EXPECT_TRUE(headless::quitPosted()) << "with the palette shut Escape closes the window";
}

class ToolsLargeTileset : public Tools {
protected:
    // 32 x 40 tiles: a palette of 1090 x 1362 pixels, larger than the view.
    void writeData() override
    {
        edtest::writeSolidTileset("tiles/worldtile.png", 32, 40);
        edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, kBackground);
    }
};

TEST_F(ToolsLargeTileset, ArrowsAndWheelScrollAPaletteLargerThanTheView)
{
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isPaletteOpen());
    frameWith(editor(), {kRight}, 0.06);
    frameWith(editor(), {kDown}, 0.06);
    EXPECT_EQ(editor().getPaletteScrollX(), layout::kKeyStep);
    EXPECT_EQ(editor().getPaletteScrollY(), layout::kKeyStep);
    turnWheel(-120, false);
    frameWith(editor(), {});
    EXPECT_EQ(editor().getPaletteScrollY(), layout::kKeyStep + layout::kWheelStep);
    turnWheel(-120 * 100, false);
    frameWith(editor(), {});
    turnWheel(-120 * 100, true);
    frameWith(editor(), {});
    EXPECT_EQ(editor().getPaletteScrollX(), kPaletteWidth - layout::kViewWidth);
    EXPECT_EQ(editor().getPaletteScrollY(), kPaletteHeight - layout::kViewHeight);
    EXPECT_EQ(editor().getScrollX(), 0) << "the map stays";
    EXPECT_EQ(editor().getScrollY(), 0);

    // The last tile, 1279, at the bottom right of the scrolled palette.
    const int32_t x = kPaletteLeft + layout::kPalettePitch * 31 - (kPaletteWidth - layout::kViewWidth) + 5;
    const int32_t y = kPaletteTop + layout::kPalettePitch * 39 - (kPaletteHeight - layout::kViewHeight) + 5;
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), x, y),
              edtest::rgbOf(edtest::blendOver(edtest::tileColor(31, 39), Rgba{28, 28, 34, 0})));
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), layout::kViewRight + 3, y), edtest::rgbOf(kBackground))
        << "nothing drawn beside the view";
    frameAt(editor(), x, y, {kLeftButton});
    EXPECT_EQ(editor().getCurrentTile(), 32 * 40 - 1);
}

// --- The label area.

TEST(Labels, NumberGoesBesideTheLabelOnlyWithTheGapToSpare)
{
    struct Case {
        int32_t label, number, box;
        bool beside;
    } cases[] = {{78, 16, 100, true}, {82, 16, 100, true}, {83, 16, 100, false},
                 {96, 8, 100, false}, {0, 0, 1, false},    {0, 0, 2, true}};
    for (const Case& c : cases)
        EXPECT_EQ(numberFitsBeside(c.label, c.number, c.box), c.beside) << c.label << " + " << c.number;
}

TEST(Labels, StatusTextShortensTheNameAndKeepsTheMark)
{
    ASSERT_TRUE(edtest::openWindow());
    plat::DeviceContext* dc = gWindow->getBackBufferDC();
    // The text model: 8 pixels a code point, so 100 pixels hold 12 and 128
    // pixels 16. A cut keeps the name's start, the end of its stem (a
    // quarter of what is kept of the stem) and the extension whole.
    struct Case {
        const char* name;
        bool modified;
        int32_t width;
        const char* shown;
    } cases[] = {
        {"untitled", false, 100, "untitled"},
        {"untitled", true, 100, "untitled *"},
        {"level-12.bkm", false, 100, "level-12.bkm"},
        {"level-12.bkm", true, 100, "leve…2.bkm *"},
        {"a-much-longer-name.bkm", false, 100, "a-much…e.bkm"},
        {"", true, 100, " *"},
        {"forest_level_03.bkm", false, 128, "forest_le…03.bkm"},
        {"forest_level_03.bkm", false, 152, "forest_level_03.bkm"},
        {"abcdefghijklmno.bkm", false, 40, "….bkm"},
        // Never inside a code point: é and 😀 go whole or not at all.
        {"my level é.bkm", false, 112, "my level é.bkm"},
        {"my level é.bkm", false, 100, "my lev…é.bkm"},
        {"éééééééé.bkm", true, 100, "éééé…é.bkm *"},
        {"😀😀😀😀😀-😀😀😀😀.bkm", false, 100, "😀😀😀😀😀-…😀.bkm"},
        // Bytes that are no UTF-8 take a glyph each and stay as they were.
        {"bad\xFF\xFEname-of-a-level.bkm", false, 100, "bad\xFF\xFEn…l.bkm"},
        // No extension, or one that leaves no room: the name is cut as one stem.
        {".hiddenlongname", false, 100, ".hiddenlo…me"},
        {"map.averyverylongext", false, 100, "map.avery…xt"},
        {"abc", true, 10, "… *"},  // no room at all: the ellipsis and the mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusText(dc, c.name, c.modified, c.width), c.shown) << c.name << " in " << c.width;
}

TEST_F(Tools, StatusLineNamesTheFileLastSavedOrLoaded)
{
    editor().draw();
    EXPECT_EQ(editor().getFileName(), "untitled");
    EXPECT_EQ(glyphsOnLine(layout::kStatusLineTop), "########.....");
    headless::queueDialogChoice(mDir + "/maps/level.bkm");
    frameWith(editor(), {kCtrl, 'S'}, kAfterAnyDelay);
    EXPECT_EQ(editor().getFileName(), "level.bkm");
    editor().draw();
    EXPECT_EQ(glyphsOnLine(layout::kStatusLineTop), "#########....");
    edtest::writeBytes("maps/b.bkm", edtest::mapFileBytes([](int32_t, int32_t) { return 0; }));
    editor().loadMap("maps/b.bkm");
    EXPECT_EQ(editor().getFileName(), "b.bkm");
    edtest::writeBytes("maps/bad.bkm", std::vector<uint8_t>(5, 1));
    editor().loadMap("maps/bad.bkm");
    EXPECT_EQ(editor().getFileName(), "b.bkm") << "a refused file names nothing";
}

// Below the status line: the cell under the cursor and its number, or the
// palette tile under it, or nothing.
TEST_F(Tools, TheLabelAreaSaysWhereTheCursorIs)
{
    loadCells([](int32_t c, int32_t r) { return c == 3 && r == 5 ? 12 : 0; });
    frameAt(editor(), cellX(3), cellY(5), {});
    editor().draw();
    EXPECT_EQ(glyphsOnLine(layout::kCursorLineTop), "##.#.#.##....") << "\"3, 5 \u00b7 12\"";
    frameAt(editor(), layout::kPreviewLeft, cellY(5), {});
    editor().draw();
    EXPECT_EQ(glyphsOnLine(layout::kCursorLineTop), ".............") << "beside the view";
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    frameAt(editor(), kPaletteLeft + layout::kPalettePitch * 3 + 5, kPaletteTop + layout::kPalettePitch + 5, {});
    editor().draw();
    EXPECT_EQ(glyphsOnLine(layout::kCursorLineTop), "####.##......") << "\"tile 11\"";
}

// Ctrl+Shift+S saves straight to the map's own file, saved to or loaded
// from last; without one it is the save command; Ctrl+S keeps its dialog.
TEST_F(Tools, CtrlShiftSSavesAgainWithoutADialog)
{
    const std::string level = mDir + "/maps/level.bkm";
    frameAt(editor(), cellX(2), cellY(2), {kLeftButton});
    frameAt(editor(), cellX(2), cellY(2), {});
    headless::queueDialogChoice(level);
    frameWith(editor(), {kCtrl, kShift, kKeyS}, kAfterAnyDelay);
    ASSERT_EQ(headless::dialogs().size(), 1u) << "untitled: the save dialog";
    EXPECT_FALSE(editor().isModified());

    frameAt(editor(), cellX(5), cellY(7), {kLeftButton});
    frameAt(editor(), cellX(5), cellY(7), {});
    ASSERT_TRUE(editor().isModified());
    frameWith(editor(), {kCtrl, kShift, kKeyS}, kAfterAnyDelay);
    EXPECT_EQ(headless::dialogs().size(), 1u) << "no dialog now";
    EXPECT_FALSE(editor().isModified());
    EXPECT_EQ(edtest::readBytes(level),
              edtest::mapFileBytes([&](int32_t c, int32_t r) { return editor().getCells()[cellIndex(c, r)]; }));

    frameWith(editor(), {kCtrl, kKeyS}, kAfterAnyDelay);
    EXPECT_EQ(headless::dialogs().size(), 2u) << "Ctrl+S: the dialog as ever";

    edtest::writeBytes("maps/other.bkm", edtest::mapFileBytes([](int32_t, int32_t) { return 3; }));
    editor().loadMap("maps/other.bkm");
    frameAt(editor(), cellX(1), cellY(1), {kLeftButton});
    frameAt(editor(), cellX(1), cellY(1), {});
    frameWith(editor(), {kCtrl, kShift, kKeyS}, kAfterAnyDelay);
    EXPECT_EQ(headless::dialogs().size(), 2u);
    EXPECT_EQ(edtest::readBytes("maps/other.bkm")[12 + cellIndex(1, 1) * 4], 4) << "the opened file, rewritten";
}

// The title names the map once it has a file, with " *" while it is
// modified; an untitled map keeps the program's title.
TEST_F(Tools, TitleNamesTheMapOnceItHasAFile)
{
    const std::string program = "Brisoka Level Ed - v.1 (BETA)";
    auto title = [] { return headless::windowTitle(gWindow->getHwnd()); };
    EXPECT_EQ(title(), program);
    frameAt(editor(), cellX(2), cellY(2), {kLeftButton});
    frameAt(editor(), cellX(2), cellY(2), {});
    ASSERT_TRUE(editor().isModified());
    EXPECT_EQ(title(), program) << "untitled, however modified";

    headless::queueDialogChoice(mDir + "/maps/forest_level_03.bkm");
    frameWith(editor(), {kCtrl, 'S'}, kAfterAnyDelay);
    EXPECT_EQ(title(), program + " - forest_level_03.bkm");
    frameAt(editor(), cellX(4), cellY(2), {kLeftButton});
    frameAt(editor(), cellX(4), cellY(2), {});
    EXPECT_EQ(title(), program + " - forest_level_03.bkm *");
    frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(title(), program + " - forest_level_03.bkm") << "undone to the saved cells";

    // Written through the platform layer, which takes UTF-8 names on every
    // system (a narrow stream on Windows would take the code page's).
    const std::vector<uint8_t> bytes = edtest::mapFileBytes([](int32_t, int32_t) { return 0; });
    std::string error;
    ASSERT_TRUE(plat::replaceFile("maps/my level \xC3\xA9.bkm", bytes.data(), bytes.size(), false, error)) << error;
    editor().loadMap("maps/my level \xC3\xA9.bkm");
    EXPECT_EQ(title(), program + " - my level \xC3\xA9.bkm");
}

// A file name in UTF-8 reaches the status line a glyph a code point.
TEST_F(Tools, StatusLineShowsAUtf8NameAsItsCodePoints)
{
    headless::queueDialogChoice(mDir + "/maps/\xC3\xA9 \xC3\xA9.bkm");
    frameWith(editor(), {kCtrl, 'S'}, kAfterAnyDelay);
    ASSERT_EQ(editor().getFileName(), "\xC3\xA9 \xC3\xA9.bkm");
    editor().draw();
    EXPECT_EQ(glyphsOnLine(layout::kStatusLineTop), "#.#####......");
}

TEST_F(Tools, StatusLineMarksAModifiedMap)
{
    frameAt(editor(), cellX(2), cellY(2), {kLeftButton});
    frameWith(editor(), {});
    ASSERT_TRUE(editor().isModified());
    editor().draw();
    EXPECT_EQ(glyphsOnLine(layout::kStatusLineTop), "########.#...") << "untitled *";
}

// Fill and rectangle are one undo step each, whatever their size; undo
// brings back the cells and their pictures.
TEST_F(Tools, FillAndRectangleAreOneUndoStepEach)
{
    loadCells([](int32_t c, int32_t r) { return c == 5 || r == 5 ? 7 : 0; });
    const MapCells loaded = editor().getCells();
    const size_t steps = editor().getHistory().undoCount();
    frameAt(editor(), cellX(1), cellY(1), {kKeyF}, kAfterAnyDelay);
    ASSERT_EQ(cell(editor(), 0, 0), 4);
    EXPECT_EQ(editor().getHistory().undoCount(), steps + 1);
    const MapCells filled = editor().getCells();

    headless::setKeyDown(kShift, true);
    headless::setKeyDown(kLeftButton, true);
    frameAt(editor(), cellX(3), cellY(8), {});
    frameAt(editor(), cellX(9), cellY(12), {});
    headless::releaseAllKeys();
    frameAt(editor(), cellX(9), cellY(12), {});
    ASSERT_EQ(cell(editor(), 9, 12), 4);
    EXPECT_EQ(editor().getHistory().undoCount(), steps + 2);

    frameWith(editor(), {kCtrl, 'Z'}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCells(), filled) << "the rectangle taken back at once";
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 9 * 32 + 5, 12 * 32 + 5), edtest::tileColor(0, 0));
    frameWith(editor(), {kCtrl, 'Z'}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCells(), loaded) << "the fill taken back at once";
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 5, 5), edtest::tileColor(0, 0));
    EXPECT_FALSE(editor().isModified());
}
