// The tileset loaded again while the editor runs: when a change on disk is
// taken, and what the editor keeps and shows after a good or a refused
// picture. The pictures are real files; the change notice comes from the
// headless backend's test control, as the system's would.
#include "tilesetreload.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

namespace {

using namespace keys;
using edtest::cellX;
using edtest::cellY;
using edtest::frameAt;
using edtest::frameWith;
using edtest::kAfterAnyDelay;
using edtest::Rgba;

constexpr double kFrame = 1.0 / 60.0;
const char kTilesetPath[] = "tiles/worldtile.png";

// --- When a change is taken.

struct Schedule {
    const char* name;
    std::vector<double> changes;  // seconds on the clock at which the file changed
    std::vector<double> reloads;  // when the watch must say a reload is due
};

TEST(TilesetWatch, AChangeIsTakenOnceQuietAndAtMostOnceASecond)
{
    std::vector<double> goingOn;
    for (int i = 0; i <= 25; ++i)
        goingOn.push_back(10.0 + 0.1 * i);
    const Schedule schedules[] = {
        {"one save", {10.0}, {10.25}},
        {"a save in several writes", {10.0, 10.05, 10.1}, {10.35}},
        {"a save soon after a reload", {10.0, 10.5}, {10.25, 11.25}},
        // Each reload comes a second after the last, the writes never quiet.
        {"writes that go on", goingOn, {11.0, 12.1, 13.1}},
        {"nothing changes", {}, {}},
    };
    for (const Schedule& schedule : schedules) {
        headless::reset();
        TilesetWatch watch;
        const std::string path = makeTempDir() + "/worldtile.png";
        ASSERT_TRUE(watch.start(path.c_str())) << schedule.name;
        std::vector<double> reloads;
        size_t next = 0;
        for (double now = 9.0; now < 16.0; now += kFrame) {
            bool changed = false;
            while (next < schedule.changes.size() && schedule.changes[next] <= now + 1e-9) {
                changed = true;
                ++next;
            }
            if (changed)
                headless::reportFileChange(path);
            if (watch.due(now))
                reloads.push_back(now);
        }
        ASSERT_EQ(reloads.size(), schedule.reloads.size()) << schedule.name;
        for (size_t i = 0; i < reloads.size(); ++i)
            EXPECT_NEAR(reloads[i], schedule.reloads[i], 1.5 * kFrame) << schedule.name << ", reload " << i;
        if (!schedule.changes.empty()) {
            EXPECT_LE(reloads.back() - schedule.changes.back(), TilesetWatch::kInterval + kFrame)
                << schedule.name << ": the last change shows within a second";
        }
    }
}

TEST(TilesetWatch, WithoutAWatchNothingIsEverDue)
{
    headless::reset();
    const std::string dir = makeTempDir();
    struct Row {
        const char* name;
        std::string path;
        bool refused;
    };
    const Row rows[] = {
        {"no such folder", dir + "/tiles/worldtile.png", false},
        {"the system refuses", dir + "/worldtile.png", true},
    };
    for (const Row& row : rows) {
        if (row.refused)
            headless::failNext(headless::Fault::WatchFile);
        TilesetWatch watch;
        EXPECT_FALSE(watch.start(row.path.c_str())) << row.name;
        headless::reportFileChange(row.path);
        for (double now = 0; now < 3.0; now += kFrame)
            ASSERT_FALSE(watch.due(now)) << row.name;
    }
    EXPECT_EQ(headless::fileWatchCount(), 0);
}

TEST(TilesetWatch, OnlyItsOwnFileCounts)
{
    headless::reset();
    const std::string dir = makeTempDir();
    TilesetWatch watch;
    ASSERT_TRUE(watch.start((dir + "/worldtile.png").c_str()));
    EXPECT_EQ(headless::fileWatchCount(), 1);
    headless::reportFileChange(dir + "/other.png");
    for (double now = 0; now < 3.0; now += kFrame)
        ASSERT_FALSE(watch.due(now));
    // A second start watches the new path only.
    ASSERT_TRUE(watch.start((dir + "/second.png").c_str()));
    EXPECT_EQ(headless::fileWatchCount(), 1);
    headless::reportFileChange(dir + "/worldtile.png");
    EXPECT_FALSE(watch.due(5.0));
    headless::reportFileChange(dir + "/second.png");
    EXPECT_FALSE(watch.due(5.0)) << "not before the writes have been quiet";
    EXPECT_TRUE(watch.due(5.0 + TilesetWatch::kQuiet));
}

// --- The editor.

// Tile (j, i) of the pictures the artist saves later.
Rgba newTileColor(int32_t j, int32_t i)
{
    return Rgba{uint8_t(15 + 20 * j), uint8_t(5 + 30 * i), 200, 255};
}

void writeNewTileset(int32_t across, int32_t down)
{
    edtest::writePng(kTilesetPath, across * TILEWIDTH, down * TILEHEIGHT,
                     [](int32_t x, int32_t y) { return newTileColor(x / TILEWIDTH, y / TILEHEIGHT); });
}

// Cell (column, row) holds (column + 2 row) mod 20: tiles 16 to 19 name no
// tile of the 8 x 2 set the editor starts with.
int32_t startCell(int32_t column, int32_t row)
{
    return (column + 2 * row) % 20;
}

const Rgba kMarkCorner{255, 0, 0, 255};

class TilesetReload : public edtest::EditorTest {
protected:
    // The artist's program saved the tileset: frames of a 60 Hz loop until
    // the editor has looked at the picture again. The seconds on the clock
    // that took; negative when it did not within two seconds.
    double reloadAfterSave()
    {
        headless::reportFileChange(kTilesetPath);
        for (int frame = 1; frame <= 120; ++frame) {
            edtest::nextFrame(kFrame);
            if (editor().reloadTilesetIfChanged())
                return frame * kFrame;
        }
        return -1.0;
    }

