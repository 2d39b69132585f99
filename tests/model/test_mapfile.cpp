// The map file: its byte layout, what loading accepts and refuses (one
// table, through the decoder and through the editor's open command), and the
// open and save commands with their dialogs. Saves that cannot complete are
// in test_save_faults.cpp.
#include "mapfile.h"

#include "imagebytes.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using edtest::mapFileBytes;
using edtest::patternCell;

namespace {

// Builds the grid that a file made by mapFileBytes(patternCell) must load as, so tests can compare
// all the cells in one step.
MapCells patternCells()
{
    // Left without initial values, since the loops below visit every column and row.
    MapCells cells;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            cells[cellIndex(column, row)] = patternCell(column, row);
    return cells;
}

// Puts the number together byte by byte, so the result does not depend on the byte order of the
// machine running the test. There is no bounds check: offset + 3 must lie inside bytes.
int32_t int32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Each byte is widened to uint32_t before its shift, because a byte of 0x80 or more shifted by
    // 24 as a plain int would not fit. F9 FF FF FF gives 0xFFFFFFF9, which is -7.
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16
                   | uint32_t(bytes[offset + 3]) << 24);
}

// The 12 bytes in front of the cells: version 1, four bytes of block info, then the data size. Low
// byte first, 00 51 00 00 is 0x5100 = 20736, which is 64 columns * 81 rows * 4 bytes.
const std::vector<uint8_t> kHeader = {0x01, 0x00, 0x00, 0x00, 0x08, 0x09, 0x08, 0x09, 0x00, 0x51, 0x00, 0x00};

}  // namespace

// --- The format itself.

TEST(MapFileFormat, EncodesHeaderThenCellsColumnMajorLittleEndian)
{
    const std::vector<uint8_t> bytes = encodeMapFile(patternCells());
    // 12 header bytes + 5184 cells * 4 = 20748. ASSERT, because the reads below index into bytes
    // without a check.
    ASSERT_EQ(bytes.size(), 20748u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), kHeader);
    // A cell's offset is 12 + 4 * (column * 81 + row). Column 1, row 0 is therefore at 12 + 4 * 81
    // = 336, and the last cell (63, 80) at 12 + 4 * 5183 = 20744.
    struct Case {
        size_t offset;
        int32_t column, row;
    } cases[] = {{12, 0, 0}, {16, 0, 1}, {12 + 80 * 4, 0, 80}, {336, 1, 0}, {20744, 63, 80}};
    for (const Case& c : cases)
        EXPECT_EQ(int32At(bytes, c.offset), patternCell(c.column, c.row)) << "offset " << c.offset;
    // Column 0 row 0 holds -7: all four bytes of a negative number.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16),
              (std::vector<uint8_t>{0xF9, 0xFF, 0xFF, 0xFF}));
    // Ties the encoder to the tests' own file builder, whose output the loading tests use as
    // input.
    EXPECT_EQ(bytes, mapFileBytes(patternCell));
}

// --- What loading accepts and refuses.

namespace {

// The fixture's tileset: 8 x 2 solid tiles.
constexpr int32_t kTileCount = 16;

// Loads and LoadsMarked are kept apart so that a row also states whether any of its cells names no
// tile; the canvas check fails when a row claims the wrong one.
enum class Outcome {
    Refused,      // "Invalid map data"; grid and canvas unchanged
    Loads,        // the grid is the file's; every cell shows its tile over the ground
    LoadsMarked,  // as Loads, and cells naming no tile show the missing-tile mark
};

// One row of the loading table. A Refused row must set reason, which is compared word for word
// with the decoder's text and again inside the message box; the other rows leave it null.
struct MapCase {
    std::string name;
    std::vector<uint8_t> bytes;
    Outcome outcome;
    const char* reason = nullptr;  // why the decoder refuses it
};

// gtest finds this through the argument's namespace and uses it to print a failing parameter, so
// that a row shows as its name and size.
void PrintTo(const MapCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.bytes.size() << " bytes)";
}

// The result is 0 to 15 for every cell, so a file built from it alone names only real tiles. Cell
// (63, 80) gives 269 % 16 = 13.
int32_t smallCell(int32_t column, int32_t row)
{
    return (column * 3 + row) % kTileCount;
}

// The first length bytes. length must not exceed bytes.size(), since the iterator would run past
// the end.
std::vector<uint8_t> cut(const std::vector<uint8_t>& bytes, size_t length)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length));
}

