// Undo and redo in the editor: strokes as steps, the keys, the canvas drawn
// again as a rebuild draws it, and the modified state they leave.
#include "mapcanvas.h"
#include "mapeditor.h"

#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

using edtest::Rgba;

namespace {

using namespace keys;
using edtest::frameWith;
using edtest::kAfterAnyDelay;

// One stroke: the button held from the first point to the last, a frame at
// each, then let go (the editor sees that on the next frame).
void stroke(MapEditor& editor, const std::vector<plat::Point>& points, int button = kLeftButton)
{
    headless::setKeyDown(button, true);
    for (const plat::Point& point : points) {
        headless::setCursorClientPos(point.x, point.y);
        ASSERT_TRUE(edtest::nextFrame());
        editor.update();
    }
    headless::setKeyDown(button, false);
    ASSERT_TRUE(edtest::nextFrame());
    editor.update();
}

void undoKey(MapEditor& editor)
{
    frameWith(editor, {kCtrl, kKeyZ}, kAfterAnyDelay);
}

void redoKey(MapEditor& editor)
{
    frameWith(editor, {kCtrl, kKeyY}, kAfterAnyDelay);
}

std::vector<uint8_t> canvasBytes(const Image& canvas)
{
    const uint8_t* first = canvas.getLinePtr(0);
    return std::vector<uint8_t>(first, first + size_t(canvas.getPitch()) * size_t(canvas.getHeight()));
}

// Tile 0 ground; tile 4 red on its left half; tile 5 half-opaque blue on its
// top half; tile 6 opaque yellow: a cell drawn over what it showed, not
// afresh, shows.
class Undo : public edtest::EditorTest {
protected:
    void writeData() override
    {
        edtest::writePng("tiles/worldtile.png", 8 * 32, 32, [](int32_t x, int32_t y) {
            const int32_t tile = x / 32;
            const int32_t u = x % 32;
            if (tile == 0)
                return Rgba{0, 200, 0, 255};
            if (tile == 4 && u < 16)
                return Rgba{220, 0, 0, 255};
            if (tile == 5 && y < 16)
                return Rgba{0, 0, 230, 180};
            if (tile == 6)
                return Rgba{240, 240, 0, 255};
            return Rgba{50, 50, 50, 0};
        });
        edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, kBackground);
    }

    // The canvas a fresh editor draws for these cells (by loading them).
    std::vector<uint8_t> rebuiltCanvas(const MapCells& cells)
    {
        const std::string path = mDir + "/reference.bkm";
        edtest::writeBytes(path, edtest::mapFileBytes([&](int32_t c, int32_t r) { return cells[cellIndex(c, r)]; }));
        MapEditor reference;
        reference.init("tiles/worldtile.png");
        reference.loadMap(path.c_str());
        EXPECT_EQ(reference.getCells(), cells);
        return canvasBytes(reference.getCanvas());
    }

    void selectTile(int32_t tile)
    {
        while (editor().getCurrentTile() != tile)
            frameWith(editor(), {kSpace}, kAfterAnyDelay);
    }

    int32_t cell(int32_t column, int32_t row) { return editor().getCells()[cellIndex(column, row)]; }
};

}  // namespace