    // Pixel (20, 5) of the cell on the canvas: clear of the missing mark.
    Rgba cellPixel(int32_t column, int32_t row) const
    {
        return edtest::pixelAt(mEditor->getCanvas(), column * TILEWIDTH + 20, row * TILEHEIGHT + 5);
    }
    Rgba cellCorner(int32_t column, int32_t row) const
    {
        return edtest::pixelAt(mEditor->getCanvas(), column * TILEWIDTH, row * TILEHEIGHT);
    }

    // A map with history, a selection, a scroll and a zoom: the cells
    // loaded, cell (2, 0) painted with tile 4 (one step), cells (1, 1) to
    // (3, 2) selected, one step down, zoom 2.
    void workOnAMap()
    {
        loadCells(startCell);
        frameAt(editor(), cellX(2), cellY(0), {kLeftButton});
        frameAt(editor(), cellX(2), cellY(0), {}, kAfterAnyDelay);
        headless::setKeyDown(kCtrl, true);
        headless::setKeyDown(kLeftButton, true);
        frameAt(editor(), cellX(1), cellY(1), {});
        frameAt(editor(), cellX(3), cellY(2), {});
        headless::releaseAllKeys();
        frameAt(editor(), cellX(3), cellY(2), {}, kAfterAnyDelay);
        frameAt(editor(), layout::kPreviewLeft, 60, {kDown}, kAfterAnyDelay);
        frameAt(editor(), layout::kPreviewLeft, 60, {plat::kVkOemPlus}, kAfterAnyDelay);
        ASSERT_EQ(editor().getCells()[cellIndex(2, 0)], 4);
        ASSERT_TRUE(editor().getSelection().hasSelection());
        ASSERT_EQ(editor().getZoomShift(), 1);
    }
};

struct GoodPicture {
    const char* name;
    int32_t across, down;
    int32_t selected;  // the selected tile afterwards (tile 4 before)
};

void PrintTo(const GoodPicture& row, std::ostream* out)
{
    *out << row.name;
}

class TilesetReloadGood : public TilesetReload, public ::testing::WithParamInterface<GoodPicture> {};

TEST_P(TilesetReloadGood, RedrawsTheMapAndKeepsCellsHistorySelectionAndView)
{
    const GoodPicture& row = GetParam();
    workOnAMap();
    const MapCells cells = editor().getCells();
    const uint64_t revision = editor().getHistory().revision();
    const int32_t scrollX = editor().getScrollX();
    const int32_t scrollY = editor().getScrollY();

    writeNewTileset(row.across, row.down);
    const double seconds = reloadAfterSave();
    ASSERT_GT(seconds, 0.0);
    EXPECT_LE(seconds, 1.0);
    EXPECT_EQ(editor().getReloadProblem(), "");

    const int32_t count = row.across * row.down;
    ASSERT_EQ(editor().getTileset().getMaxTileIndex(), uint32_t(count));
    EXPECT_EQ(editor().getCells(), cells) << "no cell changed";
    EXPECT_EQ(editor().getHistory().revision(), revision);
    EXPECT_EQ(editor().getSelection().first(), (Cell{1, 1}));
    EXPECT_EQ(editor().getSelection().last(), (Cell{3, 2}));
    EXPECT_EQ(editor().getScrollX(), scrollX);
    EXPECT_EQ(editor().getScrollY(), scrollY);
    EXPECT_EQ(editor().getZoomShift(), 1);
    EXPECT_EQ(editor().getCurrentTile(), row.selected);
    EXPECT_TRUE(editor().isDirty());

    // Every cell from the new tiles; those it lacks with the mark.
    const Rgba ground = newTileColor(0, 0);
    for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
        for (int32_t r = 0; r < MAPROWS; ++r) {
            const int32_t number = cells[cellIndex(column, r)];
            if (number >= count) {
                ASSERT_EQ(cellCorner(column, r), kMarkCorner) << column << "," << r;
                ASSERT_EQ(cellPixel(column, r), ground) << column << "," << r;
            } else {
                ASSERT_EQ(cellPixel(column, r), newTileColor(number % row.across, number / row.across))
                    << column << "," << r;
            }
        }
    }

