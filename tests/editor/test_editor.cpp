// The editor object: its state after construction, painting cells, the
// per-frame commands and the composed screen.
#include "mapeditor.h"

#include "jovinput.h"
#include "labels.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

using edtest::Rgba;

namespace {

using edtest::frameWith;
using edtest::kAfterAnyDelay;

// The cursor is placed before the frame runs, because the editor works out the cell from the
// cursor position during that frame.
void clickAt(MapEditor& editor, int32_t x, int32_t y, int button = plat::kVkLButton)
{
    headless::setCursorClientPos(x, y);
    frameWith(editor, {button});
}

// Runs one frame per press and lets enough time pass in each for a delayed key to fire again, so
// the number of presses equals the number of steps: 11 presses of Space take the selection from 4
// to 15. With times 0 no frame runs.
void pressTimes(MapEditor& editor, const std::vector<int>& keys, int times)
{
    for (int i = 0; i < times; ++i)
        frameWith(editor, keys, kAfterAnyDelay);
}

using imagebytes::bytesOf;

// Gives these tests the suite name Editor on the shared fixture. Its tileset holds 16 tiles,
// numbered 0 to 15; the wrap tests and the use of 16 as the first missing number rely on that.
class Editor : public edtest::EditorTest {};

}  // namespace

// --- Construction.

TEST(EditorConstruction, StartsAtTileFourUnscrolledEmptyAndDirty)
{
    // The window has to exist before the editor is made: the last check below reads the text mode
    // from the window's back buffer.
    ASSERT_TRUE(edtest::openWindow());
    MapEditor editor;
    EXPECT_EQ(editor.getCurrentTile(), 4);
    EXPECT_EQ(editor.getScrollX(), 0);
    EXPECT_EQ(editor.getScrollY(), 0);
    EXPECT_TRUE(editor.isDirty());
    for (int32_t cell : editor.getCells())
        ASSERT_EQ(cell, 0);
    // The canvas holds the whole grid at 32 pixels a cell: 64 columns * 32 = 2048 and 81 rows * 32
    // = 2592.
    EXPECT_EQ(editor.getCanvas().getWidth(), 2048);
    EXPECT_EQ(editor.getCanvas().getHeight(), 2592);
    EXPECT_EQ(editor.getCanvas().getChannels(), 4);
    // No tiles are loaded yet, so the selected number 4 names none at this point.
    EXPECT_EQ(editor.getTileset().getMaxTileIndex(), 0u);
    EXPECT_EQ(plat::getBkMode(gWindow->getBackBufferDC()), plat::kBkTransparent);
}

TEST(EditorConstruction, SetsTheRepeatDelaysAndStartsTheirCountdowns)
{
    ASSERT_TRUE(edtest::openWindow());
    MapEditor editor;
    struct Case {
        int key;
        float delay;
    } cases[] = {{plat::kVkSpace, 0.3f},
                 {plat::kVkUp, 0.05f},
                 {plat::kVkDown, 0.05f},
                 {plat::kVkRight, 0.05f},
                 {plat::kVkLeft, 0.05f},
                 {'O', 0.5f},
                 {'S', 0.5f},
                 {'E', 0.0f},
                 {plat::kVkShift, 0.0f},
                 {plat::kVkControl, 0.0f},
                 {plat::kVkLButton, 0.0f},
                 {plat::kVkRButton, 0.0f}};
    for (const Case& c : cases) {
        // The floats are compared exactly, so the editor must store these very values and not ones
        // it computes with rounding.
        EXPECT_EQ(gKeyTimers[c.key].delay, c.delay) << "key " << c.key;
        // A countdown starts full, not at zero, which makes a key held from the first frame wait
        // out its delay.
        EXPECT_EQ(gKeyTimers[c.key].countdown, c.delay) << "key " << c.key;
    }
}

class EditorKeyDelay : public edtest::EditorTest, public ::testing::WithParamInterface<std::tuple<int, double>> {};

// Right after construction a delayed key fires only once its countdown has
// run down; before, holding it does nothing.
TEST_P(EditorKeyDelay, KeyWaitsForItsFirstCountdown)
{
    const int key = std::get<0>(GetParam());
    const double delay = std::get<1>(GetParam());
    // One snapshot serves the five keys under test, since each changes a different part or adds a
    // dialog: Space the tile, Right and Down one scroll value each, O and S the dialog count.
    auto state = [&] {
        return std::make_tuple(editor().getCurrentTile(), editor().getScrollX(), editor().getScrollY(),
                               headless::dialogs().size());
    };
    const auto before = state();
    // Ctrl is held for all keys because O and S do nothing without it. The two frames last 0.8 and
    // 0.4 of the delay: for Space 0.24 s and then 0.12 s, together 0.36 s against 0.3 s. Neither
    // is long enough alone, so the key fires only if the countdown carries over from frame to
    // frame.
    frameWith(editor(), {plat::kVkControl, key}, delay * 0.8);
    EXPECT_EQ(state(), before) << "fired too early";
    frameWith(editor(), {plat::kVkControl, key}, delay * 0.4);
    EXPECT_NE(state(), before) << "did not fire after its delay";
}

// Up and Left are left out because the scroll starts at 0 and stays there, so the snapshot could
// not show that they fired.
INSTANTIATE_TEST_SUITE_P(Keys, EditorKeyDelay,
                         ::testing::Values(std::make_tuple(plat::kVkSpace, 0.3), std::make_tuple(plat::kVkDown, 0.05),
                                           std::make_tuple(plat::kVkRight, 0.05), std::make_tuple('O', 0.5),
                                           std::make_tuple('S', 0.5)),
                         [](const ::testing::TestParamInfo<std::tuple<int, double>>& info) {
                             // The key code keeps the names unique and made of letters and digits,
                             // as the test framework demands; 'O' becomes Key79.
                             return "Key" + std::to_string(std::get<0>(info.param));
                         });

