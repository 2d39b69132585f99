// Cell geometry of the painting tools: lines, rectangles, filled regions.
#include "celltools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Turns cells into plain number pairs, which gtest can print when a comparison fails. Order and
// doubles are kept, so comparing two results also catches cells that come in the wrong order or
// twice.
std::vector<std::pair<int32_t, int32_t>> pairsOf(const std::vector<Cell>& cells)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Cell& cell : cells)
        out.emplace_back(cell.column, cell.row);
    return out;
}

}  // namespace

TEST(CellLine, SmallLinesCellByCell)
{
    using P = std::vector<std::pair<int32_t, int32_t>>;
    struct Case {
        Cell from, to;
        // Listed in drawing order from `from` to `to`; the same line drawn backwards is expected
        // in reverse.
        P cells;
    } cases[] = {
        {{2, 2}, {2, 2}, {{2, 2}}},
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{0, 3}, {0, 0}, {{0, 3}, {0, 2}, {0, 1}, {0, 0}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{3, 1}, {0, 0}, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {{0, 0}, {1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {{5, -1}, {3, -5}, {{5, -1}, {4, -2}, {4, -3}, {3, -4}, {3, -5}}},
    };
    // The last case fixes how ties are rounded: from (5, -1) to (3, -5) the ideal columns at rows
    // -2 and -4 are 4.5 and 3.5, and the cells expected there are 4 and 3, the ones nearer the
    // end. The slope test below accepts either side of a tie.
    for (const Case& c : cases)
        EXPECT_EQ(pairsOf(cellLine(c.from, c.to)), c.cells)
            << "(" << c.from.column << ", " << c.from.row << ") to (" << c.to.column << ", " << c.to.row << ")";
}

// Every slope, both directions: the line starts and ends at its ends, steps
// to one of the eight neighbours each time (no gaps), visits no cell twice,
// takes as many cells as the longer side needs and never strays more than
// half a cell from the ideal line.
TEST(CellLine, EverySlopeIsUnbrokenWithoutDoublesAndStaysOnTheLine)
{
    const Cell from{20, 20};
    // 35 x 35 ends around (20, 20), between (3, 3) and (37, 37); dx = dy = 0 is among them and
    // must give a single cell.
    for (int32_t dx = -17; dx <= 17; ++dx) {
        for (int32_t dy = -17; dy <= 17; ++dy) {
            const Cell to{from.column + dx, from.row + dy};
            const std::vector<Cell> line = cellLine(from, to);
            // Stops the test here, since front() and back() on an empty vector are undefined.
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.front(), from);
            EXPECT_EQ(line.back(), to) << dx << ", " << dy;
            EXPECT_EQ(line.size(), size_t(std::max(std::abs(dx), std::abs(dy)) + 1)) << dx << ", " << dy;
            std::set<std::pair<int32_t, int32_t>> seen;
            for (size_t i = 0; i < line.size(); ++i) {
                EXPECT_TRUE(seen.insert({line[i].column, line[i].row}).second) << "double at " << i;
                if (i > 0) {
                    const int32_t stepX = std::abs(line[i].column - line[i - 1].column);
                    const int32_t stepY = std::abs(line[i].row - line[i - 1].row);
                    // A larger step would be a gap, and 0 would mean the line stood still.
                    EXPECT_EQ(std::max(stepX, stepY), 1) << dx << ", " << dy << " step " << i;
                }
                // Distance along the shorter axis from the ideal line.
                const double t = std::abs(dx) >= std::abs(dy)
                                     ? double(line[i].column - from.column) / (dx == 0 ? 1 : dx)
                                     : double(line[i].row - from.row) / dy;
                // t is the share of the longer axis covered so far. With dx = 3, dy = 1 the second
                // cell has t = 1/3, so the ideal row is 20.33 and a cell in row 20 is off by
                // -0.33. In the first branch dx is 0 only when dy is 0 too, hence the divisor 1;
                // in the second |dy| > |dx|, so dy is never 0.
                const double off = std::abs(dx) >= std::abs(dy) ? line[i].row - (from.row + t * dy)
                                                                : line[i].column - (from.column + t * dx);
                // Exactly half a cell is allowed: with dx = 2, dy = 1 the middle cell's ideal row
                // is 20.5. The 1e-9 absorbs floating-point rounding.
                EXPECT_LE(std::abs(off), 0.5 + 1e-9) << dx << ", " << dy << " cell " << i;
            }
        }
    }
}

TEST(CellRect, AnyCornerOrderGivesTheSameCellsCutToTheGrid)
{
    struct Case {
        Cell a, b;
        int32_t left, top, right, bottom;  // inclusive, -1: empty
    } cases[] = {
        {{2, 3}, {5, 1}, 2, 1, 5, 3},       {{5, 1}, {2, 3}, 2, 1, 5, 3},
        {{2, 1}, {5, 3}, 2, 1, 5, 3},       {{5, 3}, {2, 1}, 2, 1, 5, 3},
        {{7, 7}, {7, 7}, 7, 7, 7, 7},       {{60, 78}, {70, 90}, 60, 78, 63, 80},  // over the right and bottom edge
        {{-3, -2}, {1, 0}, 0, 0, 1, 0},                                            // over the left and top edge
        {{64, 0}, {70, 5}, -1, -1, -1, -1},                                        // wholly beside the grid
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int32_t, int32_t>> expected;
        // Without this test the -1 bounds would make the loops expect one cell at (-1, -1) instead
        // of none. The cells are listed row by row, and the comparison holds cellRect to that
        // order.
        if (c.left >= 0)
            for (int32_t row = c.top; row <= c.bottom; ++row)
                for (int32_t column = c.left; column <= c.right; ++column)
                    expected.emplace_back(column, row);
        EXPECT_EQ(pairsOf(cellRect(c.a, c.b)), expected) << c.a.column << "," << c.a.row;
    }
}

class FillRegion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the ring, the hole and the wall are drawn over this background.
        mCells.fill(0);
        // A closed ring of 7 around columns 23..26, rows 23..25, with a hole
        // of 9 inside at (24, 24); a diagonal wall of 5 from (10, 0) to
        // (0, 10) closes the corner above it for 4-connected filling only.
        for (int32_t column = 22; column <= 27; ++column) {
            set(column, 22, 7);
            set(column, 26, 7);
        }
        for (int32_t row = 22; row <= 26; ++row) {
            set(22, row, 7);
            set(27, row, 7);
        }
        set(24, 24, 9);
        // The 11 wall cells touch only at their corners, so a fill that also stepped diagonally
        // would slip between them.
        for (int32_t i = 0; i <= 10; ++i)
            set(10 - i, i, 5);
    }
    void set(int32_t column, int32_t row, int32_t number) { mCells[cellIndex(column, row)] = number; }
    // Fills with a number and returns the cells as a set, so the tests don't depend on the order
    // of filling. A set would swallow doubles and the sizes would still look right, so each insert
    // is checked here.
    std::set<std::pair<int32_t, int32_t>> region(Cell start, int32_t number)
    {
        std::set<std::pair<int32_t, int32_t>> out;
        for (const Cell& cell : fillRegion(mCells, start, number))
            EXPECT_TRUE(out.insert({cell.column, cell.row}).second) << "a cell twice";
        return out;
    }
    MapCells mCells;
};