// Takes the bytes by value, so the change works on a copy and the caller's file can serve the
// following rows unaltered.
std::vector<uint8_t> changed(std::vector<uint8_t> bytes, const std::function<void(std::vector<uint8_t>&)>& change)
{
    change(bytes);
    return bytes;
}

// Builds the rows of the loading table. It runs when gtest sets up the parameterized tests, before
// any fixture exists, so it may use only plain data and not the editor.
std::vector<MapCase> mapCases()
{
    const std::vector<uint8_t> good = mapFileBytes(smallCell);
    const std::vector<uint8_t> pattern = mapFileBytes(patternCell);
    // Combines two things the decoder must ignore: other block info in bytes 4 to 7 and bytes
    // after the last cell. It starts from pattern, which has cells that name no tile, hence
    // LoadsMarked in its row.
    std::vector<uint8_t> oddHeader = pattern;
    oddHeader[4] = 0;
    oddHeader[5] = 0xFF;
    oddHeader[6] = 3;
    oddHeader[7] = 0x80;
    // Seven bytes, so the surplus is not a whole number of cells either.
    oddHeader.insert(oddHeader.end(), {1, 2, 3, 4, 5, 6, 7});
    // Byte counts in the short cell data reasons leave out the header: a file cut at 12 + 4 * 100
    // + 2 = 414 bytes reports 402. The big-endian rows fail a decoder that reads the fields in the
    // wrong byte order, and the high byte rows one that looks only at the lower bytes.
    return {
        {"empty", {}, Outcome::Refused, "short header: 0 of 12 bytes"},
        {"5 bytes", cut(good, 5), Outcome::Refused, "short header: 5 of 12 bytes"},
        {"11 bytes", cut(good, 11), Outcome::Refused, "short header: 11 of 12 bytes"},
        {"header only", cut(good, 12), Outcome::Refused, "short cell data: 0 of 20736 bytes"},
        {"version 2", mapFileBytes(smallCell, 2), Outcome::Refused, "version 2, expected 1"},
        {"version 0", mapFileBytes(smallCell, 0), Outcome::Refused, "version 0, expected 1"},
        {"version 2^32-1", mapFileBytes(smallCell, 0xFFFFFFFFu), Outcome::Refused, "version 4294967295, expected 1"},
        {"version 0x01000000, big-endian 1", mapFileBytes(smallCell, 0x01000000u), Outcome::Refused,
         "version 16777216, expected 1"},
        {"version 0x01000001, 1 with a high byte", mapFileBytes(smallCell, 0x01000001u), Outcome::Refused,
         "version 16777217, expected 1"},
        {"data size 20740", mapFileBytes(smallCell, 1, 20740), Outcome::Refused, "data size 20740, expected 20736"},
        {"data size 0", mapFileBytes(smallCell, 1, 0), Outcome::Refused, "data size 0, expected 20736"},
        {"data size 0x00510000, big-endian 20736", mapFileBytes(smallCell, 1, 0x00510000u), Outcome::Refused,
         "data size 5308416, expected 20736"},
        {"data size 0x01005100, 20736 with a high byte", mapFileBytes(smallCell, 1, 0x01005100u), Outcome::Refused,
         "data size 16797952, expected 20736"},
        // Fewer cells than announced are refused, not half read.
        {"data ends after 100 cells", cut(good, 12 + 4 * 100), Outcome::Refused, "short cell data: 400 of 20736 bytes"},
        {"data cut mid-cell", cut(good, 12 + 4 * 100 + 2), Outcome::Refused, "short cell data: 402 of 20736 bytes"},
        {"data cut after 20700 bytes", cut(good, 12 + 20700), Outcome::Refused,
         "short cell data: 20700 of 20736 bytes"},
        {"data one cell short", cut(good, good.size() - 4), Outcome::Refused, "short cell data: 20732 of 20736 bytes"},
        {"data one byte short", cut(good, good.size() - 1), Outcome::Refused, "short cell data: 20735 of 20736 bytes"},
        {"valid", good, Outcome::Loads},
        {"valid, every cell different", pattern, Outcome::LoadsMarked},
        {"trailing bytes", changed(good, [](std::vector<uint8_t>& b) { b.resize(b.size() + 100, 0xAB); }),
         Outcome::Loads},
        {"any block info",
         changed(good,
                 [](std::vector<uint8_t>& b) {
                     // Low byte first, so bytes 4 to 7 become EF BE AD DE.
                     for (size_t i = 0; i < 4; ++i)
                         b[4 + i] = uint8_t(0xDEADBEEFu >> (8 * i));
                 }),
         Outcome::Loads},
        {"odd block info and trailing bytes", oddHeader, Outcome::LoadsMarked},
        {"negative tile numbers", mapFileBytes([](int32_t c, int32_t r) {
             // The test for 5 comes first: (0, 0) and (0, 35) hold -1, while (0, 7) holds
             // INT32_MIN. Cells matching neither keep a real tile, so marked and normal cells lie
             // side by side.
             return (c + r) % 5 == 0 ? -1 : (c + r) % 7 == 0 ? INT32_MIN : smallCell(c, r);
         }),
         Outcome::LoadsMarked},
        {"out-of-range tile numbers", mapFileBytes([](int32_t c, int32_t r) {
             // kTileCount is the boundary value, the first number after the last tile, 15.
             const int32_t odd[] = {kTileCount, 1000, INT32_MAX};
             // Column 0 holds 16 at row 0, 1000 at row 4 and INT32_MAX at row 8; the rows between
             // them keep real tiles.
             return (c * 7 + r) % 4 == 0 ? odd[(c + r) % 3] : smallCell(c, r);
         }),
         Outcome::LoadsMarked},
    };
}

