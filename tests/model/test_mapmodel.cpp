// The map model on its own: the canvas drawn from tile images, whole or a
// range of cells. What a map file's decoder accepts, and why it refuses, is
// test_mapfile.cpp's table.
#include "mapcanvas.h"
#include "mapfile.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <cstring>

class MapCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        // Tile n: an opaque colour of its own; tile 3 half transparent (its
        // left half) and half clear, so the composition shows.
        for (int32_t n = 0; n < kTileCount; ++n) {
            mTiles.push_back(new Image);
            ASSERT_TRUE(mTiles.back()->create(TILEWIDTH, TILEHEIGHT, 4));
            Rect all(0, 0, TILEWIDTH, TILEHEIGHT);
            mTiles.back()->fillRect(&all, uint8_t(30 * n), uint8_t(200 - 20 * n), 90);
            for (int32_t line = 0; line < TILEHEIGHT; ++line)
                for (int32_t x = 0; x < TILEWIDTH; ++x)
                    mTiles.back()->getLinePtr(line)[x * 4 + 3] = n != 3 ? 255 : x < 16 ? 128 : 0;
        }
        for (int32_t column = 0; column < MAPCOLUMNS; ++column)
            for (int32_t row = 0; row < MAPROWS; ++row)
                mCells[cellIndex(column, row)] = (column * 7 + row * 3) % (kTileCount + 2) - 1;
    }

    void TearDown() override
    {
        for (Image* tile : mTiles)
            delete tile;
    }

    static constexpr int32_t kTileCount = 6;
    TileImages mTiles;
    MapCells mCells;
};

TEST_F(MapCanvasTest, EveryCellIsGroundWithItsTileOrTheMissingMark)
{
    Image canvas;
    ASSERT_TRUE(canvas.create(MAPCOLUMNS * TILEWIDTH, MAPROWS * TILEHEIGHT, 4));
    drawMapCanvas(canvas, mCells, mTiles);
    const edtest::Rgba ground = edtest::pixelAt(*mTiles[0], 5, 5);
    for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
        for (int32_t row = 0; row < MAPROWS; ++row) {
            const int32_t number = mCells[cellIndex(column, row)];
            // Pixel (20, 5) of the cell: clear of the mark's strokes near the diagonal.
            const edtest::Rgba at = edtest::pixelAt(canvas, column * TILEWIDTH + 20, row * TILEHEIGHT + 5);
            const edtest::Rgba left = edtest::pixelAt(canvas, column * TILEWIDTH + 8, row * TILEHEIGHT + 20);
            if (number < 0 || number >= kTileCount) {
                EXPECT_EQ(at, ground) << column << "," << row;
                EXPECT_EQ(edtest::pixelAt(canvas, column * TILEWIDTH, row * TILEHEIGHT), (edtest::Rgba{255, 0, 0, 255}))
                    << "the mark's corner, " << column << "," << row;
            } else if (number == 3) {
                EXPECT_EQ(at, ground) << "the transparent half";
                EXPECT_EQ(left, edtest::over(edtest::pixelAt(*mTiles[3], 8, 20), ground));
                EXPECT_FALSE(left == ground) << "the half at alpha 128 shows";
            } else {
                // Opaque: the tile's own pixel, exactly.
                EXPECT_EQ(at, edtest::pixelAt(*mTiles[size_t(number)], 20, 5)) << column << "," << row;
            }
        }
    }
}

TEST_F(MapCanvasTest, ARangeOfCellsIsTheSamePartOfTheWholeCanvas)
{
    Image whole;
    ASSERT_TRUE(whole.create(MAPCOLUMNS * TILEWIDTH, MAPROWS * TILEHEIGHT, 4));
    drawMapCanvas(whole, mCells, mTiles);
    const Rect ranges[] = {{0, 0, 1, 1}, {5, 7, 13, 20}, {60, 70, 64, 81}, {0, 0, MAPCOLUMNS, MAPROWS}};
    for (const Rect& range : ranges) {
        Image part;
        ASSERT_TRUE(part.create((range.right - range.left) * TILEWIDTH, (range.bottom - range.top) * TILEHEIGHT, 4));
        drawCells(part, mCells, mTiles, range);
        for (int32_t y = 0; y < part.getHeight(); ++y)
            for (int32_t x = 0; x < part.getWidth(); ++x)
                ASSERT_EQ(edtest::pixelAt(part, x, y),
                          edtest::pixelAt(whole, range.left * TILEWIDTH + x, range.top * TILEHEIGHT + y))
                    << range.left << "," << range.top << " at " << x << "," << y;
    }
}

// A tile is its square's pixels as they are, colours under alpha 0 or
// partial alpha included.
TEST_F(MapCanvasTest, CutTileCopiesTheSquare)
{
    Image picture;
    ASSERT_TRUE(picture.create(2 * TILEWIDTH, 2 * TILEHEIGHT, 4));
    Rect all(0, 0, 2 * TILEWIDTH, 2 * TILEHEIGHT);
    picture.fillRect(&all, 200, 100, 50);  // fillRect leaves alpha 0
    Rect square(TILEWIDTH, TILEHEIGHT, 2 * TILEWIDTH, 2 * TILEHEIGHT);
    picture.fillRect(&square, 10, 20, 30);
    for (int32_t line = 0; line < TILEHEIGHT; ++line)
        for (int32_t x = TILEWIDTH; x < 2 * TILEWIDTH; ++x)
            picture.getLinePtr(line)[x * 4 + 3] = x < TILEWIDTH + 16 ? 255 : 77;
    Image tile;
    ASSERT_TRUE(cutTile(picture, 1, 1, tile));
    EXPECT_EQ(edtest::pixelAt(tile, 0, 0), (edtest::Rgba{10, 20, 30, 255}));
    EXPECT_EQ(edtest::pixelAt(tile, 20, 31), (edtest::Rgba{10, 20, 30, 77})) << "partly transparent, as it is";
    Image clear;
    ASSERT_TRUE(cutTile(picture, 0, 1, clear));
    EXPECT_EQ(edtest::pixelAt(clear, 31, 31), (edtest::Rgba{200, 100, 50, 0})) << "transparent keeps its colour";
}

TEST_F(MapCanvasTest, OneCellRedrawnIsWhatAWholeDrawShowsThere)
{
    Image canvas;
    Image fresh;
    ASSERT_TRUE(canvas.create(MAPCOLUMNS * TILEWIDTH, MAPROWS * TILEHEIGHT, 4));
    ASSERT_TRUE(fresh.create(MAPCOLUMNS * TILEWIDTH, MAPROWS * TILEHEIGHT, 4));
    drawMapCanvas(canvas, mCells, mTiles);
    // A tile, ground only, the half-clear tile and a number naming no tile,
    // each painted over a cell that showed something else.
    const struct {
        int32_t column, row, number;
    } changes[] = {{0, 0, 2}, {63, 80, 0}, {10, 40, 3}, {5, 5, 9999}};
    for (const auto& change : changes) {
        mCells[cellIndex(change.column, change.row)] = change.number;
        drawCell(canvas, mCells, mTiles, change.column, change.row);
    }
    drawMapCanvas(fresh, mCells, mTiles);
    for (int32_t y = 0; y < canvas.getHeight(); ++y)
        ASSERT_EQ(0, std::memcmp(canvas.getLinePtr(y), fresh.getLinePtr(y), size_t(canvas.getPitch()))) << "line " << y;
}