// --- Painting.

struct Click {
    // Cursor position in client pixels of the window, not in canvas pixels, so the view's corner
    // and the scroll still have to be taken into account.
    int32_t x, y;
    int rightSteps;       // presses of Right before the click: 16 pixels each
    int32_t column, row;  // -1: no cell painted
};

// The test framework finds this overload through the type of its argument and uses it in failure
// messages; without it the parameter would be printed as raw bytes.
void PrintTo(const Click& c, std::ostream* out)
{
    *out << "click (" << c.x << ", " << c.y << ") scroll " << 16 * c.rightSteps;
}

class EditorClick : public edtest::EditorTest, public ::testing::WithParamInterface<Click> {};

// Scrolls right, clicks once, and then compares the whole grid with what the click should have
// left: one cell of 4, or none. Scroll and selection must come through unchanged.
TEST_P(EditorClick, PaintsTheCellUnderTheCursorOrNothing)
{
    const Click& c = GetParam();
    pressTimes(editor(), {plat::kVkRight}, c.rightSteps);
    ASSERT_EQ(editor().getScrollX(), 16 * c.rightSteps);
    // Taken after scrolling and before the click, so that a difference later can only come from
    // the click.
    const std::vector<uint8_t> canvasBefore = bytesOf(editor().getCanvas());
    // Drawing clears the dirty flag; without this the flag left from construction would satisfy
    // the check after the click.
    editor().draw();
    clickAt(editor(), c.x, c.y);
    EXPECT_TRUE(editor().isDirty()) << "a click marks the screen even when it paints nothing";
    EXPECT_EQ(editor().getScrollX(), layout::kKeyStep * c.rightSteps);
    EXPECT_EQ(editor().getScrollY(), 0);
    EXPECT_EQ(editor().getCurrentTile(), 4);
    for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
        for (int32_t row = 0; row < MAPROWS; ++row) {
            // The whole grid is read, not just the target, so a wrong index that lands in another
            // cell is caught. For a click that paints nothing the column is -1, which no cell
            // matches, and 0 is expected throughout.
            const int32_t expected = column == c.column && row == c.row ? 4 : 0;
            ASSERT_EQ(editor().getCells()[cellIndex(column, row)], expected) << column << ", " << row;
        }
    }
    if (c.column < 0) {
        EXPECT_TRUE(bytesOf(editor().getCanvas()) == canvasBefore) << "the canvas is untouched";
    } else {
        // The offset (7, 9) picks a point inside the 32-pixel cell. For cell (20, 1) that is
        // canvas pixel (647, 41).
        EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), c.column * 32 + 7, c.row * 32 + 9), edtest::tileColor(4, 0));
    }
}

// The cases sit on both sides of the edges. One pixel left of the view gives -1, and -1 / 32 is 0
// in C++, so a check on the column alone would accept it. The scroll moves the edge too: 2048 - 16
// from the view's left with a scroll of 16 is canvas x 2048, column 64, just outside. For the far
// click the column is about 62.5 million; multiplied by a grid dimension it no longer fits in 32
// bits, so the range must be checked before an index is computed.
INSTANTIATE_TEST_SUITE_P(
    Clicks, EditorClick,
    ::testing::Values(Click{60, 60, 0, 0, 0}, Click{layout::kViewLeft, layout::kViewTop, 0, 0, 0},
                      Click{layout::kViewLeft - 1, 60, 0, -1, -1}, Click{60, layout::kViewTop - 1, 0, -1, -1},
                      Click{-3, -3, 0, -1, -1},
                      Click{layout::kPreviewLeft, 100, 0, 20, 1},           // over the preview: outside the view
                      Click{layout::kViewLeft, layout::kViewTop, 2, 1, 0},  // scrolled by 32
                      Click{layout::kViewLeft + 2047, 60, 0, 63, 0},        // the grid's last column
                      Click{layout::kViewLeft + 2048, 60, 0, -1, -1},       // one pixel beyond it
                      Click{layout::kViewLeft + 2048, layout::kViewTop + 3 * 32, 0, -1, -1},  // column 64, row 3
                      Click{60, layout::kViewTop + 2591, 0, 0, 80},                           // the grid's last row
                      Click{60, layout::kViewTop + 2592, 0, -1, -1},                          // one pixel below it
                      Click{layout::kViewLeft + 2048 - layout::kKeyStep, 60, 1, -1, -1},      // beyond, once scrolled
                      Click{2000000000, 2000000000, 3, -1, -1}),                              // far off: no overflow
    [](const ::testing::TestParamInfo<Click>& info) {
        const Click& c = info.param;
        // Test names may not contain a minus sign, so -3 is written as m3.
        auto n = [](int32_t v) { return v < 0 ? "m" + std::to_string(-v) : std::to_string(v); };
        // The scroll is part of the name because two cases click the same point and differ only in
        // it. The first case is named At60x60Scroll0Cell0x0.
        return "At" + n(c.x) + "x" + n(c.y) + "Scroll" + std::to_string(16 * c.rightSteps)
               + (c.column < 0 ? std::string("Nothing") : "Cell" + n(c.column) + "x" + n(c.row));
    });

TEST_F(Editor, RightButtonPaintsTheGroundTile)
{
    clickAt(editor(), 60, 60);
    // The cell must hold 4 first; a fresh cell is 0 already and would hide a right button that
    // does nothing.
    ASSERT_EQ(editor().getCells()[0], 4);
    clickAt(editor(), 60, 60, plat::kVkRButton);
    EXPECT_EQ(editor().getCells()[0], 0);
    // Drawn as a rebuild draws it: tile 0 alone, nothing of tile 4.
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 5, 5), edtest::tileColor(0, 0));
}