// gtest allows only letters, digits and underscores in a parameter's name, so "version 2^32-1"
// becomes "version_2_32_1". Names must stay unique after this, so two rows may not differ in
// punctuation alone.
std::string testName(const std::string& name)
{
    std::string out;
    // The cast below is needed because isalnum is undefined for negative values, which a plain
    // char may hold.
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

// The cells of a map file, read by the layout: little-endian int32 from
// offset 12, in grid order.
MapCells cellsOf(const std::vector<uint8_t>& file)
{
    // Does not go through decodeMapFile, so the expected grid is independent of the code under
    // test. The file must hold all the cells, so only accepted files may be passed.
    MapCells cells{};
    // Bounded by the grid and not by the file, so trailing bytes are never read.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = int32At(file, 12 + 4 * i);
    return cells;
}

// Collects one cell's pixels line by line from its top left corner, so two cells look alike
// exactly when their vectors are equal.
std::vector<edtest::Rgba> cellPixels(const Image& canvas, int32_t column, int32_t row)
{
    std::vector<edtest::Rgba> pixels;
    for (int32_t y = 0; y < TILEHEIGHT; ++y)
        for (int32_t x = 0; x < TILEWIDTH; ++x)
            pixels.push_back(edtest::pixelAt(canvas, column * TILEWIDTH + x, row * TILEHEIGHT + y));
    return pixels;
}

// The tile of that number drawn over the ground, as the canvas shows a cell.
edtest::Rgba tileOverGround(int32_t number)
{
    // Tile 0 is the ground itself, so a cell holding 0 shows it alone.
    const edtest::Rgba ground = edtest::tileColor(0, 0);
    if (number == 0)
        return ground;
    // The tileset is 8 tiles wide: number 9 is column 1 of row 1. Valid only for 0 to 15.
    return edtest::over(edtest::tileColor(number % 8, number / 8), ground);
}

// Uses WithParamInterface and not TestWithParam, because EditorTest already brings in the gtest
// Test base and a second one would make it ambiguous.
class MapFileLoad : public edtest::EditorTest, public ::testing::WithParamInterface<MapCase> {
protected:
    // The grid and canvas the file must replace, or leave.
    void expectCanvasShowsEveryCell(const MapCells& cells, Outcome outcome)
    {
        const Image& canvas = editor().getCanvas();
        // Takes the pixels of the first cell that names no tile; later ones must match it. The
        // test thus needs no knowledge of what the mark looks like, only that it is uniform and
        // differs from the ground.
        std::vector<edtest::Rgba> mark;
        int32_t marked = 0;
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            for (int32_t row = 0; row < MAPROWS; ++row) {
                const int32_t number = cells[cellIndex(column, row)];
                const std::vector<edtest::Rgba> pixels = cellPixels(canvas, column, row);
                if (number >= 0 && number < kTileCount) {
                    // The fixture's tiles are solid, so one colour must fill the whole cell. A
                    // failing ASSERT leaves only this helper, and its caller does nothing after
                    // it.
                    ASSERT_EQ(pixels, std::vector<edtest::Rgba>(pixels.size(), tileOverGround(number)))
                        << "cell " << column << ", " << row << " holding " << number;
                    continue;
                }
                // Any number that names no tile gets one and the same mark.
                ++marked;
                ASSERT_NE(pixels, std::vector<edtest::Rgba>(pixels.size(), tileOverGround(0)))
                    << "cell " << column << ", " << row << " holding " << number << " looks like the ground";
                if (mark.empty())
                    mark = pixels;
                ASSERT_EQ(pixels, mark) << "cell " << column << ", " << row << " holding " << number;
            }
        }
        // Works both ways: a LoadsMarked row needs at least one marked cell, and a Loads row must
        // have none.
        EXPECT_EQ(marked > 0, outcome == Outcome::LoadsMarked);
        std::printf("[ figures  ] %d cells show the missing-tile mark\n", marked);
    }
};

