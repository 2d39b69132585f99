// Blocks of cells: their CSV text both ways, and cutting and placing them
// at the map's edges, checked against a row-major model of the map.
#include "cellblock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Mixes signs through the index: 0 to 3 give 0, 104729, 209458 and -23757. The last index of a
// full map, 5183, gives 542810407, so the products stay inside int32_t.
CellBlock numbered(int32_t columns, int32_t rows)
{
    CellBlock block;
    block.columns = columns;
    block.rows = rows;
    for (int32_t i = 0; i < columns * rows; ++i)
        block.numbers.push_back(i % 3 == 0 ? -i * 7919 : i * 104729);
    return block;
}

void expectSame(const CellBlock& got, const CellBlock& want)
{
    EXPECT_EQ(got.columns, want.columns);
    EXPECT_EQ(got.rows, want.rows);
    EXPECT_EQ(got.numbers, want.numbers);
}

std::string repeated(const std::string& part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += part;
    return text;
}

}  // namespace

TEST(CellBlockCsv, WritesOneLinePerRowWithCommasBetween)
{
    // Numbers are stored row by row, so the first three make line one. Both int32_t limits are
    // among them.
    CellBlock block{3, 2, {1, -2, 30, 2147483647, 0, INT32_MIN}};
    EXPECT_EQ(blockToCsv(block), "1,-2,30\n2147483647,0,-2147483648\n");
    EXPECT_EQ(blockToCsv(CellBlock{1, 1, {-5}}), "-5\n");
}

TEST(CellBlockCsv, BlocksOfEveryShapeReadBackAsWritten)
{
    const struct {
        int32_t columns, rows;
    } shapes[] = {{1, 1}, {3, 2}, {1, MAPROWS}, {MAPCOLUMNS, 1}, {7, 5}, {MAPCOLUMNS, MAPROWS}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.columns) + " x " + std::to_string(shape.rows));
        CellBlock block = numbered(shape.columns, shape.rows);
        // numbered() does not reach INT32_MIN, so it is put in by hand. It is the longest text a
        // cell can have, 11 characters, and its negation does not fit int32_t.
        block.numbers.back() = INT32_MIN;
        const std::string text = blockToCsv(block);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), shape.rows);
        CellBlock read;
        std::string reason;
        ASSERT_TRUE(blockFromCsv(text, read, reason)) << reason;
        expectSame(read, block);
    }
}

