// The editor at every zoom: the keys and Ctrl+wheel, painting the cell
// under the cursor, the whole-map view against a box filter of the canvas,
// and the shrunk canvases kept equal to a fresh shrink through edits.
#include "mapeditor.h"

#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

using edtest::Rgba;

namespace {

using namespace keys;
using edtest::cellX;
using edtest::cellY;
using edtest::frameAt;
using edtest::frameWith;
using edtest::kAfterAnyDelay;
using edtest::turnWheel;

// The mean of a factor x factor block of the canvas, each channel rounded
// to nearest (halves up): written out here, not taken from the editor.
Rgba boxAverage(const Image& canvas, int32_t x, int32_t y, int32_t factor)
{
    int sum[4] = {0, 0, 0, 0};
    for (int32_t v = 0; v < factor; ++v)
        for (int32_t u = 0; u < factor; ++u) {
            const Rgba c = edtest::pixelAt(canvas, x * factor + u, y * factor + v);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
            sum[3] += c.a;
        }
    const int n = factor * factor;
    return Rgba{uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n), uint8_t((sum[2] + n / 2) / n),
                uint8_t((sum[3] + n / 2) / n)};
}

void expectShrunkCanvasesAreFresh(const MapEditor& editor, const char* after)
{
    const Image& canvas = editor.getCanvas();
    for (int32_t factor : {2, 4}) {
        const Image& shrunk = editor.getShrunkCanvas(factor == 2 ? -1 : -2);
        ASSERT_EQ(shrunk.getWidth(), canvas.getWidth() / factor);
        ASSERT_EQ(shrunk.getHeight(), canvas.getHeight() / factor);
        for (int32_t y = 0; y < shrunk.getHeight(); ++y)
            for (int32_t x = 0; x < shrunk.getWidth(); ++x)
                ASSERT_EQ(edtest::pixelAt(shrunk, x, y), boxAverage(canvas, x, y, factor))
                    << after << ": 1/" << factor << " at " << x << ", " << y;
    }
}

// Tiles of many colours, some partly transparent, so averages differ from
// their corners.
class Zoom : public edtest::EditorTest {
protected:
    void writeData() override
    {
        edtest::writePng("tiles/worldtile.png", 8 * 32, 2 * 32, [](int32_t x, int32_t y) {
            const int32_t tile = y / 32 * 8 + x / 32;
            const uint8_t a = tile == 0 ? 255 : uint8_t(80 + tile * 10);
            return Rgba{uint8_t(x * 7 + y), uint8_t(y * 5 + tile * 13), uint8_t((x ^ y) * 3), a};
        });
        edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32, kBackground);
    }

    // Zoom keys until the editor is at this shift.
    void zoomTo(int32_t shift)
    {
        frameAt(editor(), layout::kPreviewLeft, 60, {'0'}, kAfterAnyDelay);
        while (editor().getZoomShift() < shift)
            frameAt(editor(), layout::kPreviewLeft, 60, {plat::kVkOemPlus}, kAfterAnyDelay);
        while (editor().getZoomShift() > shift)
            frameAt(editor(), layout::kPreviewLeft, 60, {plat::kVkSubtract}, kAfterAnyDelay);
        ASSERT_EQ(editor().getZoomShift(), shift);
    }
};

TEST_F(Zoom, KeysStepTheZoomAndMShowsTheWholeMap)
{
    struct Case {
        std::vector<int> keys;
        int32_t shift;
    } steps[] = {
        {{plat::kVkOemPlus}, 1},
        {{plat::kVkAdd}, 1},
        {{plat::kVkOemMinus}, 0},
        {{plat::kVkSubtract}, -1},
        {{plat::kVkOemMinus}, -2},
        {{plat::kVkSubtract}, -2},
        {{'0'}, 0},
        {{plat::kVkSubtract}, -1},
        {{plat::kVkNumpad0}, 0},
    };
    for (const Case& c : steps) {
        frameAt(editor(), layout::kPreviewLeft, 60, c.keys, kAfterAnyDelay);
        EXPECT_EQ(editor().getZoomShift(), c.shift) << c.keys[0];
    }
    frameAt(editor(), layout::kPreviewLeft, 60, {kDown}, kAfterAnyDelay);
    const int32_t scrollX = editor().getScrollX();
    const int32_t scrollY = editor().getScrollY();
    frameAt(editor(), layout::kPreviewLeft, 60, {'M'}, kAfterAnyDelay);
    EXPECT_EQ(editor().getZoomShift(), -2);
    frameAt(editor(), layout::kPreviewLeft, 60, {'M'}, kAfterAnyDelay);
    EXPECT_EQ(editor().getZoomShift(), 0) << "M again: back";
    EXPECT_EQ(editor().getScrollX(), scrollX) << "to where it was";
    EXPECT_EQ(editor().getScrollY(), scrollY);
}