// Runs each row through both forms of the decoder, then writes it to disk and opens it over an
// earlier map, so the command is held to the same verdict and the same reason as the decoder.
TEST_P(MapFileLoad, DecoderAndOpenCommandAcceptOrRefuseAsTheRulesSay)
{
    const MapCase& c = GetParam();
    const bool accepted = c.outcome != Outcome::Refused;

    // The decoder: a refused file changes nothing and says why; the short
    // form decides the same.
    const uint8_t* data = c.bytes.empty() ? nullptr : c.bytes.data();
    MapCells decoded;
    // A filler value in every cell shows up any partial write by a decoder that refuses the file
    // halfway.
    decoded.fill(12345);
    std::string reason = "untouched";
    EXPECT_EQ(decodeMapFile(data, c.bytes.size(), decoded, reason), accepted);
    if (accepted) {
        EXPECT_EQ(decoded, cellsOf(c.bytes));
    } else {
        // Checked before the comparison and before the message box text below, which appends the
        // same pointer to a string.
        ASSERT_NE(c.reason, nullptr) << "a refused row names its reason";
        EXPECT_EQ(reason, c.reason);
        for (int32_t cell : decoded)
            ASSERT_EQ(cell, 12345) << "a refused file changes nothing";
    }
    MapCells shortForm;
    shortForm.fill(12345);
    EXPECT_EQ(decodeMapFile(data, c.bytes.size(), shortForm), accepted);
    // Covers both outcomes: equal cells for an accepted file, and the untouched filler in both
    // grids for a refused one.
    EXPECT_EQ(shortForm, decoded);

    // The open command, over an earlier map that has been drawn.
    edtest::writeBytes("maps/earlier.bkm", mapFileBytes([](int32_t col, int32_t row) { return (col + 2 * row) % 5; }));
    editor().loadMap("maps/earlier.bkm");
    // Drawing clears the dirty flag, so the flag seen after openMap can only come from that
    // command.
    editor().draw();
    ASSERT_FALSE(editor().isDirty());
    // Copies of the grid and of the canvas bytes, taken before the command, since a refused file
    // must leave both as they were.
    const MapCells before = editor().getCells();
    const std::vector<uint8_t> canvasBefore = imagebytes::bytesOf(editor().getCanvas());
    const size_t boxesBefore = headless::messageBoxes().size();
    edtest::writeBytes("maps/file.bkm", c.bytes);
    // The answer must be queued before openMap, which shows the dialog and takes it.
    headless::queueDialogChoice("maps/file.bkm");
    editor().openMap();
    EXPECT_TRUE(editor().isDirty()) << "the window is redrawn";

    const std::vector<headless::MessageBoxRecord>& boxes = headless::messageBoxes();
    if (!accepted) {
        ASSERT_EQ(boxes.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.back().text, std::string("Invalid map data\n\nfile.bkm: ") + c.reason)
            << "the first line as ever, then the file and why";
        EXPECT_EQ(boxes.back().caption, "Map Load Error");
        EXPECT_EQ(boxes.back().type, 0x10u);
        EXPECT_FALSE(boxes.back().ownerSet);
        EXPECT_EQ(editor().getCells(), before);
        EXPECT_TRUE(imagebytes::bytesOf(editor().getCanvas()) == canvasBefore) << "the canvas changed";
        return;
    }
    EXPECT_EQ(boxes.size(), boxesBefore) << "no message box";
    const MapCells expected = cellsOf(c.bytes);
    // ASSERT, so the pixels are examined only once the grid is known to be right.
    ASSERT_EQ(editor().getCells(), expected);
    expectCanvasShowsEveryCell(expected, c.outcome);
}

INSTANTIATE_TEST_SUITE_P(Table, MapFileLoad, ::testing::ValuesIn(mapCases()),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return testName(info.param.name); });

}  // namespace