TEST_F(FillRegion, InsideARingStopsAtTheRingAndLeavesTheHole)
{
    // The fixture uses 0, 5, 7 and 9, so filling with 1 always asks for a real change. Expected
    // are 4 x 3 cells less the hole: 11.
    const auto inside = region(Cell{23, 23}, 1);
    std::set<std::pair<int32_t, int32_t>> expected;
    for (int32_t column = 23; column <= 26; ++column)
        for (int32_t row = 23; row <= 25; ++row)
            if (!(column == 24 && row == 24))
                expected.insert({column, row});
    EXPECT_EQ(inside, expected);
}

TEST_F(FillRegion, TheRingItselfAndTheHoleAreRegionsOfTheirOwn)
{
    // Six cells each in the top and bottom rows, and two in each of the three rows between: 18.
    EXPECT_EQ(region(Cell{22, 22}, 1).size(), size_t(6 * 2 + 3 * 2));
    EXPECT_EQ(region(Cell{24, 24}, 1), (std::set<std::pair<int32_t, int32_t>>{{24, 24}}));
}

TEST_F(FillRegion, ADiagonalWallClosesTheCornerAndTheRestReachesTheGridEdges)
{
    const auto corner = region(Cell{0, 0}, 1);
    // Rows 0 to 9 hold 10, 9, ... 1 cells left of the wall, 55 in all. Together with the column +
    // row check below, this pins the exact region.
    EXPECT_EQ(corner.size(), size_t(10 * 11 / 2)) << "the cells above the diagonal";
    for (const auto& [column, row] : corner)
        EXPECT_LT(column + row, 10);
    const auto rest = region(Cell{63, 80}, 1);
    EXPECT_TRUE(rest.count({0, 80}) && rest.count({63, 0}) && rest.count({0, 11})) << "grid corners and edges";
    EXPECT_FALSE(rest.count({23, 23})) << "not into the ring";
    // Taken off are the corner's 55 cells, the wall's 11 and the ring's whole 6 x 5 box of 30,
    // inside and hole included.
    EXPECT_EQ(rest.size(), size_t(kCellCount) - corner.size() - 11 - 30);
}

TEST_F(FillRegion, NothingWhenTheCellHoldsTheNumberOrLiesOffTheGrid)
{
    // Cell (23, 23) already holds 0. The next three starts lie just past the right, bottom and
    // left edges, the last valid cell being (63, 80).
    EXPECT_TRUE(fillRegion(mCells, Cell{23, 23}, 0).empty());
    EXPECT_TRUE(fillRegion(mCells, Cell{64, 3}, 1).empty());
    EXPECT_TRUE(fillRegion(mCells, Cell{3, 81}, 1).empty());
    EXPECT_TRUE(fillRegion(mCells, Cell{-1, 0}, 1).empty());
}