TEST_F(Editor, HoldingTheButtonWhileMovingPaintsEveryFrame)
{
    // The button goes down once and is not released between frames, so the later cells are painted
    // by the hold and not by new presses.
    headless::setKeyDown(plat::kVkLButton, true);
    // Seen from the view's left edge at x 50, these are canvas x 10, 50 and 90, which fall in
    // columns 0, 1 and 2.
    for (int32_t x : {60, 100, 140}) {
        headless::setCursorClientPos(x, 60);
        ASSERT_TRUE(edtest::nextFrame());
        editor().update();
    }
    for (int32_t column : {0, 1, 2})
        EXPECT_EQ(editor().getCells()[cellIndex(column, 0)], 4) << column;
}

TEST_F(Editor, LeftButtonWinsAndButtonsShadowKeysButScrolling)
{
    headless::setCursorClientPos(100, 60);
    // The long frame runs down the countdowns of Space and Down, so if Space has no effect it is
    // because of the mouse button and not because of its delay.
    frameWith(editor(), {plat::kVkLButton, plat::kVkRButton, plat::kVkSpace, plat::kVkDown, 'E'}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCells()[cellIndex(1, 0)], 4) << "left, not right";
    EXPECT_EQ(editor().getCurrentTile(), 4);
    EXPECT_EQ(editor().getScrollY(), layout::kKeyStep) << "the arrows still scroll, after the paint";

    // With Ctrl a fresh press of the left button selects, and still shadows
    // Ctrl+E.
    frameWith(editor(), {});
    // The frame without keys ends the first hold, which is what makes the coming press a fresh
    // one.
    headless::setCursorClientPos(100, 60 + 64);
    frameWith(editor(), {plat::kVkLButton, plat::kVkRButton, plat::kVkControl, 'E'}, kAfterAnyDelay);
    EXPECT_TRUE(headless::dialogs().empty());
    EXPECT_EQ(editor().getCells()[cellIndex(1, 2)], 0) << "Ctrl: no paint";
    EXPECT_TRUE(editor().getSelection().hasSelection()) << "Ctrl: a selection";

    // Space is past its delay here as well, so an unchanged selection shows that the right button
    // shadows it too.
    frameWith(editor(), {plat::kVkRButton, plat::kVkSpace}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCells()[cellIndex(1, 2)], 0) << "right alone paints the ground";
    EXPECT_EQ(editor().getCurrentTile(), 4);
}

// Uses tiles with clear and half-opaque parts, because solid tiles would cover whatever was left
// below them and hide the mistake this test looks for.
class EditorOverpaint : public edtest::EditorTest {
protected:
    static constexpr Rgba kGround{0, 200, 0, 255};
    static constexpr Rgba kRed{220, 0, 0, 255};
    // Alpha 180 lets part of what lies below show through, so the blended colour tells whether
    // that is ground or red.
    static constexpr Rgba kBlue{0, 0, 230, 180};
    // Alpha 0 with a grey that is not black: if a clear pixel were copied instead of blended, the
    // grey would appear where ground is expected.
    static constexpr Rgba kClear{50, 50, 50, 0};

    // Tile 0 ground; tile 4 red on its left half; tile 5 half-opaque blue on
    // its top half; everything else clear.
    void writeData() override
    {
        // Eight tiles in one row of 256 by 32 pixels, so the tile number is x / 32. Tile 5 is not
        // the last, and one press of Space goes from 4 to 5 without a wrap.
        edtest::writePng("tiles/worldtile.png", 8 * 32, 32, [](int32_t x, int32_t y) {
            const int32_t tile = x / 32;
            const int32_t u = x % 32;
            if (tile == 0)
                return kGround;
            if (tile == 4 && u < 16)
                return kRed;
            if (tile == 5 && y < 16)
                return kBlue;
            return kClear;
        });
    }
};

// A tree's leaves do not stay under a chest painted onto it: the cell shows
// tile 0 with the last tile over it, as the file holds, and a rebuild
// changes nothing.
TEST_F(EditorOverpaint, PaintingOverATileShowsOnlyTheNewTile)
{
    using edtest::over;
    clickAt(editor(), 60, 60);
    frameWith(editor(), {plat::kVkSpace}, kAfterAnyDelay);
    ASSERT_EQ(editor().getCurrentTile(), 5);
    clickAt(editor(), 60, 60);
    EXPECT_EQ(editor().getCells()[0], 5) << "the grid holds only the last number";

    const Image& canvas = editor().getCanvas();
    // The four points cover the ways the tiles can overlap: both colours, blue only, red only and
    // neither. Had the red stayed below, this pixel would gain about 220 * 75 / 255 = 65 of red.
    EXPECT_EQ(edtest::pixelAt(canvas, 5, 5), over(kBlue, kGround));
    EXPECT_EQ(edtest::pixelAt(canvas, 25, 5), over(kBlue, kGround));
    EXPECT_EQ(edtest::pixelAt(canvas, 5, 25), kGround) << "nothing of tile 4 under tile 5's clear half";
    EXPECT_EQ(edtest::pixelAt(canvas, 25, 25), kGround);

    // The bytes are copied before the rebuild because canvas refers to the editor's own image,
    // which the rebuild draws into.
    const std::vector<uint8_t> painted = imagebytes::bytesOf(canvas);
    editor().rebuildCanvas();
    EXPECT_EQ(imagebytes::bytesOf(canvas), painted) << "a rebuild draws the same";
}