// A click paints the cell under the cursor at every zoom: the same cells as
// at 1, clicked where the test works out they lie.
TEST_F(Zoom, AClickPaintsTheCellUnderTheCursorAtEveryZoom)
{
    for (int32_t shift : {-2, -1, 0, 1}) {
        zoomTo(shift);
        const int32_t side = shift >= 0 ? 32 << shift : 32 >> -shift;
        // At 1/4 the whole map is centred: 41 pixels in, 10 down.
        const int32_t originX = layout::kViewLeft + (shift == -2 ? 41 : -editor().getScrollX());
        const int32_t originY = layout::kViewTop + (shift == -2 ? 10 : -editor().getScrollY());
        // The first cell wholly in sight, and others from there; at 1/4 the
        // map's corners.
        const Cell first{std::max((layout::kViewLeft - originX + side - 1) / side, 0),
                         std::max((layout::kViewTop - originY + side - 1) / side, 0)};
        std::vector<Cell> cells = {first, {first.column + 2, first.row + 3}, {first.column + 7, first.row + 9}};
        if (shift == -2)
            cells.insert(cells.end(), {Cell{63, 0}, Cell{0, 80}, Cell{63, 80}});
        for (const Cell& cell : cells) {
            const int32_t x = originX + cell.column * side + side / 2;
            const int32_t y = originY + cell.row * side + side / 2;
            ASSERT_TRUE(inGrid(cell) && x >= layout::kViewLeft && x < layout::kViewRight && y >= layout::kViewTop
                        && y < layout::kViewBottom)
                << "zoom " << shift << " cell " << cell.column << ", " << cell.row << " in sight";
            const MapCells before = editor().getCells();
            frameAt(editor(), x, y, {kLeftButton});
            frameAt(editor(), x, y, {});
            MapCells expected = before;
            expected[cellIndex(cell.column, cell.row)] = 4;
            EXPECT_EQ(editor().getCells(), expected) << "zoom " << shift << " cell " << cell.column << ", " << cell.row;
            frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
        }
    }
}

// Ctrl+wheel zooms about the cursor: the cell under it stays under it.
TEST_F(Zoom, CtrlWheelKeepsTheCellUnderTheCursor)
{
    // The view on the middle of the map, where the limits keep nothing from
    // staying put: scroll (640, 800), cell (30, 37) near the view's middle.
    for (int step = 0; step < 90; ++step)
        frameAt(editor(), layout::kPreviewLeft, 60, {step < 40 ? kRight : kDown}, kAfterAnyDelay);
    ASSERT_EQ(editor().getScrollX(), 640);
    ASSERT_EQ(editor().getScrollY(), 800);
    const int32_t x = layout::kViewLeft + 30 * 32 + 16 - 640;
    const int32_t y = layout::kViewTop + 37 * 32 + 16 - 800;
    for (const auto& [notches, shift] : {std::pair{1, 1}, {-1, 0}, {-1, -1}, {1, 0}}) {
        turnWheel(notches * 120);
        frameAt(editor(), x, y, {kCtrl});
        ASSERT_EQ(editor().getZoomShift(), shift);
        frameAt(editor(), x, y, {kLeftButton});
        frameAt(editor(), x, y, {});
        EXPECT_EQ(editor().getCells()[cellIndex(30, 37)], 4) << "zoom " << shift;
        frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
    }
}