TEST(MapFileFormat, RoundTripKeepsEveryCellIncludingExtremes)
{
    MapCells cells = patternCells();
    // The ends of the int32 range and -1, put over the pattern, show that saving and loading
    // neither clamp nor reject a number that names no tile.
    cells[cellIndex(5, 5)] = INT32_MIN;
    cells[cellIndex(6, 6)] = INT32_MAX;
    cells[cellIndex(7, 7)] = -1;
    const std::vector<uint8_t> bytes = encodeMapFile(cells);
    MapCells back{};
    ASSERT_TRUE(decodeMapFile(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back, cells);
}

// --- The commands.

class MapFileCommands : public edtest::EditorTest {};

TEST_F(MapFileCommands, DialogsAreSetUpAsTheEditorsOwn)
{
    // No answer is queued: only the way each dialog was set up matters here. The order of these
    // calls fixes the indexes below, 0 for open and 1 for save.
    editor().openMap();
    editor().saveMap();
    const std::vector<headless::DialogRecord>& dialogs = headless::dialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    const char* titles[] = {"Open Brisoka Map", "Save Brisoka Map"};
    for (size_t i = 0; i < 2; ++i) {
        const headless::DialogRecord& d = dialogs[i];
        EXPECT_EQ(d.save, i == 1);
        EXPECT_TRUE(d.ownerSet);
        EXPECT_EQ(d.filter, (std::vector<std::string>{"BrisokaMap", "*.bkm"}));
        EXPECT_EQ(d.filterIndex, 0u);
        EXPECT_EQ(d.initialFile, "");
        EXPECT_EQ(d.maxFile, 256u);
        EXPECT_EQ(d.initialDir, "maps");
        EXPECT_EQ(d.title, titles[i]);
        // The save dialog asks before it replaces a file.
        EXPECT_EQ(d.flags, i == 1 ? 0x1802u : 0x1800u);
        EXPECT_EQ(d.defExt, "bkm");
    }
}

TEST_F(MapFileCommands, FreshEditorSavesAllZeroCells)
{
    // Chosen without an extension, so that the dialog's default one has to be added.
    headless::queueDialogChoice(mDir + "/maps/fresh");
    editor().saveMap();
    const std::vector<uint8_t> bytes = edtest::readBytes(mDir + "/maps/fresh.bkm");
    ASSERT_EQ(bytes.size(), 20748u) << "the default extension is appended";
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), kHeader);
    // Every data byte is zero: 5184 cells * 4 bytes = 20736.
    EXPECT_EQ(std::count(bytes.begin() + 12, bytes.end(), 0), 20736);
    EXPECT_TRUE(headless::messageBoxes().empty());
    // The saved file is alone in the folder, so the save left no temporary behind.
    EXPECT_EQ(edtest::folderEntries(mDir + "/maps"), (std::vector<std::string>{"fresh.bkm"}));
}

TEST_F(MapFileCommands, SaveAndLoadRestoreEveryCell)
{
    const std::vector<uint8_t> original = mapFileBytes(patternCell);
    edtest::writeBytes(mDir + "/maps/in.bkm", original);
    headless::queueDialogChoice(mDir + "/maps/in.bkm");
    editor().openMap();
    EXPECT_EQ(editor().getCells(), patternCells());

    headless::queueDialogChoice(mDir + "/maps/out.bkm");
    editor().saveMap();
    // Equal byte for byte, header included, since original carries the same header that a save
    // writes.
    EXPECT_EQ(edtest::readBytes(mDir + "/maps/out.bkm"), original);

    // Into a fresh editor: the same cells again.
    MapEditor second;
    // The second editor starts with a grid of its own, so its cells can only come from the saved
    // file.
    second.init("tiles/worldtile.png");
    second.loadMap((mDir + "/maps/out.bkm").c_str());
    EXPECT_EQ(second.getCells(), patternCells());
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(MapFileCommands, LoadKeepsSelectionAndScrollAndRebuildsTheCanvas)
{
    // One cell differs from the ground, so the pixel checks below can tell a cell that was drawn
    // from its neighbour.
    edtest::writeBytes("maps/one.bkm", mapFileBytes([](int32_t c, int32_t r) { return c == 2 && r == 3 ? 9 : 0; }));
    editor().loadMap("maps/one.bkm");
    EXPECT_EQ(editor().getCells()[cellIndex(2, 3)], 9);
    EXPECT_EQ(editor().getCurrentTile(), 4);
    EXPECT_EQ(editor().getScrollX(), 0);
    EXPECT_EQ(editor().getScrollY(), 0);
    // Tile 9 is column 1 of the second tile row; opaque, so it covers tile 0.
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 2 * 32 + 5, 3 * 32 + 5), edtest::tileColor(1, 1));
    // Cell (3, 3) holds 0, so tile 9 must not spill over into it.
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 3 * 32 + 5, 3 * 32 + 5), edtest::tileColor(0, 0));
}