    // The history goes on: undo takes back the painted cell, drawn from the
    // new tiles.
    frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCells()[cellIndex(2, 0)], startCell(2, 0));
    EXPECT_EQ(cellPixel(2, 0), newTileColor(2 % row.across, 2 / row.across));
    // And, the selection dropped, a click paints the selected tile of the
    // new set into one cell.
    frameAt(editor(), cellX(12), cellY(12), {kEscape}, kAfterAnyDelay);
    ASSERT_FALSE(editor().getSelection().hasSelection());
    const MapCells beforeClick = editor().getCells();
    frameAt(editor(), cellX(12), cellY(12), {kLeftButton});
    frameAt(editor(), cellX(12), cellY(12), {}, kAfterAnyDelay);
    int32_t painted = 0;
    for (size_t i = 0; i < beforeClick.size(); ++i) {
        if (editor().getCells()[i] != beforeClick[i]) {
            ++painted;
            EXPECT_EQ(editor().getCells()[i], row.selected);
        }
    }
    EXPECT_EQ(painted, 1);
}

INSTANTIATE_TEST_SUITE_P(Pictures, TilesetReloadGood,
                         ::testing::Values(GoodPicture{"recoloured", 8, 2, 4}, GoodPicture{"more_tiles", 8, 4, 4},
                                           GoodPicture{"fewer_tiles", 3, 1, 2}),
                         [](const ::testing::TestParamInfo<GoodPicture>& info) { return info.param.name; });

enum class Refused { HalfWritten, SixteenBit, NotWholeTiles };

struct RefusedPicture {
    const char* name;
    Refused kind;
    const char* shown;
};

void PrintTo(const RefusedPicture& row, std::ostream* out)
{
    *out << row.name;
}

class TilesetReloadRefused : public TilesetReload, public ::testing::WithParamInterface<RefusedPicture> {
protected:
    // The picture the artist's program left on disk.
    void writeRefused(Refused kind)
    {
        if (kind == Refused::HalfWritten) {
            writeNewTileset(8, 2);
            const std::vector<uint8_t> good = edtest::readBytes(kTilesetPath);
            edtest::writeBytes(kTilesetPath, std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)));
        } else if (kind == Refused::SixteenBit) {
            imagefiles::PngPicture deep;
            deep.width = deep.height = 64;
            deep.bitDepth = 16;
            deep.rows.assign(64 * 64 * 8, 0x80);
            edtest::writeBytes(kTilesetPath, imagefiles::pngFile(deep));
        } else {
            edtest::writePng(kTilesetPath, 48, 32, [](int32_t, int32_t) { return Rgba{1, 2, 3, 255}; });
        }
    }
};