TEST_F(Editor, PlacingATileThatIsNotInTheTilesetIsAProgrammingError)
{
    // placeTile takes only a tile number, so the cell has to come from the cursor, which is set
    // over the map first.
    headless::setCursorClientPos(60, 60);
    ASSERT_TRUE(edtest::nextFrame());
    // The call runs in a child process, so the failed assertion ends that process and the editor
    // here remains usable for the second check. 16 is the first number past the tileset.
    EXPECT_DEATH(
        editor().placeTile(16),
        "Assertion failed: newTileNumber < mTileset.getMaxTileIndex\\(\\), file .*mapeditor.cpp, line " JOV_DIGITS);
    // As an unsigned value -1 becomes 4294967295, so the single upper bound also rejects negative
    // numbers.
    EXPECT_DEATH(editor().placeTile(uint32_t(-1)), "newTileNumber < mTileset.getMaxTileIndex\\(\\)");
}

// --- Selection.

TEST_F(Editor, SpaceStepsThroughTheTilesAndWrapsBothWays)
{
    // 4 + 11 = 15, the last of the 16 tiles, so the next press has to wrap.
    pressTimes(editor(), {plat::kVkSpace}, 11);
    EXPECT_EQ(editor().getCurrentTile(), 15);
    pressTimes(editor(), {plat::kVkSpace}, 1);
    EXPECT_EQ(editor().getCurrentTile(), 0) << "forward from the last tile";
    // Shift reverses the step; from 0 it must go to 15 and not below zero.
    pressTimes(editor(), {plat::kVkShift, plat::kVkSpace}, 1);
    EXPECT_EQ(editor().getCurrentTile(), 15) << "backward from tile 0";
    pressTimes(editor(), {plat::kVkShift, plat::kVkSpace}, 1);
    EXPECT_EQ(editor().getCurrentTile(), 14);
}

TEST_F(Editor, HeldSpaceRepeatsOnlyAfterItsCountdown)
{
    headless::setKeyDown(plat::kVkSpace, true);
    // Just over the 0.3 s that the countdown holds after construction, so this frame makes the
    // first step.
    ASSERT_TRUE(edtest::nextFrame(0.31));
    editor().update();
    ASSERT_EQ(editor().getCurrentTile(), 5);
    for (int i = 0; i < 5; ++i) {  // 0.1 s: the countdown has 0.3 s
        ASSERT_TRUE(edtest::nextFrame(0.02));
        editor().update();
    }
    EXPECT_EQ(editor().getCurrentTile(), 5);
    // The five short frames used 0.1 s of the restarted 0.3 s and left 0.2 s; another 0.21 s runs
    // it out and gives exactly one more step.
    ASSERT_TRUE(edtest::nextFrame(0.21));
    editor().update();
    EXPECT_EQ(editor().getCurrentTile(), 6);
}

TEST_F(Editor, KeysThatDoNothingLeaveTheScreenClean)
{
    // Ctrl and the letters appear only apart from each other, since E or O together with Ctrl
    // would open a dialog. The empty set stands for a frame without input.
    const std::vector<int> idle[] = {{plat::kVkShift}, {plat::kVkControl}, {'E'}, {'O'}, {'Q'}, {}};
    for (const auto& keys : idle) {
        // Clears the flag before each set of keys, so a set that marks the screen is caught by
        // itself and cannot hide behind an earlier one.
        editor().draw();
        frameWith(editor(), keys, kAfterAnyDelay);
        EXPECT_FALSE(editor().isDirty());
        EXPECT_EQ(editor().getCurrentTile(), 4);
    }
    EXPECT_TRUE(headless::dialogs().empty());
}

// --- Scrolling.

TEST_F(Editor, ScrollingStopsOneShortOfTheCanvasEdge)
{
    // The legs run one after another on the same editor, each from where the last one stopped.
    // Vertically the limit is 1923: 120 steps of 16 give 1920, the next is cut from 1936 to 1923,
    // 120 steps back leave 3, and one more stops at 0 instead of -13. Horizontally the limit is
    // 1453: 90 steps give 1440, the next is cut to 1453, and 90 steps back leave 13.
    struct Leg {
        int key;
        int presses;
        int32_t expected;  // after the presses
        bool vertical;
    } legs[] = {
        {plat::kVkDown, 120, 120 * layout::kKeyStep, true},
        {plat::kVkDown, 1, layout::kMaxScrollY, true},
        {plat::kVkDown, 1, layout::kMaxScrollY, true},
        {plat::kVkUp, 1, layout::kMaxScrollY - layout::kKeyStep, true},
        {plat::kVkUp, 119, layout::kMaxScrollY - 120 * layout::kKeyStep, true},
        {plat::kVkUp, 1, 0, true},
        {plat::kVkRight, 90, 90 * layout::kKeyStep, false},
        {plat::kVkRight, 1, layout::kMaxScrollX, false},
        {plat::kVkRight, 5, layout::kMaxScrollX, false},
        {plat::kVkLeft, 1, layout::kMaxScrollX - layout::kKeyStep, false},
        {plat::kVkLeft, 89, layout::kMaxScrollX - 90 * layout::kKeyStep, false},
        {plat::kVkLeft, 1, 0, false},
    };
    for (const Leg& leg : legs) {
        // Each frame lasts 0.06 s, a little over the arrows' 0.05 s delay, so each press scrolls
        // once.
        for (int i = 0; i < leg.presses; ++i)
            frameWith(editor(), {leg.key}, 0.06);
        const int32_t scroll = leg.vertical ? editor().getScrollY() : editor().getScrollX();
        ASSERT_EQ(scroll, leg.expected) << "key " << leg.key;
    }
}

