// The editor's drawing shortcuts against what they shortcut: the canvas
// rebuild against drawing cell by cell, and the frame against copying the
// background, view, preview and caption whole.
#include "imagebytes.h"
#include "labels.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using imagebytes::bytesOf;

using imagebytes::fillImage;
using imagebytes::randomBytes;

// A tileset whose pixels have every kind of alpha, so that blending shows.
class EditorShortcuts : public edtest::EditorTest {
protected:
    void writeData() override
    {
        std::mt19937 rng(11);
        edtest::writePng("tiles/worldtile.png", 8 * TILEWIDTH, 2 * TILEHEIGHT, [&](int32_t, int32_t) {
            const uint32_t v = rng();
            const uint8_t alpha = v % 3 == 0 ? 0 : v % 3 == 1 ? 255 : uint8_t(v >> 24);
            return edtest::Rgba{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), alpha};
        });
        edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, kBackground);
    }

    void press(int key, int times)
    {
        for (int i = 0; i < times; ++i) {
            headless::setKeyDown(key, true);
            ASSERT_TRUE(edtest::nextFrame(0.51));
            editor().update();
            headless::setKeyDown(key, false);
        }
    }

    // Composes a frame and checks it against copying the whole background
    // and then view, preview and caption over what the back buffer held, as
    // the frame is defined. The back buffer holds noise before a test's first
    // frame, and afterwards the frame before (or another editor's).
    void expectFrameAsComposed(const char* what)
    {
        Image& back = *gWindow->getBackBuffer();
        const size_t bytes = size_t(back.getPitch()) * size_t(back.getHeight());
        if (!mNoiseShown) {
            fillImage(back, randomBytes(bytes, 12));
            mNoiseShown = true;
        }
        const uint8_t* held = back.getLinePtr(0);

        Image expected;
        ASSERT_TRUE(expected.create(back.getWidth(), back.getHeight(), 4));
        fillImage(expected, std::vector<uint8_t>(held, held + bytes));
        Image background;
        if (background.loadBMP("images/UIBackground.bmp")) {
            Rect backRect(0, 0, background.getWidth(), background.getHeight());
            expected.blit(background, 0, 0, &backRect);
        }
        Rect mapRect(editor().getScrollX(), editor().getScrollY(), editor().getScrollX() + layout::kViewWidth,
                     editor().getScrollY() + layout::kViewHeight);
        expected.blit(editor().getCanvas(), layout::kViewLeft, layout::kViewTop, &mapRect);
        const int32_t tile = editor().getCurrentTile();
        if (tile >= 0 && uint32_t(tile) < editor().getTileset().getMaxTileIndex()) {
            Rect texRect(0, 0, layout::kPreviewSize, layout::kPreviewSize);
            expected.blit(*editor().getTileset().getTile(uint32_t(tile), false), layout::kPreviewLeft,
                          layout::kPreviewTop, &texRect);
        }
        plat::setBkMode(expected.getDC(), plat::kBkTransparent);
        drawLabelArea(expected.getDC(),
                      plat::Box{layout::kLabelLeft, layout::kLabelTop, layout::kLabelRight, layout::kLabelBottom}, tile,
                      editor().getFileName(), editor().isModified());

        headless::setKeyDown(plat::kVkRButton, true);  // the right button over no cell: only marks the screen
        headless::setCursorClientPos(10, 10);
        ASSERT_TRUE(edtest::nextFrame());
        editor().update();
        headless::setKeyDown(plat::kVkRButton, false);
        editor().draw();
        EXPECT_EQ(bytesOf(back), bytesOf(expected)) << what;
    }

    bool mNoiseShown = false;
};

}  // namespace

