// The view's arithmetic at every zoom: the cell under a position, where a
// cell lies on screen, the scroll limits, zooming about a point and the
// whole-map view. No window: the view is numbers only.
#include "mapview.h"

#include "layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Zoom shifts: 1/4, 1/2, 1, 2.
const int32_t kShifts[] = {-2, -1, 0, 1};

// A view at this zoom, scrolled by dx, dy from the top-left.
MapView viewAt(int32_t shift, int32_t dx = 0, int32_t dy = 0)
{
    MapView view;
    view.zoomAt(shift, view.centre());
    view.scrollBy(-100000, -100000);
    view.scrollBy(dx, dy);
    return view;
}

struct CellCase {
    const char* name;
    int32_t shift, dx, dy;  // zoom and scroll steps from the top-left
    int32_t x, y;           // client position
    bool found;
    int32_t column, row;
};

// Worked out by hand from the layout: the view at (50, 50), 594 x 668; a
// cell is 32 canvas pixels, 8, 16, 32 or 64 screen pixels at 1/4 to 2.
const CellCase kCellCases[] = {
    {"1: the view's first pixel", 0, 0, 0, 50, 50, true, 0, 0},
    {"1: left of the view", 0, 0, 0, 49, 60, false, 0, 0},
    {"1: above the view", 0, 0, 0, 60, 49, false, 0, 0},
    {"1: the view's last pixel", 0, 0, 0, 643, 717, true, 18, 20},
    {"1: right of the view, off it", 0, 0, 0, 700, 100, true, 20, 1},
    {"1: scrolled to the limits, the last cell", 0, 100000, 100000, 643, 717, true, 63, 80},
    {"2: the first cell's last pixel", 1, 0, 0, 113, 113, true, 0, 0},
    {"2: the second cell", 1, 0, 0, 114, 50, true, 1, 0},
    {"2: scrolled 16 (8 canvas pixels)", 1, 16, 0, 50 + 48, 50, true, 1, 0},
    {"2: at the limits, the last cell", 1, 100000, 100000, 643, 717, true, 63, 80},
    {"1/2: the second cell", -1, 0, 0, 66, 50, true, 1, 0},
    {"1/2: the view's last pixel", -1, 0, 0, 643, 717, true, 37, 41},
    {"1/2: at the limits, the last cell", -1, 100000, 100000, 643, 717, true, 63, 80},
    // The whole map, 512 x 648, centred: 41 pixels of backdrop at the left,
    // 10 at the top.
    {"1/4: the backdrop left of the map", -2, 0, 0, 90, 60, true, -1, 0},
    {"1/4: the map's first pixel", -2, 0, 0, 91, 60, true, 0, 0},
    {"1/4: the last column", -2, 0, 0, 602, 100, true, 63, 5},
    {"1/4: right of the map", -2, 0, 0, 603, 100, true, 64, 5},
    {"1/4: the last row", -2, 0, 0, 91, 707, true, 0, 80},
    {"1/4: below the map", -2, 0, 0, 91, 708, true, 0, 81},
};

TEST(MapView, TheCellUnderAPositionAtEveryZoom)
{
    for (const CellCase& c : kCellCases) {
        const MapView view = viewAt(c.shift, c.dx, c.dy);
        Cell cell{-99, -99};
        ASSERT_EQ(view.cellAt(plat::Point{c.x, c.y}, cell), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(cell, (Cell{c.column, c.row})) << c.name << ": " << cell.column << ", " << cell.row;
        }
    }
}

// Every cell in sight, at every zoom and a few scrolls: its square on screen
// is 32 x 2^shift, and each of its corners lies in it.
TEST(MapView, CellsOnScreenAndUnderThePointerAgree)
{
    for (int32_t shift : kShifts) {
        for (const auto& [dx, dy] : {std::pair{0, 0}, {48, 16}, {333, 777}, {100000, 100000}}) {
            const MapView view = viewAt(shift, dx, dy);
            const int32_t side = shift >= 0 ? 32 << shift : 32 >> -shift;
            for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
                for (int32_t row = 0; row < MAPROWS; ++row) {
                    const Rect r = view.cellOnScreen(Cell{column, row});
                    ASSERT_EQ(r.right - r.left, side);
                    ASSERT_EQ(r.bottom - r.top, side);
                    for (const plat::Point corner : {plat::Point{r.left, r.top}, {r.right - 1, r.bottom - 1}}) {
                        Cell cell{};
                        if (!view.contains(corner))
                            continue;
                        ASSERT_TRUE(view.cellAt(corner, cell));
                        ASSERT_EQ(cell, (Cell{column, row}))
                            << "zoom " << shift << " scroll " << view.scrollX() << ", " << view.scrollY();
                    }
                }
            }
        }
    }
}