TEST(CellBlockCsv, ReadsWhatSpreadsheetsWrite)
{
    // The last line may lack its line end or be followed by one blank line, which adds no row.
    // Range goes by value and not by digit count: -0000000000002147483648 reads as INT32_MIN. One
    // literal is split after its byte-order mark because the 7 that follows is a hex digit and
    // would otherwise join the escape.
    const struct {
        const char* name;
        std::string text;
        CellBlock want;
    } cases[] = {
        {"no last line end", "1,2\n3,4", {2, 2, {1, 2, 3, 4}}},
        {"CR LF", "1,2\r\n3,4\r\n", {2, 2, {1, 2, 3, 4}}},
        {"CR LF, none last", "1,2\r\n3,4", {2, 2, {1, 2, 3, 4}}},
        {"byte-order mark", "\xEF\xBB\xBF-1,2\n", {2, 1, {-1, 2}}},
        {"a blank last line", "5\n6\n\n", {1, 2, {5, 6}}},
        {"a last line of blanks", "5\n6\n \t", {1, 2, {5, 6}}},
        {"mark, CR LF, blank last line",
         "\xEF\xBB\xBF"
         "7,8\r\n\r\n",
         {2, 1, {7, 8}}},
        {"blanks around numbers", " 1 ,\t-2\t, 3 \n", {3, 1, {1, -2, 3}}},
        {"a plus sign", "+4,-0\n", {2, 1, {4, 0}}},
        {"leading zeros", "007,-0000000000002147483648\n", {2, 1, {7, INT32_MIN}}},
        {"the widest and tallest",
         repeated(repeated("9,", MAPCOLUMNS - 1) + "9\n", MAPROWS),
         {MAPCOLUMNS, MAPROWS, std::vector<int32_t>(size_t(kCellCount), 9)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellBlock read;
        std::string reason;
        ASSERT_TRUE(blockFromCsv(c.text, read, reason)) << reason;
        expectSame(read, c.want);
    }
}

TEST(CellBlockCsv, RefusesWithAReasonAndLeavesTheBlock)
{
    // 69 times "1," and a closing 1 make 70 numbers. Two such rows agree with each other, so the
    // width limit is what refuses them.
    const std::string row70 = repeated("1,", 69) + "1\n";
    // Rows and columns in the reasons count from 1, and long entries are quoted cut short with
    // three dots. One blank line at the end is forgiven but a second is not: a 1 followed by two
    // blank lines fails at row 2, while 82 rows and one blank line count as 82.
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"1,2\n3,abc\n", "row 2, column 2: \"abc\" is not a whole number"},
        {"1,2,3\n4,5,6\n7,8,x9\n", "row 3, column 3: \"x9\" is not a whole number"},
        {"1, 2 3\n", "row 1, column 2: \"2 3\" is not a whole number"},
        {"12abc,4", "row 1, column 1: \"12abc\" is not a whole number"},
        {"-", "row 1, column 1: \"-\" is not a whole number"},
        {"1.5", "row 1, column 1: \"1.5\" is not a whole number"},
        {"1;2", "row 1, column 1: \"1;2\" is not a whole number"},
        {repeated("x", 30), "row 1, column 1: \"xxxxxxxxxxxxxxxxxxxxxxxx...\" is not a whole number"},
        {"1,,2", "row 1, column 2 is empty"},
        {"1,2,\n", "row 1, column 3 is empty"},
        {"3\n \t,4\n", "row 2, column 1 is empty"},
        {"2147483648", "row 1, column 1: 2147483648 is out of range (-2147483648 to 2147483647)"},
        {"0,-2147483649", "row 1, column 2: -2147483649 is out of range (-2147483648 to 2147483647)"},
        {"99999999999999999999999999", "row 1, column 1: 999999999999999999999999... is out of range "
                                       "(-2147483648 to 2147483647)"},
        {"1,2,3,4,5\n1,2,3,4,5\n1,2,3,4\n", "row 3 has 4 numbers, row 1 has 5"},
        {"1\n1,2\n", "row 2 has 2 numbers, row 1 has 1"},
        {"1\n\n2\n", "row 2 is blank"},
        {"1\n\n\n", "row 2 is blank"},
        {row70 + row70, "70 columns, at most 64"},
        {repeated("1,", 64) + "1", "65 columns, at most 64"},
        {repeated("1\n", 90), "90 rows, at most 81"},
        {repeated("1\r\n", MAPROWS + 1) + "\r\n", "82 rows, at most 81"},
        {"", "no numbers"},
        {"\xEF\xBB\xBF", "no numbers"},
        {"\n", "no numbers"},
        {" \t\r\n", "no numbers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // The block starts with a known 42, so a reader that stored part of a refused text would
        // show up below.
        CellBlock block{1, 1, {42}};
        std::string reason;
        EXPECT_FALSE(blockFromCsv(c.text, block, reason));
        EXPECT_EQ(reason, c.reason);
        expectSame(block, CellBlock{1, 1, {42}});
    }
}

TEST(CellBlockCsv, ABlockItsNumbersDoNotFillWritesAndPlacesNothing)
{
    MapCells cells{};
    // 2 by 2 needs four numbers and three are given. They are non-zero and the map is all zeros,
    // so a cell written by mistake would break the last comparison.
    const CellBlock broken{2, 2, {1, 2, 3}};
    EXPECT_EQ(blockToCsv(broken), "");
    std::vector<PlacedCell> changed;
    placeBlock(cells, broken, 0, 0, &changed);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(cells, MapCells{});
}

namespace {

// Rows stop at 80, well below 1000, so no two cells share a number and a wrong one tells where it
// came from: 61079 is column 61, row 79.
int32_t mapNumber(int32_t column, int32_t row)
{
    return column * 1000 + row;
}

// The map as rows of cells, apart from the model's column-major order.
using Grid = std::vector<std::vector<int32_t>>;

Grid numberedGrid()
{
    Grid grid(MAPROWS, std::vector<int32_t>(MAPCOLUMNS));
    for (int32_t r = 0; r < MAPROWS; ++r) {
        for (int32_t c = 0; c < MAPCOLUMNS; ++c)
            grid[size_t(r)][size_t(c)] = mapNumber(c, r);
    }
    return grid;
}

// Holds the same numbers as numberedGrid(), but stored through cellIndex(), so the two can be
// compared by position whatever order the map keeps.
MapCells numberedCells()
{
    MapCells cells{};
    for (int32_t c = 0; c < MAPCOLUMNS; ++c) {
        for (int32_t r = 0; r < MAPROWS; ++r)
            cells[cellIndex(c, r)] = mapNumber(c, r);
    }
    return cells;
}

// Half-open: from is inside, from + count is not, and a count of zero or less holds nothing. The
// int64_t parameters keep the sum from overflowing for a start of INT32_MAX with a count of 10.
bool inside(int64_t value, int64_t from, int64_t count)
{
    return value >= from && value < from + count;
}

}  // namespace

TEST(CellBlockMap, BlockOfTakesTheRectangleCutToTheMap)
{
    const MapCells cells = numberedCells();
    const Grid grid = numberedGrid();
    // {62, 79, 4, 5} keeps columns 62 and 63 and rows 79 and 80, a 2 by 2 block. {INT32_MIN, 0,
    // INT32_MAX, 5} ends before column -1, so it takes nothing although its count is huge.
    const struct {
        int32_t column, row, columns, rows;
    } cases[] = {
        {0, 0, MAPCOLUMNS, MAPROWS},
        {5, 7, 1, 1},
        {-2, -3, 4, 5},
        {62, 79, 4, 5},
        {-1, 40, 3, 2},
        {63, 40, 3, 2},
        {30, -4, 2, 5},
        {30, 80, 2, 5},
        {-10, -10, 200, 200},
        {-5, 10, 3, 2},
        {64, 0, 3, 3},
        {0, 81, 3, 3},
        {10, 10, 0, 3},
        {10, 10, -3, 3},
        {INT32_MAX, 0, 10, 10},
        {INT32_MIN, 0, INT32_MAX, 5},
        {0, INT32_MIN, 4, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row) + ", " + std::to_string(c.columns) + " x "
                     + std::to_string(c.rows));
        // What the model's rows say lies inside, row by row.
        CellBlock want;
        for (int32_t r = 0; r < MAPROWS; ++r) {
            int32_t count = 0;
            for (int32_t col = 0; col < MAPCOLUMNS; ++col) {
                if (inside(col, c.column, c.columns) && inside(r, c.row, c.rows)) {
                    want.numbers.push_back(grid[size_t(r)][size_t(col)]);
                    ++count;
                }
            }
            // The cells inside form a rectangle, so rows that have any have equally many and
            // setting columns again changes nothing. When no row has any, want stays
            // default-built, which is what blockOf must return for a miss.
            if (count > 0) {
                want.columns = count;
                ++want.rows;
            }
        }
        expectSame(blockOf(cells, c.column, c.row, c.columns, c.rows), want);
    }
}