TEST_F(Undo, StrokeIsOneStepAndUndoDrawsTheCellsAsARebuild)
{
    // A loaded map with a number that names no tile and a translucent tile.
    const std::string path = mDir + "/maps/start.bkm";
    edtest::writeBytes(path, edtest::mapFileBytes([](int32_t c, int32_t r) {
                           return c == 0 && r == 0 ? -1 : c == 1 && r == 0 ? 5 : 0;
                       }));
    editor().loadMap(path.c_str());
    const MapCells loaded = editor().getCells();
    const std::vector<uint8_t> loadedCanvas = canvasBytes(editor().getCanvas());

    // One stroke over three cells, drawn as a rebuild draws them: nothing of
    // the mark or of tile 5 stays in sight.
    stroke(editor(), {{60, 60}, {100, 60}, {140, 60}});
    EXPECT_EQ(cell(0, 0), 4);
    EXPECT_EQ(cell(1, 0), 4);
    EXPECT_EQ(cell(2, 0), 4);
    const MapCells painted = editor().getCells();
    EXPECT_EQ(canvasBytes(editor().getCanvas()), rebuiltCanvas(painted)) << "painting draws as a rebuild does";
    EXPECT_TRUE(editor().isModified());

    undoKey(editor());
    EXPECT_EQ(editor().getCells(), loaded) << "the whole stroke at once";
    EXPECT_EQ(canvasBytes(editor().getCanvas()), loadedCanvas) << "the missing-tile mark and tile 5 drawn again";
    EXPECT_FALSE(editor().isModified()) << "back at the loaded cells";
    EXPECT_TRUE(editor().isDirty());

    redoKey(editor());
    EXPECT_EQ(editor().getCells(), painted);
    EXPECT_EQ(canvasBytes(editor().getCanvas()), rebuiltCanvas(painted)) << "redo draws as a rebuild does";
    EXPECT_TRUE(editor().isModified());

    // Frames that draw show it too.
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    const Rgba ground{0, 200, 0, 255};
    EXPECT_EQ(edtest::frameRgb(frame, 55, 55), edtest::rgbOf(Rgba{220, 0, 0, 255}))
        << "tile 4's opaque red half as it is";
    EXPECT_EQ(edtest::frameRgb(frame, 75, 55), edtest::rgbOf(ground)) << "its clear half shows the ground alone";
    EXPECT_EQ(edtest::frameRgb(frame, 90, 55), edtest::frameRgb(frame, 55, 55))
        << "cell (1, 0) the same: tile 5 is not in sight under it";
}

TEST_F(Undo, EachStrokeOrButtonIsItsOwnStep)
{
    stroke(editor(), {{60, 60}});
    selectTile(6);
    stroke(editor(), {{60, 60}, {100, 60}});
    stroke(editor(), {{100, 60}}, kRightButton);
    // A stroke that paints a cell with the number it holds changes nothing
    // and is not a step.
    stroke(editor(), {{300, 300}}, kRightButton);
    EXPECT_EQ(editor().getHistory().undoCount(), 3u);

    // Left held while right goes down: still the left stroke; left let go
    // with right held: a right stroke begins.
    headless::setKeyDown(kLeftButton, true);
    headless::setCursorClientPos(140, 60);
    frameWith(editor(), {});
    headless::setKeyDown(kLeftButton, true);
    frameWith(editor(), {kRightButton});
    headless::setKeyDown(kLeftButton, false);
    headless::setCursorClientPos(180, 60);
    headless::setKeyDown(kRightButton, true);
    ASSERT_TRUE(edtest::nextFrame());
    editor().update();
    headless::setKeyDown(kRightButton, false);
    ASSERT_TRUE(edtest::nextFrame());
    editor().update();
    EXPECT_EQ(cell(2, 0), 6);
    EXPECT_EQ(editor().getHistory().undoCount(), 4u) << "the right stroke over ground changed nothing";

    const std::vector<int32_t> expected[] = {{6, 0, 6, 0}, {6, 0, 0, 0}, {6, 6, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}};
    for (const std::vector<int32_t>& row : expected) {
        for (int32_t column = 0; column < 4; ++column)
            EXPECT_EQ(cell(column, 0), row[size_t(column)]) << "column " << column;
        undoKey(editor());
    }
    EXPECT_EQ(canvasBytes(editor().getCanvas()), rebuiltCanvas(editor().getCells()));
    EXPECT_FALSE(editor().isModified());
}

TEST_F(Undo, NewStrokeEndsTheRedoSteps)
{
    stroke(editor(), {{60, 60}});
    stroke(editor(), {{100, 60}});
    undoKey(editor());
    stroke(editor(), {{140, 60}});
    redoKey(editor());
    EXPECT_EQ(cell(1, 0), 0) << "nothing to redo";
    EXPECT_EQ(cell(2, 0), 4);
    undoKey(editor());
    undoKey(editor());
    EXPECT_EQ(editor().getCells(), MapCells{});
}