TEST_F(Editor, ScrollAtTheLimitStillMarksTheScreen)
{
    for (int key : {plat::kVkUp, plat::kVkLeft}) {
        // The flag has to be clear beforehand, or the check could not tell that the arrow set it
        // although the scroll stayed at 0.
        editor().draw();
        frameWith(editor(), {key}, 0.06);
        EXPECT_EQ(editor().getScrollX(), 0);
        EXPECT_EQ(editor().getScrollY(), 0);
        EXPECT_TRUE(editor().isDirty()) << "key " << key;
    }
}

TEST_F(Editor, ViewAtTheLargestScrollShowsTheCanvasUpToOnePixelShort)
{
    // Cell (63, 80) holds a missing number: its mark reaches the cell's
    // last pixel column and row.
    edtest::writeBytes("maps/corner.bkm",
                       edtest::mapFileBytes([](int32_t c, int32_t r) { return c == 63 && r == 80 ? 999 : 0; }));
    editor().loadMap("maps/corner.bkm");
    // More presses than needed: 125 * 16 = 2000 passes the limit of 1923, and the 95 to the right
    // give 1520 against 1453. The extra ones end at the limit.
    for (int i = 0; i < 125; ++i)
        frameWith(editor(), {plat::kVkDown}, 0.06);
    for (int i = 0; i < 95; ++i)
        frameWith(editor(), {plat::kVkRight}, 0.06);
    ASSERT_EQ(editor().getScrollX(), layout::kMaxScrollX);
    ASSERT_EQ(editor().getScrollY(), layout::kMaxScrollY);
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    const Image& canvas = editor().getCanvas();
    // View pixel (593, 667) is canvas pixel (2046, 2590).
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewRight - 1, layout::kViewBottom - 1),
              edtest::rgbOf(edtest::pixelAt(canvas, 2046, 2590)));
    // The view's first pixel shows the canvas at the scroll offset itself, here (1453, 1923).
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewLeft, layout::kViewTop),
              edtest::rgbOf(edtest::pixelAt(canvas, layout::kMaxScrollX, layout::kMaxScrollY)));
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewRight, layout::kViewBottom - 1), edtest::rgbOf(kBackground))
        << "the view ends at x 644";
}

// --- File commands from the keyboard.

TEST_F(Editor, CtrlRunsTheFirstOfOSAndE)
{
    // Three commands are held at once and one dialog results, so the first in the order O, S, E
    // ends the search. The later steps drop the leading key to bring the next one forward.
    frameWith(editor(), {plat::kVkControl, 'O', 'S', 'E'}, kAfterAnyDelay);
    ASSERT_EQ(headless::dialogs().size(), 1u);
    EXPECT_EQ(headless::dialogs()[0].title, "Open Brisoka Map");

    // Dialog records add up over the test; a count that grows by one per frame shows that a single
    // command ran each time.
    frameWith(editor(), {plat::kVkControl, 'S', 'E'}, kAfterAnyDelay);
    ASSERT_EQ(headless::dialogs().size(), 2u);
    EXPECT_EQ(headless::dialogs()[1].title, "Save Brisoka Map");

    // E has no repeat delay, so the default frame time is enough here.
    frameWith(editor(), {plat::kVkControl, 'E'});
    ASSERT_EQ(headless::dialogs().size(), 3u);
    EXPECT_EQ(headless::dialogs()[2].title, "Export Brisoka Map");
}

TEST_F(Editor, LettersWithoutCtrlRunNothing)
{
    // The time passed rules out the countdowns as the reason that nothing opens; only the missing
    // Ctrl is left.
    frameWith(editor(), {'O', 'S', 'E'}, kAfterAnyDelay);
    EXPECT_TRUE(headless::dialogs().empty());
}

TEST_F(Editor, HeldCtrlEExportsAgainOnTheNextFrame)
{
    headless::setKeyDown(plat::kVkControl, true);
    headless::setKeyDown('E', true);
    // Neither key is released between the frames. With a delay of 0, E fires in both, giving two
    // dialogs.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(edtest::nextFrame());
        editor().update();
    }
    EXPECT_EQ(headless::dialogs().size(), 2u);
}

TEST_F(Editor, HeldCtrlODoesNotReopenBeforeItsCountdown)
{
    headless::setKeyDown(plat::kVkControl, true);
    headless::setKeyDown('O', true);
    ASSERT_TRUE(edtest::nextFrame(kAfterAnyDelay));
    editor().update();
    // O restarts its 0.5 s countdown when it fires, so after 0.1 s there are still 0.4 s to go.
    ASSERT_TRUE(edtest::nextFrame(0.1));
    editor().update();
    EXPECT_EQ(headless::dialogs().size(), 1u);
}

// --- The screen.

TEST_F(Editor, DrawWhenNothingChangedPresentsNothing)
{
    // A new editor starts dirty, so this first draw does present; the count is taken after it.
    editor().draw();
    const int presents = headless::presentCount();
    EXPECT_FALSE(editor().isDirty());
    editor().draw();
    EXPECT_EQ(headless::presentCount(), presents);
}

