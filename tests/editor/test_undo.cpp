// Undo and redo in the editor: strokes as steps, the keys, the canvas drawn
// again as a rebuild draws it, and the modified state they leave.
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
    stroke(editor(), {{60, 60}});
    // While a button is held no key command runs; Ctrl+O runs before Ctrl+Z.
    headless::setCursorClientPos(100, 60);
    frameWith(editor(), {kLeftButton, kCtrl, kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(cell(0, 0), 4);
    EXPECT_EQ(cell(1, 0), 4);
    headless::queueMessageBoxAnswer(plat::kIdCancel);
    frameWith(editor(), {kCtrl, 'O', kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(cell(1, 0), 4) << "the frame's one action was the open";
    EXPECT_EQ(headless::messageBoxes().size(), 1u);
    frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(cell(1, 0), 0);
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
