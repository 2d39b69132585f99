// The map file: its byte layout, what loading accepts and refuses, the open
// and save commands with their dialogs, and saves that cannot complete.
#include "mapfile.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

using edtest::mapFileBytes;
using edtest::patternCell;

namespace {

// Fills a whole map from patternCell, the same function that mapFileBytes is given, so decoded
// cells can be compared with the source of the bytes.
MapCells patternCells()
{
    MapCells cells;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            cells[cellIndex(column, row)] = patternCell(column, row);
    return cells;
}

// Reads four bytes, lowest first. Each byte is widened to uint32_t before its shift, because a
// promoted int would have its sign bit overrun by a top byte of 0x80 or more. The bytes F9 FF FF
// FF give 0xFFFFFFF9, which is -7.
int32_t int32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 | uint32_t(bytes[offset + 2]) << 16 |
                   uint32_t(bytes[offset + 3]) << 24);
}

// Four bytes of version (1), four of block info, and four of data size, lowest byte first: 0x5100
// is 20736, the size of 64 * 81 cells at four bytes each. Together with these 12 bytes, a file is
// 20748 bytes long.
const std::vector<uint8_t> kHeader = {0x01, 0x00, 0x00, 0x00, 0x08, 0x09, 0x08, 0x09, 0x00, 0x51, 0x00, 0x00};

}  // namespace

// --- The format itself.

TEST(MapFileFormat, EncodesHeaderThenCellsColumnMajorLittleEndian)
{
    const std::vector<uint8_t> bytes = encodeMapFile(patternCells());
    ASSERT_EQ(bytes.size(), 20748u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), kHeader);
    // A cell lies at 12 + 4 * (column * 81 + row). The cases take the first two rows, the step
    // from the end of column 0 (332) to the start of column 1 (336), and the last cell: 12 + 4 *
    // (63 * 81 + 80) = 20744. A row-major layout would fail at offset 16.
    struct Case {
        size_t offset;
        int32_t column, row;
    } cases[] = {{12, 0, 0}, {16, 0, 1}, {12 + 80 * 4, 0, 80}, {336, 1, 0}, {20744, 63, 80}};
    for (const Case& c : cases)
        EXPECT_EQ(int32At(bytes, c.offset), patternCell(c.column, c.row)) << "offset " << c.offset;
    // Column 0 row 0 holds -7: all four bytes of a negative number.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16),
              (std::vector<uint8_t>{0xF9, 0xFF, 0xFF, 0xFF}));
    // Other tests feed mapFileBytes to the loader, so this equality ties that helper to what the
    // encoder really writes.
    EXPECT_EQ(bytes, mapFileBytes(patternCell));
}

