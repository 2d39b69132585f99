// The text export: its layout to the character and the command with its
// dialog. Exports that cannot complete are in test_save_faults.cpp.
#include "mapfile.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

MapCells cellsOf(const std::function<int32_t(int32_t column, int32_t row)>& cell)
{
    MapCells cells;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            cells[cellIndex(column, row)] = cell(column, row);
    return cells;
}

// getline drops the line ends and yields no extra line after a final one, so the blank line that
// closes the export counts once, as an empty string.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Every cell its own number: 100 * column + row, as text a position.
int32_t positionCell(int32_t column, int32_t row)
{
    // Rows stop at 80, so the row part does not run into the column part: column 63, row 80 gives
    // 6380.
    return 100 * column + row;
}

}  // namespace

TEST(ExportText, AllZeroMapHas720LinesAnd16920Characters)
{
    const std::string text = exportMapText(cellsOf([](int32_t, int32_t) { return 0; }));
    // The map makes 72 blocks of nine value lines and one blank line. With one-digit numbers a
    // value line has 25 characters and its line end, so a block has 9 * 26 + 1 = 235 and 72 of
    // them have 16920.
    EXPECT_EQ(text.size(), 16920u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 720);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 720u);
    EXPECT_EQ(lines[0], "{0, 0, 0, 0, 0, 0, 0, 0, ");
    for (size_t i = 1; i < 8; ++i)
        EXPECT_EQ(lines[i], " 0, 0, 0, 0, 0, 0, 0, 0, ") << "line " << i + 1;
    EXPECT_EQ(lines[8], " 0, 0, 0, 0, 0, 0, 0, 0};");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], lines[0]) << "the second block starts the same way";
    EXPECT_EQ(text.substr(text.size() - 5), "0};\n\n");
}

TEST(ExportText, BlocksRunLeftToRightThenTopToBottom)
{
    const std::string text = exportMapText(cellsOf(positionCell));
    const std::vector<int64_t> values = edtest::exportValues(text);
    ASSERT_EQ(values.size(), 5184u);
    // A block is 8 columns by 9 rows, 72 values, and eight blocks span the map. Index 8 * 72
    // therefore starts the second row of blocks at column 0, row 9.
    struct Case {
        const char* what;
        size_t index;
        int32_t column, row;
    } cases[] = {
        {"first value", 0, 0, 0},
        {"end of the first line", 7, 7, 0},
        {"ninth value: second line", 8, 0, 1},
        {"last of the first block", 71, 7, 8},
        {"first of block 2", 72, 8, 0},
        {"first of block 8", 7 * 72, 56, 0},
        {"first of block 9: second block row", 8 * 72, 0, 9},
        {"last value", 5183, 63, 80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values[c.index], positionCell(c.column, c.row)) << c.what;

    // Every cell exactly once.
    std::vector<int64_t> sorted = values;
    // Sorting brings equal values together, so a cell written twice in place of another would show
    // as a neighbouring pair.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end());

    const std::vector<std::string> lines = linesOf(text);
    EXPECT_EQ(lines[1], " 1, 101, 201, 301, 401, 501, 601, 701, ");
    // The last of the 720 lines is blank, so index 718 is the last one with numbers: row 80,
    // columns 56 to 63.
    EXPECT_EQ(lines[718], " 5680, 5780, 5880, 5980, 6080, 6180, 6280, 6380};");
}

TEST(ExportText, NumbersAreWrittenWithAllTheirDigitsAndSign)
{
    struct Case {
        int32_t value;
        const char* text;
    } cases[] = {{7, "7"},
                 {42, "42"},
                 {123, "123"},
                 {-1, "-1"},
                 {-250, "-250"},
                 {INT32_MIN, "-2147483648"},
                 {INT32_MAX, "2147483647"}};
    for (const Case& c : cases) {
        // The value at column 0 row 0 (mid-block: followed by ", ") and at
        // column 7 row 8 (ends the first block: followed by "};").
        const std::string text = exportMapText(cellsOf([&](int32_t column, int32_t row) {
            return (column == 0 && row == 0) || (column == 7 && row == 8) ? c.value : 0;
        }));
        const std::vector<std::string> lines = linesOf(text);
        EXPECT_EQ(lines[0], "{" + std::string(c.text) + ", 0, 0, 0, 0, 0, 0, 0, ") << c.value;
        EXPECT_EQ(lines[8], " 0, 0, 0, 0, 0, 0, 0, " + std::string(c.text) + "};") << c.value;
        // Two zeros give way to two copies of the number: INT32_MIN has 11 characters, so 16918 +
        // 22 = 16940.
        EXPECT_EQ(text.size(), 16920u - 2 + 2 * std::string(c.text).size());
    }
}

class ExportCommand : public edtest::EditorTest {};

TEST_F(ExportCommand, DialogIsTheExportDialog)
{
    editor().exportMap();
    ASSERT_EQ(headless::dialogs().size(), 1u);
    const headless::DialogRecord& d = headless::dialogs()[0];
    EXPECT_TRUE(d.save);
    EXPECT_TRUE(d.ownerSet);
    EXPECT_EQ(d.filter, (std::vector<std::string>{"Ascii File", "*.txt"}));
    EXPECT_EQ(d.filterIndex, 0u);
    EXPECT_EQ(d.initialFile, "");
    EXPECT_EQ(d.maxFile, 256u);
    EXPECT_EQ(d.initialDir, "maps");
    EXPECT_EQ(d.title, "Export Brisoka Map");
    EXPECT_EQ(d.flags, 0x1802u) << "asks before it replaces a file";
    EXPECT_EQ(d.defExt, "txt");
    EXPECT_TRUE(editor().isDirty());
}

TEST_F(ExportCommand, WritesTheLoadedMapAsText)
{
    edtest::writeBytes("maps/in.bkm", edtest::mapFileBytes(positionCell));
    editor().loadMap("maps/in.bkm");
    editor().draw();
    // The answer is queued before the command runs, because the dialog is opened inside
    // exportMap(). The name has no extension, yet the file is expected as out.txt, in line with
    // the dialog's defExt.
    headless::queueDialogChoice("maps/out");
    editor().exportMap();
    const std::vector<uint8_t> bytes = edtest::readBytes("maps/out.txt");
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text, edtest::systemText(exportMapText(cellsOf(positionCell))));
    EXPECT_EQ(edtest::exportValues(text).size(), 5184u);
    // An export does not count as saving, so the map must still be dirty.
    EXPECT_TRUE(editor().isDirty());
    EXPECT_TRUE(headless::messageBoxes().empty());
    // Also shows that no other file is left beside the result.
    EXPECT_EQ(edtest::folderEntries("maps"), (std::vector<std::string>{"in.bkm", "out.txt"}));
}

TEST_F(ExportCommand, ReplacesAnExistingFile)
{
    // The old file is longer than the export, so if it were overwritten without being cut, the
    // size would stay at 30000.
    edtest::writeBytes("maps/out.txt", std::vector<uint8_t>(30000, 'z'));
    headless::queueDialogChoice("maps/out.txt");
    editor().exportMap();
    // No map is loaded in this test, so the expected text is that of an all-zero map.
    const std::string zeros = exportMapText(cellsOf([](int32_t, int32_t) { return 0; }));
    EXPECT_EQ(edtest::readBytes("maps/out.txt").size(), edtest::systemText(zeros).size());
}
