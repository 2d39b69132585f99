// Chords typed faster than the frames: Ctrl (or Shift) goes up before the
// frame that sees the letter, and the chord still acts, once.
#include "mapeditor.h"

#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace keys;
using edtest::cellX;
using edtest::cellY;
using edtest::frameAt;
using edtest::frameWith;
using edtest::kAfterAnyDelay;

// Key events in order: a positive number presses that key, a negative one
// lets it go.
void events(std::initializer_list<int> keys)
{
    for (int key : keys)
        headless::setKeyDown(std::abs(key), key > 0);
}

class Chords : public edtest::EditorTest {
protected:
    // Events between two frames, then the frame (past every repeat
    // countdown) that sees them.
    void frameAfter(std::initializer_list<int> keys)
    {
        events(keys);
        frameWith(editor(), {}, kAfterAnyDelay);
    }

    // A frame that sees Ctrl (and Shift) held alone, as a fast hand's chord
    // often falls.
    void frameWithModifiers(std::initializer_list<int> modifiers)
    {
        events(modifiers);
        frameWith(editor(), {});
    }

    void paintCell()
    {
        frameAt(editor(), cellX(0), cellY(0), {kLeftButton});
        frameWith(editor(), {});
        ASSERT_EQ(cell(), 4);
    }

    int32_t cell() { return editor().getCells()[cellIndex(0, 0)]; }
    size_t undoCount() { return editor().getHistory().undoCount(); }
};

}  // namespace

TEST_F(Chords, CtrlZUpBeforeTheFrameUndoesOnce)
{
    frameAt(editor(), cellX(1), cellY(0), {kLeftButton});
    frameWith(editor(), {});
    paintCell();
    ASSERT_EQ(undoCount(), 2u);
    frameAfter({kCtrl, kKeyZ, -kCtrl, -kKeyZ});
    EXPECT_EQ(cell(), 0);
    frameWith(editor(), {}, kAfterAnyDelay);
    EXPECT_EQ(undoCount(), 1u) << "one undo, not two";

    paintCell();
    frameWithModifiers({kCtrl});
    frameAfter({kKeyZ, -kCtrl, -kKeyZ});
    EXPECT_EQ(cell(), 0) << "Ctrl seen alone a frame before Z";
    frameWith(editor(), {}, kAfterAnyDelay);
    EXPECT_EQ(undoCount(), 1u);
}

TEST_F(Chords, CtrlShiftZAndCtrlYRedo)
{
    paintCell();
    frameAfter({kCtrl, kKeyZ, -kCtrl, -kKeyZ});
    ASSERT_EQ(cell(), 0);
    frameWithModifiers({kCtrl, kShift});
    frameAfter({kKeyZ, -kShift, -kCtrl, -kKeyZ});
    EXPECT_EQ(cell(), 4) << "Ctrl+Shift+Z";
    frameAfter({kCtrl, kKeyZ, -kCtrl, -kKeyZ});
    ASSERT_EQ(cell(), 0);
    frameWithModifiers({kCtrl});
    frameAfter({kShift, kKeyZ, -kShift, -kCtrl, -kKeyZ});
    EXPECT_EQ(cell(), 4) << "Ctrl+Shift+Z, Shift pressed in the gap";
    frameAfter({kCtrl, kKeyZ, -kCtrl, -kKeyZ});
    ASSERT_EQ(cell(), 0);
    frameWithModifiers({kCtrl});
    frameAfter({kKeyY, -kCtrl, -kKeyY});
    EXPECT_EQ(cell(), 4) << "Ctrl+Y";
}

TEST_F(Chords, CtrlOSAndEOpenTheirDialogs)
{
    const struct {
        int key;
        const char* title;
    } rows[] = {{kKeyO, "Open Brisoka Map"}, {kKeyS, "Save Brisoka Map"}, {kKeyE, "Export Brisoka Map"}};
    size_t count = 0;
    for (const auto& row : rows) {
        frameWithModifiers({kCtrl});
        frameAfter({row.key, -kCtrl, -row.key});
        ASSERT_EQ(headless::dialogs().size(), ++count) << row.title;
        EXPECT_EQ(headless::dialogs().back().title, row.title);
    }
    frameAfter({kCtrl, kKeyS, -kCtrl, -kKeyS});
    ASSERT_EQ(headless::dialogs().size(), ++count);
    EXPECT_EQ(headless::dialogs().back().title, "Save Brisoka Map") << "all between two frames";
}

TEST_F(Chords, ALetterAfterCtrlWentUpIsNoChord)
{
    paintCell();
    frameAfter({kCtrl, -kCtrl});
    frameAfter({kKeyZ, -kKeyZ});
    EXPECT_EQ(cell(), 4);
    frameAfter({kCtrl, -kCtrl});
    frameAfter({kKeyS, -kKeyS});
    EXPECT_TRUE(headless::dialogs().empty());
}