TEST(CellBlockMap, PlaceBlockPutsThePartOnTheMapAndListsWhatChanged)
{
    CellBlock block;
    block.columns = 4;
    block.rows = 5;
    // The numbers -1 to -20 cannot equal a map number, which is zero or more, so each cell the
    // block covers counts as a change.
    for (int32_t i = 0; i < 20; ++i)
        block.numbers.push_back(-1 - i);
    const struct {
        int32_t column, row;
    } cases[] = {
        {0, 0},   {20, 30}, {-2, -3}, {62, 79}, {-1, 40}, {63, 40},   {30, -4},       {30, 80},
        {-3, 77}, {61, -4}, {-4, -5}, {64, 0},  {0, 81},  {-10, -10}, {INT32_MIN, 0}, {0, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + ", " + std::to_string(c.row));
        MapCells cells = numberedCells();
        Grid grid = numberedGrid();
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> want;
        for (int32_t r = 0; r < MAPROWS; ++r) {
            for (int32_t col = 0; col < MAPCOLUMNS; ++col) {
                // This check must come before the subtractions below: with a start of INT32_MIN,
                // col - c.column would overflow int32_t.
                if (!inside(col, c.column, 4) || !inside(r, c.row, 5))
                    continue;
                // Index into the uncut block, whose rows are 4 wide. Placed at -2, -3, map cell 0,
                // 0 takes index 3 * 4 + 2 = 14, the number -15.
                const int32_t after = block.numbers[size_t(r - c.row) * 4 + size_t(col - c.column)];
                want.emplace_back(col, r, grid[size_t(r)][size_t(col)], after);
                grid[size_t(r)][size_t(col)] = after;
            }
        }
        std::vector<PlacedCell> changed;
        placeBlock(cells, block, c.column, c.row, &changed);
        for (int32_t r = 0; r < MAPROWS; ++r) {
            for (int32_t col = 0; col < MAPCOLUMNS; ++col)
                ASSERT_EQ(cells[cellIndex(col, r)], grid[size_t(r)][size_t(col)]) << col << ", " << r;
        }
        std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> got;
        for (const PlacedCell& p : changed)
            got.emplace_back(p.column, p.row, p.before, p.after);
        // Sorting both lists keeps the test independent of the order in which placeBlock reports
        // cells.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        placeBlock(cells, block, c.column, c.row);  // no list asked for
    }
}

TEST(CellBlockMap, PlacingWhatIsThereChangesNothing)
{
    MapCells cells = numberedCells();
    // 4 by 3 from 60, 78 ends exactly at the map's last column, 63, and last row, 80, so nothing
    // is cut.
    const CellBlock block = blockOf(cells, 60, 78, 4, 3);
    std::vector<PlacedCell> changed;
    placeBlock(cells, block, 60, 78, &changed);
    EXPECT_TRUE(changed.empty());
    EXPECT_EQ(cells, numberedCells());
    CellBlock mixed = block;
    mixed.numbers[5] = -9;  // row 1, column 1 of the block
    // Index 5 of a 4-wide block lands at 61, 79. The other eleven numbers equal what the map holds
    // and must stay off the list.
    placeBlock(cells, mixed, 60, 78, &changed);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].column, 61);
    EXPECT_EQ(changed[0].row, 79);
    EXPECT_EQ(changed[0].before, mapNumber(61, 79));
    EXPECT_EQ(changed[0].after, -9);
}