TEST_F(Editor, FrameShowsBackgroundViewAndPreview)
{
    clickAt(editor(), 60, 60);  // cell (0, 0) gets tile 4
    // The test compares with the count before the draw, so earlier presents do not matter.
    const int presents = headless::presentCount();
    editor().draw();
    EXPECT_EQ(headless::presentCount(), presents + 1);
    const headless::Frame& frame = headless::lastFrame();
    ASSERT_EQ(frame.width, layout::kScreenWidth);
    ASSERT_EQ(frame.height, layout::kScreenHeight);
    const uint32_t background = edtest::rgbOf(kBackground);
    EXPECT_EQ(edtest::frameRgb(frame, 10, 10), background);
    EXPECT_EQ(edtest::frameRgb(frame, 1000, 700), background);
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewLeft - 1, layout::kViewTop - 1), background);
    EXPECT_EQ(edtest::frameRgb(frame, 55, 55), edtest::rgbOf(edtest::tileColor(4, 0))) << "painted cell";
    // x 100 is canvas x 50, in column 1 beside the painted cell, so it still shows tile 0.
    EXPECT_EQ(edtest::frameRgb(frame, 100, 55), edtest::rgbOf(edtest::tileColor(0, 0))) << "ground";
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewRight - 1, layout::kViewBottom - 1),
              edtest::rgbOf(edtest::tileColor(0, 0)))
        << "last view pixel";
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewRight, 300), background);
    EXPECT_EQ(edtest::frameRgb(frame, 300, layout::kViewBottom), background);
    // This is the image the preview must show pixel for pixel. It is 100 pixels wide and high, so
    // (99, 99) belongs at the preview's last pixel and (50, 50) at its middle.
    const Image& preview = *editor().getTileset().getTile(4, false);
    constexpr int32_t kPreviewRight = layout::kPreviewLeft + layout::kPreviewSize;
    constexpr int32_t kPreviewBottom = layout::kPreviewTop + layout::kPreviewSize;
    EXPECT_EQ(edtest::frameRgb(frame, layout::kPreviewLeft, layout::kPreviewTop),
              edtest::rgbOf(edtest::pixelAt(preview, 0, 0)))
        << "preview";
    EXPECT_EQ(edtest::frameRgb(frame, kPreviewRight - 1, kPreviewBottom - 1),
              edtest::rgbOf(edtest::pixelAt(preview, 99, 99)))
        << "preview";
    EXPECT_EQ(edtest::frameRgb(frame, layout::kPreviewMiddleX, layout::kPreviewMiddleY),
              edtest::rgbOf(edtest::pixelAt(preview, 50, 50)))
        << "preview";
    // Guards against a preview that shows the ground tile whatever is selected.
    EXPECT_NE(edtest::frameRgb(frame, layout::kPreviewMiddleX, layout::kPreviewMiddleY),
              edtest::frameRgb(frame, 100, 55))
        << "not tile 0's";
    EXPECT_EQ(edtest::frameRgb(frame, kPreviewRight, 100), background);
}

// Compares the whole label area with a picture of the text computed here, for tile numbers of one,
// two and three digits.
class EditorCaption : public edtest::EditorTest, public ::testing::WithParamInterface<int32_t> {
protected:
    // 128 tiles, so that three-digit numbers name a tile.
    void writeData() override
    {
        // 32 * 4 = 128 tiles, numbered up to 127, so reaching 123 from tile 4 takes 119 presses
        // without a wrap.
        edtest::writeSolidTileset("tiles/worldtile.png", 32, 4);
        edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, kBackground);
    }
};

// The label area in the text model: "Tile Number " from the left of (700,
// 170) - (800, 250); the number right-aligned at x 800, on the line below
// since in this model (8 pixels a character) not even one digit fits beside
// the 96-pixel label; the status line "untitled" 40 pixels below the top.
// Every non-blank character is a glyph outline.
TEST_P(EditorCaption, LabelNumberAndStatusLineWhereTheLayoutPutsThem)
{
    const int32_t tile = GetParam();
    pressTimes(editor(), {plat::kVkSpace}, tile - 4);
    ASSERT_EQ(editor().getCurrentTile(), tile);
    editor().draw();

    // One character as the text model draws it: the top left corner of its box and the character
    // itself, which is needed only to skip blanks.
    struct Glyph {
        int32_t left, top;
        char c;
    };
    std::vector<Glyph> glyphs;
    // Places one box per byte, a fixed advance apart, so it suits only plain ASCII text such as
    // these lines.
    auto addText = [&](const std::string& text, int32_t left, int32_t top) {
        for (size_t i = 0; i < text.size(); ++i)
            glyphs.push_back(Glyph{left + headless::kGlyphAdvance * int32_t(i), top, text[i]});
    };
    const std::string number = std::to_string(tile);
    addText("Tile Number ", layout::kLabelLeft, layout::kLabelTop);
    // Right-aligned means the start moves left with the length: 123 begins at 800 - 3 * 8 = 776.
    // The label ends at 700 + 96 = 796, which leaves 4 pixels, too few for a digit.
    addText(number, layout::kLabelRight - headless::kGlyphAdvance * int32_t(number.size()),
            layout::kLabelTop + headless::kGlyphHeight);
    addText("untitled", layout::kLabelLeft, layout::kStatusLineTop);
    // True only for the one-pixel border of a box; the inside of a box and the gaps between boxes
    // must show the background.
    auto onOutline = [&](int32_t x, int32_t y) {
        for (const Glyph& g : glyphs) {
            if (g.c == ' ')
                continue;
            // The right and bottom edges are the last pixels inside the box, hence the minus one.
            const int32_t right = g.left + headless::kGlyphWidth - 1;
            const int32_t bottom = g.top + headless::kGlyphHeight - 1;
            const bool inside = x >= g.left && x <= right && y >= g.top && y <= bottom;
            if (inside && (x == g.left || x == right || y == g.top || y == bottom))
                return true;
        }
        return false;
    };

    const headless::Frame& frame = headless::lastFrame();
    const uint32_t black = 0x000000;
    // The scan reaches 10 pixels beyond the label area on all four sides, so text that spills over
    // its border fails too.
    for (int32_t y = 160; y < 260; ++y) {
        for (int32_t x = 690; x < 810; ++x) {
            const uint32_t expected = onOutline(x, y) ? black : edtest::rgbOf(kBackground);
            ASSERT_EQ(edtest::frameRgb(frame, x, y), expected) << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, EditorCaption, ::testing::Values(7, 42, 123),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return std::to_string(info.param); });

// Only tiles 0 to 3 exist, so the initial selection of 4 is one past the end.
class EditorFewTiles : public edtest::EditorTest {
protected:
    void writeData() override
    {
        edtest::writeSolidTileset("tiles/worldtile.png", 4, 1);
        edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, kBackground);
    }
};