// With the palette open the map under it does not zoom.
TEST_F(Zoom, CtrlWheelOverThePaletteLeavesTheZoom)
{
    frameWith(editor(), {kTab}, kAfterAnyDelay);
    ASSERT_TRUE(editor().isPaletteOpen());
    turnWheel(120);
    frameAt(editor(), 300, 400, {kCtrl});
    EXPECT_EQ(editor().getZoomShift(), 0);
}

// The whole-map view: every pixel the rounded mean of its 4 x 4 block of
// the canvas, centred in the view on a plain backdrop.
TEST_F(Zoom, WholeMapIsABoxFilteredPictureOfTheLevel)
{
    edtest::writeBytes("maps/pattern.bkm",
                       edtest::mapFileBytes([](int32_t c, int32_t r) { return (c * 7 + r * 3) % 16; }));
    editor().loadMap("maps/pattern.bkm");
    frameAt(editor(), layout::kPreviewLeft, 60, {'M'}, kAfterAnyDelay);
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    const Image& canvas = editor().getCanvas();
    for (int32_t y = 0; y < 648; ++y)
        for (int32_t x = 0; x < 512; ++x)
            ASSERT_EQ(edtest::frameRgb(frame, layout::kViewLeft + 41 + x, layout::kViewTop + 10 + y),
                      edtest::rgbOf(boxAverage(canvas, x, y, 4)))
                << x << ", " << y;
    const uint32_t backdrop = edtest::frameRgb(frame, layout::kViewLeft, layout::kViewTop);
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewRight - 1, layout::kViewBottom - 1), backdrop);
    EXPECT_EQ(edtest::frameRgb(frame, layout::kViewLeft + 40, layout::kViewTop + 300), backdrop);
    EXPECT_NE(backdrop, edtest::rgbOf(kBackground)) << "the view's own backdrop";
}

// Zoomed in, each canvas pixel is a 2 x 2 block.
TEST_F(Zoom, ZoomedInEachPixelIsDoubled)
{
    zoomTo(1);
    frameAt(editor(), layout::kPreviewLeft, 60, {kRight, kDown}, kAfterAnyDelay);
    editor().draw();
    const headless::Frame& frame = headless::lastFrame();
    const int32_t sx = editor().getScrollX();
    const int32_t sy = editor().getScrollY();
    for (int32_t y = 0; y < layout::kViewHeight; y += 7)
        for (int32_t x = 0; x < layout::kViewWidth; ++x)
            ASSERT_EQ(edtest::frameRgb(frame, layout::kViewLeft + x, layout::kViewTop + y),
                      edtest::rgbOf(edtest::pixelAt(editor().getCanvas(), (sx + x) / 2, (sy + y) / 2)))
                << x << ", " << y;
}

// Strokes, a fill, a rectangle, undo and redo: the shrunk canvases stay a
// fresh shrink of the canvas, cell by cell.
TEST_F(Zoom, ShrunkCanvasesStayFreshThroughEdits)
{
    expectShrunkCanvasesAreFresh(editor(), "the start");
    headless::setKeyDown(kLeftButton, true);
    for (const auto& [x, y] : {std::pair{60, 60}, {300, 200}, {500, 600}})
        frameAt(editor(), x, y, {kLeftButton});
    headless::releaseAllKeys();
    frameAt(editor(), 500, 600, {});
    expectShrunkCanvasesAreFresh(editor(), "a stroke");
    frameAt(editor(), 400, 100, {kKeyF}, kAfterAnyDelay);
    expectShrunkCanvasesAreFresh(editor(), "a fill");
    frameWith(editor(), {kCtrl, kKeyZ}, kAfterAnyDelay);
    expectShrunkCanvasesAreFresh(editor(), "an undo");
    frameWith(editor(), {kCtrl, kKeyY}, kAfterAnyDelay);
    expectShrunkCanvasesAreFresh(editor(), "a redo");
    edtest::writeBytes("maps/pattern.bkm", edtest::mapFileBytes([](int32_t c, int32_t r) { return (c + r) % 16; }));
    editor().loadMap("maps/pattern.bkm");
    expectShrunkCanvasesAreFresh(editor(), "a load");
}

}  // namespace