TEST_P(TilesetReloadRefused, KeepsTheTilesAndSaysWhyUntilAGoodOneLoads)
{
    const RefusedPicture& row = GetParam();
    loadCells(startCell);
    const MapCells cells = editor().getCells();
    const std::vector<uint8_t> canvas = imagebytes::bytesOf(editor().getCanvas());
    const std::vector<Image*> tiles = editor().getTileset().getTiles();

    writeRefused(row.kind);
    ASSERT_GT(reloadAfterSave(), 0.0);
    EXPECT_EQ(editor().getReloadProblem(), row.shown);
    EXPECT_EQ(editor().getTileset().getTiles(), tiles) << "the same tiles";
    EXPECT_EQ(editor().getCells(), cells);
    EXPECT_EQ(imagebytes::bytesOf(editor().getCanvas()), canvas) << "the map as it was";

    // The strip along the view's bottom: its frame, its backdrop left of
    // the text, and the text in the warning colour.
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    const int32_t bottom = layout::kViewBottom - 1;
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewLeft, bottom), 0xFFDC00u);
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewLeft + 3, bottom - 3), 0x461814u);
    int32_t textPixels = 0;
    for (int32_t y = bottom - 20; y < bottom; ++y)
        for (int32_t x = layout::kViewLeft; x < layout::kViewLeft + 200; ++x)
            textPixels += edtest::frameRgb(frame, x, y) == 0xFFD860u;
    EXPECT_GT(textPixels, 20);

    // Painting goes on with the old tiles, and the strip stays.
    frameAt(editor(), cellX(0), cellY(0), {kLeftButton});
    frameAt(editor(), cellX(0), cellY(0), {}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCells()[cellIndex(0, 0)], 4);
    EXPECT_EQ(cellPixel(0, 0), edtest::tileColor(4, 0));
    EXPECT_EQ(editor().getReloadProblem(), row.shown);

    // The artist saves again, a good picture this time.
    writeNewTileset(8, 2);
    const double seconds = reloadAfterSave();
    ASSERT_GT(seconds, 0.0);
    EXPECT_LE(seconds, 1.0);
    EXPECT_EQ(editor().getReloadProblem(), "");
    EXPECT_EQ(cellPixel(0, 0), newTileColor(4, 0));
    editor().draw();
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), layout::kViewLeft + 3, bottom - 3),
              edtest::rgbOf(edtest::pixelAt(editor().getCanvas(), 3, bottom - 3 - layout::kViewTop)))
        << "the strip is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TilesetReloadRefused,
    ::testing::Values(RefusedPicture{"half_written", Refused::HalfWritten, "Tileset not reloaded: truncated"},
                      RefusedPicture{"sixteen_bit", Refused::SixteenBit, "Tileset not reloaded: 16-bit channels"},
                      RefusedPicture{"not_whole_tiles", Refused::NotWholeTiles,
                                     "Tileset not reloaded: 48 x 32 pixels, not whole 32 x 32 tiles"}),
    [](const ::testing::TestParamInfo<RefusedPicture>& info) { return info.param.name; });

TEST_F(TilesetReload, AnOpenPaletteFollowsAReloadWithFewerTiles)
{
    writeNewTileset(8, 40);  // a palette taller than the view
    ASSERT_GT(reloadAfterSave(), 0.0);
    frameAt(editor(), layout::kPreviewLeft, 60, {kTab}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isPaletteOpen());
    for (int i = 0; i < 40; ++i)
        frameAt(editor(), layout::kPreviewLeft, 60, {kDown}, 0.06);
    ASSERT_GT(editor().getPaletteScrollY(), 0);

    writeNewTileset(2, 1);
    ASSERT_GT(reloadAfterSave(), 0.0);
    EXPECT_TRUE(editor().isPaletteOpen());
    EXPECT_EQ(editor().getPaletteScrollY(), 0) << "two tiles fit the view";
    editor().draw();
    // A click on the second tile selects it.
    frameAt(editor(), layout::kViewLeft + 2 + 34 + 16, layout::kViewTop + 2 + 16, {kLeftButton});
    frameAt(editor(), layout::kViewLeft + 2 + 34 + 16, layout::kViewTop + 2 + 16, {}, kAfterAnyDelay);
    EXPECT_EQ(editor().getCurrentTile(), 1);
}

}  // namespace