TEST_F(Undo, KeysAndTheirRepeat)
{
    for (int32_t x : {60, 92, 124, 156})  // columns 0 to 3
        stroke(editor(), {{x, 60}});
    struct Case {
        std::vector<int> keys;
        int32_t paintedAfter;  // cells of row 0 still painted
    };
    const Case cases[] = {
        {{kCtrl, kKeyZ}, 3},  {{kCtrl, kShift, kKeyZ}, 4}, {{kCtrl, kKeyZ}, 3}, {{kCtrl, kKeyY}, 4},
        {{kKeyZ}, 4},  // without Ctrl nothing
        {{kCtrl, kShift}, 4},
    };
    for (const Case& c : cases) {
        frameWith(editor(), c.keys, kAfterAnyDelay);
        int32_t painted = 0;
        for (int32_t column = 0; column < 4; ++column)
            painted += cell(column, 0) == 4;
        EXPECT_EQ(painted, c.paintedAfter);
    }

    // Held, Ctrl+Z acts every 0.3 s, as Space repeats.
    headless::setKeyDown(kCtrl, true);
    headless::setKeyDown(kKeyZ, true);
    ASSERT_TRUE(edtest::nextFrame(kAfterAnyDelay));
    editor().update();
    EXPECT_EQ(editor().getHistory().undoCount(), 3u);
    for (int i = 0; i < 14; ++i) {  // 0.28 s
        ASSERT_TRUE(edtest::nextFrame(0.02));
        editor().update();
    }
    EXPECT_EQ(editor().getHistory().undoCount(), 3u) << "not before its countdown";
    ASSERT_TRUE(edtest::nextFrame(0.03));
    editor().update();
    EXPECT_EQ(editor().getHistory().undoCount(), 2u);
    headless::releaseAllKeys();
}