TEST_F(EditorFewTiles, SelectionThatNamesNoTileShowsBackgroundAndPaintsNothing)
{
    ASSERT_EQ(editor().getCurrentTile(), 4);
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), layout::kPreviewMiddleX, layout::kPreviewMiddleY),
              edtest::rgbOf(kBackground));

    const std::vector<uint8_t> canvasBefore = bytesOf(editor().getCanvas());
    // placeTile asserts that its number is in the tileset, so the click has to notice the missing
    // tile before it gets there. The screen is still marked, as for a click outside the map.
    clickAt(editor(), 60, 60);
    EXPECT_EQ(editor().getCells()[0], 0);
    EXPECT_TRUE(editor().isDirty());
    EXPECT_TRUE(bytesOf(editor().getCanvas()) == canvasBefore);

    // Backward from 4 lands on 3, the last tile; forward from 4 wraps to 0.
    pressTimes(editor(), {plat::kVkShift, plat::kVkSpace}, 1);
    EXPECT_EQ(editor().getCurrentTile(), 3);
    editor().draw();
    const Image& preview = *editor().getTileset().getTile(3, false);
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), layout::kPreviewMiddleX, layout::kPreviewMiddleY),
              edtest::rgbOf(edtest::pixelAt(preview, 50, 50)));
}

TEST_F(EditorFewTiles, ForwardFromAnUnnamedSelectionWrapsToZero)
{
    // 4 + 1 = 5 is past the last tile and must give 0; a wrap by remainder would give 5 % 4 = 1.
    pressTimes(editor(), {plat::kVkSpace}, 1);
    EXPECT_EQ(editor().getCurrentTile(), 0);
}

// Same as the usual data except for the background, which has three bytes a pixel instead of four
// and must be converted for the screen.
class EditorBackground24 : public edtest::EditorTest {
protected:
    void writeData() override
    {
        edtest::writeSolidTileset("tiles/worldtile.png", 8, 2);
        edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 24, kBackground);
    }
};

TEST_F(EditorBackground24, TwentyFourBitBackgroundIsDrawnConverted)
{
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    EXPECT_EQ(edtest::frameRgb(frame, 10, 10), edtest::rgbOf(kBackground));
    // The far corner shows that the picture still covers the whole screen after the conversion.
    EXPECT_EQ(edtest::frameRgb(frame, layout::kScreenWidth - 1, layout::kScreenHeight - 1), edtest::rgbOf(kBackground));
    EXPECT_EQ(edtest::frameRgb(frame, 55, 55), edtest::rgbOf(edtest::tileColor(0, 0)));
}

class EditorNoBackground : public edtest::EditorTest {
protected:
    // Writes the tileset only; the absent picture is the condition under test.
    void writeData() override { edtest::writeSolidTileset("tiles/worldtile.png", 8, 2); }
};

// The editor runs on: one warning names the file and why, and a plain light
// backdrop takes the picture's place, so the label area stays readable.
TEST_F(EditorNoBackground, MissingBackgroundIsSaidOnceAndReplacedByABackdrop)
{
    // The box is already there when the test body starts, so the warning comes from setting up the
    // editor and not from drawing.
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.caption, "Brisoka Level Ed");
    EXPECT_EQ(box.text, "Could not load images/UIBackground.bmp: cannot open: No such file or directory. The editor "
                        "goes on without it.");
    // The type also carries other flags, so the mask keeps only the icon bits for the comparison.
    EXPECT_EQ(box.type & plat::kMbIconMask, plat::kMbIconWarning);
    editor().draw();
    editor().draw();
    EXPECT_EQ(headless::messageBoxes().size(), 1u) << "once";
    const headless::Frame& frame = headless::lastFrame();
    const uint32_t backdrop = 0xC8C8C8;
    // The two outer points show that the backdrop reaches the far corner; the third lies just
    // inside the label area's lower right, where no text stands here.
    for (const auto& [x, y] : {std::pair{10, 10},
                               {layout::kScreenWidth - 1, layout::kScreenHeight - 1},
                               {layout::kLabelRight - 2, layout::kLabelBottom - 2}})
        EXPECT_EQ(edtest::frameRgb(frame, x, y), backdrop) << x << ", " << y;
    // The map and the preview are still drawn over the backdrop, so losing the picture costs
    // nothing else.
    EXPECT_EQ(edtest::frameRgb(frame, 55, 55), edtest::rgbOf(edtest::tileColor(0, 0)));
    const Image& preview = *editor().getTileset().getTile(4, false);
    EXPECT_EQ(edtest::frameRgb(frame, layout::kPreviewMiddleX, layout::kPreviewMiddleY),
              edtest::rgbOf(edtest::pixelAt(preview, 50, 50)));
}