TEST_F(MapFileCommands, FileThatCannotBeOpenedIsPassedOverSilently)
{
    edtest::writeBytes("maps/good.bkm", mapFileBytes(patternCell));
    // Loaded first so that a failed load which cleared or altered the grid would be noticed.
    editor().loadMap("maps/good.bkm");
    editor().loadMap("maps/missing.bkm");
    editor().loadMap("maps");  // a folder opens but cannot be read
    EXPECT_EQ(editor().getCells(), patternCells());
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(MapFileCommands, CancelledDialogsRedrawButChangeNothing)
{
    edtest::writeBytes("maps/good.bkm", mapFileBytes(patternCell));
    editor().loadMap("maps/good.bkm");
    // Wrapping the member functions this way lets the loop call each one with the editor as its
    // argument.
    const std::function<void(MapEditor&)> commands[] = {&MapEditor::openMap, &MapEditor::saveMap,
                                                        &MapEditor::exportMap};
    for (const auto& command : commands) {
        // Drawn again in every round, so each command has to set the dirty flag itself and cannot
        // pass on the one before it.
        editor().draw();
        ASSERT_FALSE(editor().isDirty());
        headless::queueDialogCancel();
        command(editor());
        EXPECT_TRUE(editor().isDirty());
    }
    EXPECT_EQ(headless::dialogs().size(), 3u);
    EXPECT_EQ(editor().getCells(), patternCells());
    // Neither the cancelled save nor the cancelled export made a file.
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"good.bkm"}));
    EXPECT_TRUE(headless::messageBoxes().empty());
}

#ifndef _WIN32
// POSIX file modes, permissions and size limits.
TEST_F(MapFileCommands, SaveReplacesAnExistingFileAndKeepsItsMode)
{
    edtest::writeBytes("maps/old.bkm", {'o', 'l', 'd'});
    ::chmod("maps/old.bkm", 0640);
    headless::queueDialogChoice("maps/old.bkm");
    editor().saveMap();
    // The fixture's editor has loaded nothing, so it saves a grid of zeros.
    EXPECT_EQ(edtest::readBytes("maps/old.bkm"), mapFileBytes([](int32_t, int32_t) { return 0; }));
    struct stat info;
    ASSERT_EQ(::stat("maps/old.bkm", &info), 0);
    // 07777 keeps the permission bits and drops the file type. 0640 differs from the 0644 a new
    // file gets under a umask of 022, so a save that did not carry the mode over would be caught
    // there.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"old.bkm"}));
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(MapFileCommands, NewFileGetsTheUsualMode)
{
    // The umask belongs to the whole process, so it is put back right after the save, before an
    // assertion can leave the test. A usual creation mode of 0666 without 022 gives 0644.
    const mode_t previous = ::umask(022);
    headless::queueDialogChoice("maps/new.bkm");
    editor().saveMap();
    ::umask(previous);
    struct stat info;
    ASSERT_EQ(::stat("maps/new.bkm", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}
#endif

#ifdef _WIN32
// Windows: a file its owner has made read-only (the read-only attribute)
// is refused, as a plain open for writing would refuse it, although the
// replacing itself would be allowed.
TEST_F(MapFileCommands, SaveOverAReadOnlyFileIsRefusedAndKeepsIt)
{
    namespace fs = std::filesystem;
    const std::vector<uint8_t> old = mapFileBytes(patternCell);
    edtest::writeBytes("maps/old.bkm", old);
    // Takes away every write permission, which on Windows sets the read-only attribute.
    fs::permissions("maps/old.bkm", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    headless::queueDialogChoice("maps/old.bkm");
    editor().saveMap();
    // ASSERT, because the lines below read element 0.
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    EXPECT_EQ(headless::messageBoxes()[0].text, "Could not save the map to maps/old.bkm: Permission denied");
    EXPECT_EQ(headless::messageBoxes()[0].caption, "Map Save Error");
    EXPECT_EQ(edtest::readBytes("maps/old.bkm"), old);
    // The refused save must not leave a temporary beside the file.
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"old.bkm"}));
    // The temporary folder is removed at exit, read-only files included.
    fs::permissions("maps/old.bkm", fs::perms::owner_write, fs::perm_options::add);
}
#endif