// One edit to a valid file and the verdict expected for it. The change works in place on the byte
// vector, so it can alter the length as well as single bytes.
struct DecodeCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    bool accepted;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of a dump of the struct's bytes.
void PrintTo(const DecodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class MapFileDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(MapFileDecode, AcceptsOnlyAValidHeaderWithAllCells)
{
    std::vector<uint8_t> bytes = mapFileBytes(patternCell);
    GetParam().change(bytes);
    MapCells cells;
    // Marks each cell beforehand, so that a decoder which writes some cells and then refuses the
    // file is caught below.
    cells.fill(12345);
    const bool accepted = decodeMapFile(bytes.data(), bytes.size(), cells);
    EXPECT_EQ(accepted, GetParam().accepted);
    if (accepted) {
        EXPECT_EQ(cells, patternCells());
    } else {
        for (int32_t cell : cells)
            ASSERT_EQ(cell, 12345) << "a refused file changes nothing";
    }
}

// The accepted cases show what is not checked: block info and bytes after the last cell. The
// refused ones alter the low and the high byte of version and data size, so a check of only part
// of a field would fail, or cut the file at the edges: 11 bytes is one short of a header, 12 has
// no cells, 20747 lacks the last byte. The case names become part of the test names, so they must
// be unique and hold only letters and digits here.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapFileDecode,
    ::testing::Values(DecodeCase{"Valid", [](std::vector<uint8_t>&) {}, true},
                      DecodeCase{"AnyBlockInfo",
                                 [](std::vector<uint8_t>& b) {
                                     // Bytes 4 to 7 are the block info, between version and data
                                     // size.
                                     for (size_t i = 4; i < 8; ++i)
                                         b[i] = 0xEE;
                                 },
                                 true},
                      DecodeCase{"TrailingBytes", [](std::vector<uint8_t>& b) { b.resize(b.size() + 100, 0xAB); },
                                 true},
                      DecodeCase{"Version2", [](std::vector<uint8_t>& b) { b[0] = 2; }, false},
                      DecodeCase{"Version0", [](std::vector<uint8_t>& b) { b[0] = 0; }, false},
                      DecodeCase{"VersionHighByte", [](std::vector<uint8_t>& b) { b[3] = 1; }, false},
                      DecodeCase{"DataSize20740", [](std::vector<uint8_t>& b) { b[8] = 0x04; }, false},
                      DecodeCase{"DataSizeHighByte", [](std::vector<uint8_t>& b) { b[11] = 1; }, false},
                      DecodeCase{"Empty", [](std::vector<uint8_t>& b) { b.clear(); }, false},
                      DecodeCase{"ElevenBytes", [](std::vector<uint8_t>& b) { b.resize(11); }, false},
                      DecodeCase{"HeaderOnly", [](std::vector<uint8_t>& b) { b.resize(12); }, false},
                      DecodeCase{"OneByteShort", [](std::vector<uint8_t>& b) { b.resize(20747); }, false}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// INT32_MIN is stored as 00 00 00 80 and -1 as four FF bytes, so a slip in sign or shifting on
// either side would show up in these three cells.
TEST(MapFileFormat, RoundTripKeepsEveryCellIncludingExtremes)
{
    MapCells cells = patternCells();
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

// No choice is queued for either dialog: the test looks only at the records they leave. Index 0 is
// the open dialog and index 1 the save dialog, in the order of the two calls.
TEST_F(MapFileCommands, DialogsAreSetUpAsTheEditorsOwn)
{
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
        EXPECT_EQ(d.flags, 0x1800u);
        EXPECT_EQ(d.defExt, "bkm");
    }
}

TEST_F(MapFileCommands, FreshEditorSavesAllZeroCells)
{
    // The chosen name has no extension, yet the file is read back as fresh.bkm.
    headless::queueDialogChoice(mDir + "/maps/fresh");
    editor().saveMap();
    const std::vector<uint8_t> bytes = edtest::readBytes(mDir + "/maps/fresh.bkm");
    ASSERT_EQ(bytes.size(), 20748u) << "the default extension is appended";
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), kHeader);
    // 20736 zero bytes are 5184 cells of four bytes, the whole area behind the header.
    EXPECT_EQ(std::count(bytes.begin() + 12, bytes.end(), 0), 20736);
    EXPECT_TRUE(headless::messageBoxes().empty());
    // The saved file must stand alone in the folder, so a helper file left behind by the save
    // would fail here.
    EXPECT_EQ(edtest::folderEntries(mDir + "/maps"), (std::vector<std::string>{"fresh.bkm"}));
}

TEST_F(MapFileCommands, SaveAndLoadRestoreEveryCell)
{
    const std::vector<uint8_t> original = mapFileBytes(patternCell);
    edtest::writeBytes(mDir + "/maps/in.bkm", original);
    headless::queueDialogChoice(mDir + "/maps/in.bkm");
    editor().openMap();
    EXPECT_EQ(editor().getCells(), patternCells());

    // The first load and this save both go through the dialogs. Comparing the bytes with the
    // original then covers the header too, not just the cells.
    headless::queueDialogChoice(mDir + "/maps/out.bkm");
    editor().saveMap();
    EXPECT_EQ(edtest::readBytes(mDir + "/maps/out.bkm"), original);

    // Into a fresh editor: the same cells again.
    MapEditor second;
    // The second editor gets its tile image before the load, and takes the path directly through
    // loadMap, without a dialog.
    second.init("tiles/worldtile.png");
    second.loadMap((mDir + "/maps/out.bkm").c_str());
    EXPECT_EQ(second.getCells(), patternCells());
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(MapFileCommands, LoadKeepsSelectionAndScrollAndRebuildsTheCanvas)
{
    // One cell differs from the rest, so the canvas must show a single changed tile. Cells are 32
    // pixels wide and high: cell (2, 3) is probed at pixel (69, 101).
    edtest::writeBytes("maps/one.bkm", mapFileBytes([](int32_t c, int32_t r) { return c == 2 && r == 3 ? 9 : 0; }));
    editor().loadMap("maps/one.bkm");
    EXPECT_EQ(editor().getCells()[cellIndex(2, 3)], 9);
    EXPECT_EQ(editor().getCurrentTile(), 4);
    EXPECT_EQ(editor().getScrollX(), 0);
    EXPECT_EQ(editor().getScrollY(), 0);
    // Tile 9 is column 1 of the second tile row; opaque, so it covers tile 0.
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 2 * 32 + 5, 3 * 32 + 5), edtest::tileColor(1, 1));
    // The right-hand neighbour, cell (3, 3), still holds 0 and must show tile 0, so the new tile
    // may not spill over its own square.
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 3 * 32 + 5, 3 * 32 + 5), edtest::tileColor(0, 0));
}

