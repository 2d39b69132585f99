// The cell comparison, the text form and the three-way merge behind
// bkmtool's diff, textconv and merge, in process.
#include "bkmtool_fixtures.h"
#include "gitcommands.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace bkmtest;

TEST(BkmtoolGit, DiffListsTheChangedCellsRowByRow)
{
    const MapCells a = cellsOf(sampleCell);
    EXPECT_TRUE(diffCells(a, a).empty());
    MapCells b = a;
    // Set in column-major order; listed top row first, then left to right.
    b[cellIndex(0, 1)] = 500;
    b[cellIndex(5, 0)] = -1;
    b[cellIndex(63, 80)] = a[cellIndex(63, 80)] + 1;
    const std::vector<CellChange> changes = diffCells(a, b);
    ASSERT_EQ(changes.size(), 3u);
    const CellChange expected[] = {{5, 0, a[cellIndex(5, 0)], -1},
                                   {0, 1, a[cellIndex(0, 1)], 500},
                                   {63, 80, a[cellIndex(63, 80)], a[cellIndex(63, 80)] + 1}};
    for (size_t i = 0; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].column, expected[i].column) << i;
        EXPECT_EQ(changes[i].row, expected[i].row) << i;
        EXPECT_EQ(changes[i].from, expected[i].from) << i;
        EXPECT_EQ(changes[i].to, expected[i].to) << i;
    }
}

TEST(BkmtoolGit, TheTextFormIsALinePerRowThatReadsBackToTheCells)
{
    // Numbers wider than the three places and negative ones too.
    const MapCells cells = cellsOf([](int32_t column, int32_t row) {
        return column == 7 && row == 3 ? -2147483647 - 1 : column == 8 && row == 3 ? 123456 : sampleCell(column, row);
    });
    const std::string text = textForm(cells);
    EXPECT_EQ(text, textForm(cells));
    std::istringstream lines(text);
    std::string line;
    int32_t row = 0;
    for (; std::getline(lines, line); ++row) {
        char label[16];
        std::snprintf(label, sizeof label, "row %2d:", row);
        ASSERT_EQ(line.rfind(label, 0), 0u) << line;
        std::istringstream numbers(line.substr(std::string(label).size()));
        int32_t column = 0;
        for (int64_t number = 0; numbers >> number; ++column)
            EXPECT_EQ(number, cells[cellIndex(column, row)]) << column << "," << row;
        EXPECT_EQ(column, MAPCOLUMNS) << line;
        // Numbers of at most three places keep their columns in line.
        if (row != 3) {
            EXPECT_EQ(line.size(), std::string(label).size() + size_t(MAPCOLUMNS) * 4) << line;
        }
    }
    EXPECT_EQ(row, MAPROWS);
    EXPECT_EQ(text.back(), '\n');
}

TEST(BkmtoolGit, MergeTakesEachSidesChangeAndListsTheConflicts)
{
    // One cell per case, in row order; every other cell is unchanged.
    struct Case {
        int32_t column, row;
        int32_t base, ours, theirs;
        int32_t merged;  // without a conflict tile
        bool conflict;
    } cases[] = {
        {1, 0, 4, 4, 4, 4, false},      // unchanged
        {2, 0, 4, 9, 4, 9, false},      // ours alone
        {3, 0, 4, 4, 9, 9, false},      // theirs alone
        {0, 1, 4, 9, 9, 9, false},      // both the same way
        {5, 2, 4, 9, 7, 9, true},       // both differently
        {6, 2, 4, -1, 0, -1, true},     // numbers naming no tile too
        {63, 80, 0, 0, 55, 55, false},  // the last cell
    };
    MapCells base = cellsOf(sampleCell), ours = base, theirs = base;
    for (const Case& c : cases) {
        base[cellIndex(c.column, c.row)] = c.base;
        ours[cellIndex(c.column, c.row)] = c.ours;
        theirs[cellIndex(c.column, c.row)] = c.theirs;
    }
    for (const std::optional<int32_t> conflictTile : {std::optional<int32_t>(), std::optional<int32_t>(0)}) {
        std::vector<CellConflict> conflicts{{9, 9, 9, 9, 9}};
        const MapCells merged = mergeCells(base, ours, theirs, conflictTile, conflicts);
        size_t listed = 0;
        for (const Case& c : cases) {
            const int32_t expected = c.conflict && conflictTile ? *conflictTile : c.merged;
            EXPECT_EQ(merged[cellIndex(c.column, c.row)], expected) << c.column << "," << c.row;
            if (!c.conflict)
                continue;
            ASSERT_LT(listed, conflicts.size());
            const CellConflict& found = conflicts[listed++];
            EXPECT_EQ(found.column, c.column);
            EXPECT_EQ(found.row, c.row);
            EXPECT_EQ(found.base, c.base);
            EXPECT_EQ(found.ours, c.ours);
            EXPECT_EQ(found.theirs, c.theirs);
        }
        EXPECT_EQ(conflicts.size(), listed);
        // The cells of no case are the base's.
        MapCells rest = merged;
        for (const Case& c : cases)
            rest[cellIndex(c.column, c.row)] = base[cellIndex(c.column, c.row)];
        EXPECT_TRUE(rest == base);
    }
}

TEST(BkmtoolGit, MergeWritesAMapFileOrACsv)
{
    struct Case {
        const char* output;
        bool written;
    } cases[] = {{"a.bkm", true},  {"a.csv", true},   {"A.CSV", true}, {".merge_file_a1B2c3", true},
                 {"a.tmx", false}, {"a.json", false}, {"a.tmj", false}};
    for (const Case& c : cases)
        EXPECT_EQ(mergeOutputFormatKnown(c.output), c.written) << c.output;
}