// The limits, in screen pixels of the zoomed map: one short of its edge,
// and a map smaller than the view centred in it.
TEST(MapView, ScrollLimitsFollowTheZoom)
{
    struct Case {
        int32_t shift, maxX, maxY;
    } cases[] = {
        {0, layout::kMaxScrollX, layout::kMaxScrollY},
        {1, 4096 - 594 - 1, 5184 - 668 - 1},
        {-1, 1024 - 594 - 1, 1296 - 668 - 1},
        {-2, (512 - 594) / 2, (648 - 668) / 2},
    };
    for (const Case& c : cases) {
        const MapView far = viewAt(c.shift, 100000, 100000);
        EXPECT_EQ(far.scrollX(), c.maxX) << c.shift;
        EXPECT_EQ(far.scrollY(), c.maxY) << c.shift;
        const MapView near = viewAt(c.shift);
        EXPECT_EQ(near.scrollX(), std::min(c.maxX, 0)) << c.shift;
        EXPECT_EQ(near.scrollY(), std::min(c.maxY, 0)) << c.shift;
    }
}

// The map point under the pointer stays under it when the zoom changes, to
// within a pixel of the coarser zoom, wherever the limits allow: here the
// view shows the middle of the map and the pointer is near the view's.
TEST(MapView, ZoomingKeepsThePointUnderThePointer)
{
    const plat::Point points[] = {{347, 384}, {300, 340}, {400, 430}, {320, 400}};
    for (int32_t from : kShifts) {
        for (int32_t to : kShifts) {
            if (to == -2)
                continue;  // the whole map is centred: nothing to keep
            for (const plat::Point p : points) {
                MapView view = viewAt(from);
                view.scrollBy(view.zoomedWidth() / 2 - VIEWWIDTH / 2 - view.scrollX(),
                              view.zoomedHeight() / 2 - VIEWHEIGHT / 2 - view.scrollY());
                const auto canvasAt = [&p](const MapView& v) {
                    const double scale = std::ldexp(1.0, -v.zoomShift());
                    return std::pair{(p.x - 50 + v.scrollX()) * scale, (p.y - 50 + v.scrollY()) * scale};
                };
                const auto before = canvasAt(view);
                view.zoomAt(to, p);
                ASSERT_EQ(view.zoomShift(), to);
                const auto after = canvasAt(view);
                const double pixel = std::ldexp(1.0, -std::min(from, to));
                EXPECT_LE(std::abs(before.first - after.first), pixel) << from << " to " << to << " at " << p.x;
                EXPECT_LE(std::abs(before.second - after.second), pixel) << from << " to " << to << " at " << p.y;
            }
        }
    }
}

TEST(MapView, WholeMapAndBack)
{
    MapView view;
    view.scrollBy(96, 208);
    view.toggleWholeMap();
    EXPECT_TRUE(view.showsWholeMap());
    EXPECT_EQ(view.zoomShift(), -2);
    EXPECT_EQ(view.scrollX(), -41);
    EXPECT_EQ(view.scrollY(), -10);
    view.scrollBy(48, 48);  // nothing to scroll: the map is in sight whole
    view.toggleWholeMap();
    EXPECT_FALSE(view.showsWholeMap());
    EXPECT_EQ(view.zoomShift(), 0);
    EXPECT_EQ(view.scrollX(), 96);
    EXPECT_EQ(view.scrollY(), 208);

    view.toggleWholeMap();
    view.zoomAt(1, view.centre());
    EXPECT_FALSE(view.showsWholeMap()) << "another zoom leaves the whole map for good";
    view.zoomAt(5, view.centre());
    EXPECT_EQ(view.zoomShift(), 1) << "2 is the closest";
    view.zoomAt(-9, view.centre());
    EXPECT_EQ(view.zoomShift(), -2) << "1/4 the farthest";
}

}  // namespace