// Holds the complete contents of a file, unlike DecodeCase, because these tests go through the
// disk and the open command.
struct BadFile {
    const char* name;
    std::vector<uint8_t> bytes;
};

void PrintTo(const BadFile& f, std::ostream* out)
{
    *out << f.name << " (" << f.bytes.size() << " bytes)";
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from EditorTest.
class MapFileRefused : public edtest::EditorTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(MapFileRefused, ShowsInvalidMapDataAndLeavesTheMap)
{
    // A good map with varied tiles is loaded first, so that a refused load which cleared or partly
    // replaced it would be noticed.
    edtest::writeBytes("maps/good.bkm", mapFileBytes([](int32_t c, int32_t r) { return (c + r) % 16; }));
    editor().loadMap("maps/good.bkm");
    const MapCells before = editor().getCells();
    const Image& canvas = editor().getCanvas();
    // Copies pitch * height bytes from the first line, padding included. The canvas itself is held
    // by reference, so without a copy both sides of the later comparison would be the same memory.
    const std::vector<uint8_t> canvasBefore(canvas.getLinePtr(0),
                                            canvas.getLinePtr(0) + size_t(canvas.getPitch()) * canvas.getHeight());

    edtest::writeBytes("maps/bad.bkm", GetParam().bytes);
    headless::queueDialogChoice("maps/bad.bkm");
    editor().openMap();

    // Exactly one box: the good load before must have shown none.
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.text, "Invalid map data");
    EXPECT_EQ(box.caption, "Map Load Error");
    EXPECT_EQ(box.type, 0x10u);
    EXPECT_FALSE(box.ownerSet);
    EXPECT_EQ(editor().getCells(), before);
    const std::vector<uint8_t> canvasAfter(canvas.getLinePtr(0),
                                           canvas.getLinePtr(0) + size_t(canvas.getPitch()) * canvas.getHeight());
    EXPECT_TRUE(canvasAfter == canvasBefore) << "the canvas is not redrawn";
    EXPECT_TRUE(editor().isDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MapFileRefused,
    ::testing::Values(BadFile{"Version2", mapFileBytes(patternCell, 2)},
                      BadFile{"DataSize20740", mapFileBytes(patternCell, 1, 20740)},
                      BadFile{"ShorterThanHeader", {1, 0, 0, 0, 8, 9, 8, 9, 0, 0x51, 0}},
                      BadFile{"Empty", {}},
                      BadFile{"CellsEndEarly", [] {
                                  // The header stays valid and still announces 20736 bytes, but
                                  // only 100 cells follow: all 81 of column 0 and 19 of column 1.
                                  // The loader must notice the missing rest and not keep those
                                  // 100.
                                  std::vector<uint8_t> b = mapFileBytes(patternCell);
                                  b.resize(12 + 4 * 100);
                                  return b;
                              }()}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(MapFileCommands, AcceptsAnyBlockInfoAndIgnoresTrailingBytes)
{
    std::vector<uint8_t> bytes = mapFileBytes(patternCell);
    bytes[4] = 0;
    bytes[5] = 0xFF;
    bytes[6] = 3;
    bytes[7] = 0x80;
    // Seven extra bytes, not a multiple of four, so the tail cannot be taken for further whole
    // cells.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
    edtest::writeBytes("maps/odd.bkm", bytes);
    editor().loadMap("maps/odd.bkm");
    EXPECT_EQ(editor().getCells(), patternCells());
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(MapFileCommands, FileThatCannotBeOpenedIsPassedOverSilently)
{
    // The pattern gives the failed loads something to lose; on an empty map a wrongly cleared one
    // would look the same.
    edtest::writeBytes("maps/good.bkm", mapFileBytes(patternCell));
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
    // Each std::function wraps a member function and calls it on the editor passed in, so the
    // three commands share one loop.
    const std::function<void(MapEditor&)> commands[] = {&MapEditor::openMap, &MapEditor::saveMap,
                                                         &MapEditor::exportMap};
    for (const auto& command : commands) {
        // Drawing clears the dirty flag. The assertion makes sure of it, so the flag found after
        // the command can only come from the cancelled command itself.
        editor().draw();
        ASSERT_FALSE(editor().isDirty());
        headless::queueDialogCancel();
        command(editor());
        EXPECT_TRUE(editor().isDirty());
    }
    EXPECT_EQ(headless::dialogs().size(), 3u);
    EXPECT_EQ(editor().getCells(), patternCells());
    // Neither the save nor the export may create a file once its dialog is cancelled.
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"good.bkm"}));
    EXPECT_TRUE(headless::messageBoxes().empty());
}

#ifndef _WIN32
// POSIX file modes, permissions and size limits.
TEST_F(MapFileCommands, SaveReplacesAnExistingFileAndKeepsItsMode)
{
    // Three bytes and a mode of 0640, which is not the 0644 a new file gets under a umask of 022,
    // so both old contents and a lost mode can be recognised.
    edtest::writeBytes("maps/old.bkm", {'o', 'l', 'd'});
    ::chmod("maps/old.bkm", 0640);
    headless::queueDialogChoice("maps/old.bkm");
    editor().saveMap();
    EXPECT_EQ(edtest::readBytes("maps/old.bkm"), mapFileBytes([](int32_t, int32_t) { return 0; }));
    struct stat info;
    ASSERT_EQ(::stat("maps/old.bkm", &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permission bits with setuid,
    // setgid and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"old.bkm"}));
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(MapFileCommands, NewFileGetsTheUsualMode)
{
    // The umask belongs to the whole process, so it is fixed for the save and put back before the
    // first assertion that could leave the test. A new file's 0666 without 022 gives 0644.
    const mode_t previous = ::umask(022);
    headless::queueDialogChoice("maps/new.bkm");
    editor().saveMap();
    ::umask(previous);
    struct stat info;
    ASSERT_EQ(::stat("maps/new.bkm", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(MapFileCommands, SaveIntoAPathThroughARegularFileIsReported)
{
    // A regular file stands where the path needs a folder, so the system reports "Not a
    // directory", and that text must reach the message box.
    edtest::writeBytes("notafolder", {'x'});
    headless::queueDialogChoice("notafolder/map.bkm");
    editor().saveMap();
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.text, "Could not save the map to notafolder/map.bkm: Not a directory");
    EXPECT_EQ(box.caption, "Map Save Error");
    EXPECT_EQ(box.type, 0x10u);
    EXPECT_EQ(edtest::readBytes("notafolder"), (std::vector<uint8_t>{'x'}));
    EXPECT_TRUE(editor().isDirty());
}

TEST_F(MapFileCommands, SaveIntoAFolderThatCannotBeWrittenKeepsTheOldFile)
{
    const std::vector<uint8_t> old = mapFileBytes(patternCell);
    const std::string folder = edtest::readOnlyFolderWith(mDir, "old.bkm", old);
    const std::string target = folder + "/old.bkm";
    // The block runs in a child process, so the lost rights do not affect later tests. The child's
    // recorded boxes are lost to the parent too; they are therefore reported on the way out and
    // matched as text, where 16 is the box type 0x10 in decimal.
    EXPECT_EXIT(
        {
            edtest::loseWriteRights();
            headless::queueDialogChoice(target);
            editor().saveMap();
            edtest::reportBoxesAndExit();
        },
        ::testing::ExitedWithCode(0),
        "box\\[Map Save Error\\|16\\|Could not save the map to " + target + ": Permission denied\\]");
    // The disk is shared with the child, so the parent can check here that the old file survived
    // and nothing was left beside it.
    EXPECT_EQ(edtest::readBytes(target), old);
    EXPECT_EQ(edtest::folderEntries(folder), (std::vector<std::string>{"old.bkm"}));
    ::chmod(folder.c_str(), 0755);
}

TEST_F(MapFileCommands, SaveThatRunsOutOfSpaceKeepsTheOldFile)
{
    const std::vector<uint8_t> old = mapFileBytes(patternCell);
    edtest::writeBytes("maps/old.bkm", old);
    EXPECT_EXIT(
        {
            edtest::limitFileSize(1000);
            headless::queueDialogChoice("maps/old.bkm");
            editor().saveMap();
            edtest::reportBoxesAndExit();
        },
        ::testing::ExitedWithCode(0),
        "box\\[Map Save Error\\|16\\|Could not save the map to maps/old.bkm: File too large\\]");
    EXPECT_EQ(edtest::readBytes("maps/old.bkm"), old);
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"old.bkm"}));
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
    // Taking away the write permissions sets the read-only attribute on Windows.
    fs::permissions("maps/old.bkm", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    headless::queueDialogChoice("maps/old.bkm");
    editor().saveMap();
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    EXPECT_EQ(headless::messageBoxes()[0].text, "Could not save the map to maps/old.bkm: Permission denied");
    EXPECT_EQ(headless::messageBoxes()[0].caption, "Map Save Error");
    EXPECT_EQ(edtest::readBytes("maps/old.bkm"), old);
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"old.bkm"}));
    // The temporary folder is removed at exit, read-only files included.
    fs::permissions("maps/old.bkm", fs::perms::owner_write, fs::perm_options::add);
}
#endif