TEST_F(Editor, CellsThatNameNoTileShowTheGroundWithAMark)
{
    // The three bad numbers are the first past the 16 tiles, the one just below zero, and the
    // smallest 32-bit integer, which cannot be negated without overflow.
    edtest::writeBytes("maps/odd.bkm", edtest::mapFileBytes([](int32_t c, int32_t r) {
                           if (r != 0)
                               return 0;
                           return c == 1 ? 16 : c == 2 ? -1 : c == 3 ? INT32_MIN : 0;
                       }));
    editor().loadMap("maps/odd.bkm");
    const Image& canvas = editor().getCanvas();
    const Rgba ground = edtest::tileColor(0, 0);
    const Rgba red{255, 0, 0, 255};
    for (int32_t column : {1, 2, 3}) {
        const int32_t left = column * 32;
        // The mark is a red cross along both diagonals of the cell, so at row i it covers pixels i
        // and 31 - i. The rows 0 and 31 check its ends in the corners, row 10 a point between.
        for (int32_t i : {0, 10, 31}) {
            EXPECT_EQ(edtest::rgbOf(edtest::pixelAt(canvas, left + i, i)), edtest::rgbOf(red)) << column;
            EXPECT_EQ(edtest::rgbOf(edtest::pixelAt(canvas, left + 31 - i, i)), edtest::rgbOf(red)) << column;
        }
        // At row 3 the diagonals pass through pixels 3 and 28, so pixel 16 is clear of the mark.
        EXPECT_EQ(edtest::pixelAt(canvas, left + 16, 3), ground) << "the ground around the mark";
    }
    EXPECT_EQ(edtest::pixelAt(canvas, 0, 0), ground) << "a cell of 0 is unmarked";
    // In a marked cell (10, 10) would be red, so this shows that the cell after the last bad one
    // has no cross.
    EXPECT_EQ(edtest::pixelAt(canvas, 4 * 32 + 10, 10), ground);
    EXPECT_EQ(editor().getCells()[cellIndex(2, 0)], -1) << "the number is kept as loaded";
}

// A loaded map whose cells name no tile says how many on the label area's
// last line: at once, and again whenever the cursor is off the map, until
// the next load.
TEST_F(Editor, LoadedCellsThatNameNoTileAreCountedUntilTheNextLoad)
{
    // The line's marks for a text: a glyph box per character but a blank,
    // cut to the label area.
    const auto marks = [](const std::string& text) {
        // Counting first bytes gives one glyph per visible character even where UTF-8 needs
        // several bytes for it.
        std::string points;  // the first byte of each code point
        // In UTF-8 the bytes after the first have 10 as their top bits and are skipped. The middle
        // dot U+00B7 is C2 B7, so only C2 is kept and it counts once.
        for (char byte : text)
            if ((uint8_t(byte) & 0xC0) != 0x80)
                points += byte;
        std::string out;
        // Slots begin at x 700 and follow every 8 pixels while they start left of 800, which makes
        // 13. A shorter text is filled up with dots and a longer one is cut: "1 cell names no
        // tile" becomes "#.####.#####.".
        for (size_t k = 0; layout::kLabelLeft + int32_t(k) * headless::kGlyphAdvance < layout::kLabelRight; ++k)
            out += k < points.size() && points[k] != ' ' ? '#' : '.';
        return out;
    };
    // One map with its expected text. The order matters: the map without bad cells comes last,
    // after one where all 64 * 81 = 5184 are bad, so a count that was not reset would show.
    const struct {
        const char* name;
        std::function<int32_t(int32_t, int32_t)> cells;
        const char* text;
    } cases[] = {
        {"one", [](int32_t c, int32_t r) { return c == 5 && r == 7 ? 16 : 0; }, "1 cell names no tile"},
        {"three",
         [](int32_t c, int32_t r) {
             // The array has three entries and is indexed only once c < 3 is known; the other
             // cells hold 3, a tile that exists.
             return r == 0 && c < 3 ? std::array<int32_t, 3>{-1, 16, INT32_MIN}[size_t(c)] : 3;
         },
         "3 cells name no tile"},
        {"every cell", [](int32_t, int32_t) { return 1000; }, "5184 cells name no tile"},
        {"none, after every cell did", [](int32_t c, int32_t r) { return (c + r) % 16; }, ""},
    };
    // Near the right edge of the window, well outside the map view.
    const int32_t offX = layout::kScreenWidth - 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edtest::writeBytes("maps/map.bkm", edtest::mapFileBytes(c.cells));
        // The cursor rests over a cell during the load, and no frame runs before the draw, so the
        // count has to take the place of the cell's own text by itself.
        headless::setCursorClientPos(edtest::cellX(2), edtest::cellY(2));
        editor().loadMap("maps/map.bkm");
        editor().draw();
        EXPECT_EQ(edtest::glyphsOnLine(layout::kCursorLineTop), marks(c.text)) << "at once, over the map";
        // This is a different cell from the one at the load: the count gives way when the cursor
        // moves.
        edtest::frameAt(editor(), edtest::cellX(3), edtest::cellY(2), {});
        editor().draw();
        EXPECT_EQ(edtest::glyphsOnLine(layout::kCursorLineTop),
                  marks("3, 2 \u00b7 " + std::to_string(editor().getCells()[cellIndex(3, 2)])))
            << "the cell under the cursor once it moves";
        // Leaving the map must bring the count back without another load; for the last map the
        // line is empty instead.
        edtest::frameAt(editor(), offX, 10, {});
        editor().draw();
        EXPECT_EQ(edtest::glyphsOnLine(layout::kCursorLineTop), marks(c.text)) << "again off the map";
    }
    // The screen shows only the first 13 characters, and as boxes rather than letters, so the full
    // wording is checked on the function itself. One takes the singular, and zero gives no text.
    EXPECT_EQ(missingTilesText(1), "1 cell names no tile");
    EXPECT_EQ(missingTilesText(3), "3 cells name no tile");
    EXPECT_EQ(missingTilesText(0), "");
}