// Cell by cell: tile 0 copied, the cell's tile blended over it; numbers
// that repeat, 0, and (left out of the comparison) numbers naming no tile.
TEST_F(EditorShortcuts, RebuildGivesTheCellByCellCanvas)
{
    std::mt19937 rng(13);
    std::vector<int32_t> cells(MAPCOLUMNS * MAPROWS);
    for (int32_t& cell : cells)
        cell = rng() % 10 == 0 ? int32_t(rng() % 40) - 10 : int32_t(rng() % 16);
    const std::string path = mDir + "/random.bkm";
    edtest::writeBytes(
        path, edtest::mapFileBytes([&](int32_t column, int32_t row) { return cells[size_t(column * MAPROWS + row)]; }));
    editor().loadMap(path.c_str());
    ASSERT_EQ(editor().getCells()[1], cells[1]);

    Image expected;
    ASSERT_TRUE(expected.create(MAPCOLUMNS * TILEWIDTH, MAPROWS * TILEHEIGHT, 4));
    const Tileset& tiles = editor().getTileset();
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            Rect groundRect(0, 0, 32, 32);
            expected.blit(*tiles.getTile(0, true), column * 32, row * 32, &groundRect);
            const int32_t number = cells[size_t(column * MAPROWS + row)];
            if (number > 0 && number < 16) {
                Rect tileRect(0, 0, 32, 32);
                expected.blitOver(*tiles.getTile(uint32_t(number), true), column * 32, row * 32, &tileRect);
            }
        }
    }
    int32_t compared = 0;
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const int32_t number = cells[size_t(column * MAPROWS + row)];
            if (number < 0 || number >= 16)
                continue;
            ++compared;
            for (int32_t y = 0; y < 32; ++y) {
                const int32_t line = MAPROWS * 32 - 1 - (row * 32 + y);
                ASSERT_EQ(std::memcmp(editor().getCanvas().getLinePtr(line) + column * 128,
                                      expected.getLinePtr(line) + column * 128, 128),
                          0)
                    << "cell " << column << ", " << row << " (tile " << number << ")";
            }
        }
    }
    EXPECT_GT(compared, 4000);
}

TEST_F(EditorShortcuts, FrameEqualsCopyingEverything)
{
    expectFrameAsComposed("at the start");
    press(plat::kVkRight, 5);
    press(plat::kVkDown, 3);
    press(plat::kVkSpace, 6);
    ASSERT_EQ(editor().getScrollX(), 5 * layout::kKeyStep);
    ASSERT_EQ(editor().getCurrentTile(), 10);
    expectFrameAsComposed("scrolled, a number of two digits");
    press(plat::kVkRight, 200);
    press(plat::kVkDown, 200);
    press(plat::kVkSpace, 6);
    ASSERT_EQ(editor().getCurrentTile(), 0);
    expectFrameAsComposed("at the largest scroll, a number of one digit");
    expectFrameAsComposed("nothing changed");
}

// A frame of another editor in between, with a background of its own and
// its view and preview where this editor's lie.
TEST_F(EditorShortcuts, FrameAfterAnotherEditorsFrameEqualsCopyingEverything)
{
    expectFrameAsComposed("the first frame");
    const std::string otherDir = mDir + "/other";
    std::filesystem::create_directories(otherDir + "/tiles");
    std::filesystem::create_directories(otherDir + "/images");
    std::filesystem::current_path(otherDir);
    edtest::writeSolidTileset("tiles/worldtile.png", 8, 1);
    edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32,
                          edtest::Rgba{200, 10, 20, 255});
    {
        MapEditor other;
        other.init("tiles/worldtile.png");
        other.draw();
    }
    std::filesystem::current_path(mDir);
    ASSERT_EQ(edtest::pixelAt(*gWindow->getBackBuffer(), 5, 5), (edtest::Rgba{200, 10, 20, 255}));
    expectFrameAsComposed("after the other editor's frame");
}

namespace {

// Two tiles: the initial selection 4 names none, so the preview's place
// shows the background; and a background smaller than the window.
class EditorShortcutsSmall : public EditorShortcuts {
protected:
    void writeData() override
    {
        edtest::writeSolidTileset("tiles/worldtile.png", 2, 1);
        edtest::writeSolidBmp("images/UIBackground.bmp", 720, 100, 24, kBackground);
    }
};

}  // namespace

TEST_F(EditorShortcutsSmall, FrameEqualsCopyingEverythingWithoutPreviewOrFullBackground)
{
    expectFrameAsComposed("selection naming no tile");
    press(plat::kVkSpace, 1);
    ASSERT_EQ(editor().getCurrentTile(), 0);
    expectFrameAsComposed("preview over the background's edge");
}