TEST_F(Undo, ButtonsAndTheSpecifiedKeysComeFirst)
{
    stroke(editor(), {{60, 60}, {100, 60}});
    // While a button is held no key command runs (with Ctrl the left button
    // selects); Ctrl+O runs before Ctrl+Z.
    headless::setCursorClientPos(100, 60);
    frameWith(editor(), {kRightButton, kCtrl, kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(cell(0, 0), 4);
    EXPECT_EQ(cell(1, 0), 0) << "the right button's paint, no undo";
    frameWith(editor(), {});
    frameWith(editor(), {kLeftButton, kCtrl, kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(cell(1, 0), 0) << "a selection, no paint and no undo";
    headless::queueMessageBoxAnswer(plat::kIdCancel);
    frameWith(editor(), {kCtrl, 'O', kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(cell(1, 0), 0) << "the frame's one action was the open";
    EXPECT_EQ(headless::messageBoxes().size(), 1u);
    frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(cell(1, 0), 4) << "the right button's stroke undone";
}

TEST_F(Undo, LoadStartsANewHistory)
{
    stroke(editor(), {{60, 60}});
    const std::string path = mDir + "/maps/other.bkm";
    edtest::writeBytes(path, edtest::mapFileBytes([](int32_t c, int32_t) { return c == 5 ? 6 : 0; }));
    editor().loadMap(path.c_str());
    const MapCells loaded = editor().getCells();
    undoKey(editor());
    EXPECT_EQ(editor().getCells(), loaded) << "undo never crosses a load";
    EXPECT_FALSE(editor().isModified());

    // A refused file changes nothing, the history included.
    stroke(editor(), {{60, 60}});
    edtest::writeBytes(path, edtest::mapFileBytes([](int32_t, int32_t) { return 0; }, 2));
    editor().loadMap(path.c_str());
    EXPECT_TRUE(editor().isModified());
    undoKey(editor());
    EXPECT_EQ(editor().getCells(), loaded);
}

// --- The modified state through saves.

TEST_F(Undo, ModifiedStateFollowsSavesAndUndo)
{
    EXPECT_FALSE(editor().isModified()) << "after start-up";
    stroke(editor(), {{60, 60}});
    EXPECT_TRUE(editor().isModified());

    headless::queueDialogCancel();
    editor().saveMap();
    EXPECT_TRUE(editor().isModified()) << "a cancelled save";
    headless::queueDialogChoice(mDir + "/no-such-folder/x.bkm");
    editor().saveMap();
    EXPECT_TRUE(editor().isModified()) << "a failed save";
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    EXPECT_EQ(headless::messageBoxes()[0].caption, "Map Save Error");

    headless::queueDialogChoice(mDir + "/maps/a.bkm");
    editor().saveMap();
    EXPECT_FALSE(editor().isModified()) << "saved";
    headless::queueDialogChoice(mDir + "/maps/a.txt");
    editor().exportMap();
    EXPECT_FALSE(editor().isModified()) << "an export is not a save";

    stroke(editor(), {{100, 60}});
    EXPECT_TRUE(editor().isModified());
    undoKey(editor());
    EXPECT_FALSE(editor().isModified()) << "undone to the saved cells";
    undoKey(editor());
    EXPECT_TRUE(editor().isModified()) << "before the save";
    redoKey(editor());
    EXPECT_FALSE(editor().isModified());
}

// --- The canvas as a rebuild of the cells, whatever the tools did.

namespace {

// Tile 0 opaque ground with a texture; tile 1 a tree of leaves at every
// alpha; tile 2 a chest, opaque in its middle, transparent (but magenta)
// around it; tile 3 translucent blue over a nearly clear half; tiles 4 to 7
// partly transparent in varied colours.
edtest::Rgba overlayTilePixel(int32_t tile, int32_t u, int32_t v)
{
    switch (tile) {
    case 0: return Rgba{uint8_t(40 + 3 * u), uint8_t(120 + 2 * v), 30, 255};
    case 1: return Rgba{20, uint8_t(90 + 4 * u), uint8_t(10 + v), uint8_t((u * 13 + v * 7) % 256)};
    case 2: return u >= 8 && u < 24 && v >= 8 && v < 24 ? Rgba{150, 90, 30, 255} : Rgba{255, 0, 255, 0};
    case 3: return v < 16 ? Rgba{0, 0, 230, 128} : Rgba{200, 200, 200, 1};
    default:
        return Rgba{uint8_t(tile * 37 + u * 5), uint8_t(255 - v * 7), uint8_t(u ^ v),
                    uint8_t((u * 8 + v * 3 + tile * 40) % 256)};
    }
}

class UndoOverlays : public Undo {
protected:
    void writeData() override
    {
        Undo::writeData();
        edtest::writePng("tiles/worldtile.png", 8 * 32, 32,
                         [](int32_t x, int32_t y) { return overlayTilePixel(x / 32, x % 32, y); });
    }

    // The canvas drawn afresh from the editor's cells.
    std::vector<uint8_t> freshCanvas()
    {
        Image fresh;
        EXPECT_TRUE(fresh.create(MAPCOLUMNS * TILEWIDTH, MAPROWS * TILEHEIGHT, 4));
        drawMapCanvas(fresh, editor().getCells(), editor().getTileset().getTiles());
        return canvasBytes(fresh);
    }
};

// One thing done in the editor: a stroke through the cells (tile 0 with the
// right button), a fill at the first cell, a rectangle from the first cell
// to the second, an undo or a redo.
struct Act {
    enum Kind { Stroke, Fill, Rectangle, UndoKey, RedoKey } kind;
    int32_t tile = 0;
    std::vector<Cell> cells;
};

struct ActSequence {
    const char* name;
    std::vector<Act> acts;
};

void PrintTo(const ActSequence& sequence, std::ostream* out)
{
    *out << sequence.name;
}

plat::Point cellPoint(Cell cell)
{
    return plat::Point{layout::kViewLeft + cell.column * 32 + 16, layout::kViewTop + cell.row * 32 + 16};
}

Act strokeOf(int32_t tile, std::vector<Cell> cells)
{
    return Act{Act::Stroke, tile, std::move(cells)};
}
Act fillOf(int32_t tile, Cell cell)
{
    return Act{Act::Fill, tile, {cell}};
}
Act rectangleOf(int32_t tile, Cell from, Cell to)
{
    return Act{Act::Rectangle, tile, {from, to}};
}
const Act kUndo{Act::UndoKey, 0, {}};
const Act kRedo{Act::RedoKey, 0, {}};

const ActSequence kActSequences[] = {
    {"TreeThenChest", {strokeOf(1, {{1, 1}}), strokeOf(2, {{1, 1}})}},
    {"ChestTreeGroundUndoRedo",
     {strokeOf(2, {{2, 2}}), strokeOf(1, {{2, 2}}), strokeOf(0, {{2, 2}}), kUndo, kUndo, kRedo}},
    {"CrossingStrokes",
     {strokeOf(3, {{0, 3}, {8, 3}}), strokeOf(1, {{4, 0}, {4, 8}}), strokeOf(5, {{0, 0}, {8, 8}}),
      strokeOf(3, {{0, 3}, {8, 3}})}},
    {"FillsOverTranslucentTiles",
     {fillOf(1, {5, 5}), strokeOf(2, {{3, 3}, {6, 3}}), fillOf(3, {0, 0}), fillOf(4, {4, 3}), kUndo,
      fillOf(7, {4, 3})}},
    {"OverlappingRectangles",
     {rectangleOf(6, {1, 1}, {6, 5}), rectangleOf(7, {4, 3}, {9, 8}), rectangleOf(2, {10, 10}, {0, 0}), kUndo, kUndo,
      kRedo, kRedo}},
    {"UndoAndRedoBetweenTools",
     {strokeOf(1, {{0, 0}, {5, 5}}), fillOf(2, {10, 10}), rectangleOf(3, {2, 2}, {7, 4}), kUndo, kUndo, kUndo, kRedo,
      kRedo, strokeOf(4, {{3, 3}, {3, 6}}), kRedo, kUndo, kRedo, strokeOf(0, {{3, 4}, {6, 4}}), kUndo}},
};

class UndoOverlaysSequence : public UndoOverlays, public ::testing::WithParamInterface<ActSequence> {};

}  // namespace

// After every act the canvas is byte for byte the cells drawn afresh: no
// tile stays in sight under one painted over it, however the cells came
// to be.
TEST_P(UndoOverlaysSequence, CanvasIsAFreshDrawOfTheCellsAfterEveryAct)
{
    const MapCells start = editor().getCells();
    const std::vector<Act>& acts = GetParam().acts;
    for (size_t i = 0; i < acts.size(); ++i) {
        const Act& act = acts[i];
        if (act.tile != 0)
            selectTile(act.tile);
        switch (act.kind) {
        case Act::Stroke: {
            std::vector<plat::Point> points;
            for (const Cell& cell : act.cells)
                points.push_back(cellPoint(cell));
            stroke(editor(), points, act.tile == 0 ? kRightButton : kLeftButton);
            break;
        }
        case Act::Fill:
            headless::setCursorClientPos(cellPoint(act.cells[0]).x, cellPoint(act.cells[0]).y);
            frameWith(editor(), {kKeyF}, kAfterAnyDelay);
            break;
        case Act::Rectangle:
            headless::setKeyDown(kShift, true);
            headless::setKeyDown(kLeftButton, true);
            for (const Cell& corner : act.cells) {
                headless::setCursorClientPos(cellPoint(corner).x, cellPoint(corner).y);
                frameWith(editor(), {});
            }
            headless::releaseAllKeys();
            frameWith(editor(), {});
            break;
        case Act::UndoKey: undoKey(editor()); break;
        case Act::RedoKey: redoKey(editor()); break;
        }
        if (i == 0) {
            ASSERT_NE(editor().getCells(), start) << "the first act paints";
        }
        ASSERT_EQ(canvasBytes(editor().getCanvas()), freshCanvas()) << "after act " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, UndoOverlaysSequence, ::testing::ValuesIn(kActSequences),
                         [](const ::testing::TestParamInfo<ActSequence>& info) {
                             return std::string(info.param.name);
                         });
