// The editor's own work on the bundled data, headless: a full canvas
// rebuild, one dirty frame at every zoom, the frame that changes the zoom,
// one tile painted with and without the shrunk canvases, the start-up of
// init, and libpng decoding the tileset alone as the floor under that
// start-up.
#include "benchdata.h"
#include "canvases.h"
#include "jovinput.h"
#include "jovwindow.h"
#include "mapcanvas.h"
#include "mapeditor.h"
#include "mapfile.h"
#include "platform/headless/testing/headless_testing.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const char kTilesetPath[] = "tiles/worldtile.png";

// Checked here because the tileset's own check ends the program.
bool haveBundledData(std::string& why)
{
    std::error_code error;
    std::filesystem::current_path(JOV_SOURCE_DIR "/assets", error);
    if (error) {
        why = "no assets folder (run make_assets)";
        return false;
    }
    if (!std::filesystem::exists(kTilesetPath)) {
        why = "no assets/tiles/worldtile.png (run make_assets)";
        return false;
    }
    return true;
}

bool createWindow(std::string& why)
{
    static bool created = false;
    if (created)
        return true;
    WindowDesc desc{};
    desc.title = "jovbench";
    desc.style = plat::kStyleCaption | plat::kStyleSysMenu;
    desc.width = 1024;
    desc.height = 768;
    desc.x = -1;
    desc.y = -1;
    created = gWindow->create(plat::getModuleInstance(), &desc);
    if (!created)
        why = "the headless window could not be created";
    return created;
}

// The editor every benchmark but init shares, started once as the program
// starts it, on a map of random tiles.
MapEditor* sharedEditor(std::string& why)
{
    static std::unique_ptr<MapEditor> editor;
    if (editor)
        return editor.get();
    if (!haveBundledData(why) || !createWindow(why))
        return nullptr;
    editor = std::make_unique<MapEditor>();
    editor->init(kTilesetPath);

    MapCells cells;
    std::vector<uint8_t> bytes(cells.size());
    fillRandom(bytes.data(), bytes.size(), kSeedSource);
    const uint32_t tileCount = editor->getTileset().getMaxTileIndex();
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = int32_t(bytes[i] % tileCount);
    const std::string path = (std::filesystem::temp_directory_path() / "jovbench-random.bkm").string();
    const std::vector<uint8_t> file = encodeMapFile(cells);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size()) {
        if (out)
            std::fclose(out);
        why = "could not write the random map";
        return nullptr;
    }
    std::fclose(out);
    editor->loadMap(path.c_str());
    std::filesystem::remove(path);
    if (editor->getCells() != cells) {
        why = "the random map did not load";
        return nullptr;
    }
    return editor.get();
}

void benchRebuildCanvas(benchmark::State& state)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    if (!editor) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        editor->rebuildCanvas();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * MAPCOLUMNS * TILEWIDTH * MAPROWS * TILEHEIGHT * 4);
}

// update() with the right button held over no cell only marks the screen
// dirty (a few nanoseconds), so each draw composes a whole frame.
void benchDraw(benchmark::State& state)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    if (!editor) {
        state.SkipWithError(why.c_str());
        return;
    }
    setCursor(0, 0);
    setKeyState(plat::kVkRButton, true);
    for (auto _ : state) {
        editor->update();
        editor->draw();
        benchmark::ClobberMemory();
    }
    setKeyState(plat::kVkRButton, false);
    if (editor->isDirty())
        state.SkipWithError("draw left the screen dirty");
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 4);
}

// Frames timed from the start of update to the end of draw, less the
// backend's present draw ends with, as the backend times it.
class FrameClock {
public:
    void start()
    {
        mPresentBefore = headless::presentSeconds();
        mStart = Clock::now();
    }
    double stop() const
    {
        const std::chrono::duration<double> frame = Clock::now() - mStart;
        return std::max(0.0, frame.count() - (headless::presentSeconds() - mPresentBefore));
    }

private:
    using Clock = std::chrono::steady_clock;
    double mPresentBefore = 0.0;
    Clock::time_point mStart;
};

// Dirty frames as benchDraw makes them, present taken out.
void timeDirtyFrames(benchmark::State& state, MapEditor& editor)
{
    setCursor(0, 0);
    setKeyState(plat::kVkRButton, true);
    FrameClock clock;
    for (auto _ : state) {
        clock.start();
        editor.update();
        editor.draw();
        state.SetIterationTime(clock.stop());
    }
    setKeyState(plat::kVkRButton, false);
    if (editor.isDirty())
        state.SkipWithError("draw left the screen dirty");
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 768 * 4);
}

void benchDrawWithoutPresent(benchmark::State& state)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    if (!editor) {
        state.SkipWithError(why.c_str());
        return;
    }
    timeDirtyFrames(state, *editor);
}

// The key held through one due frame of the headless clock, long enough
// for every repeat countdown to run out; the caller runs the frame's update
// and lets the key go.
void holdKeyForFrame(int key)
{
    headless::setKeyDown(key, true);
    headless::advanceClock(0.51);
    gWindow->tick();
}

// A whole frame (update and draw) with the key pressed.
void pressKey(MapEditor& editor, int key)
{
    holdKeyForFrame(key);
    editor.update();
    headless::setKeyDown(key, false);
    editor.draw();
}

// The zoom keys as a user presses them: '0', then '+' or '-' until the
// editor is at this shift. False when it does not get there.
bool zoomTo(MapEditor& editor, int32_t shift)
{
    pressKey(editor, '0');
    for (int32_t steps = 0; steps < 4 && editor.getZoomShift() != shift; ++steps)
        pressKey(editor, editor.getZoomShift() < shift ? plat::kVkOemPlus : plat::kVkOemMinus);
    return editor.getZoomShift() == shift;
}

// draw-present at another zoom; the editor goes back to 1 afterwards.
void benchDrawZoomed(benchmark::State& state, int32_t shift)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    if (!editor) {
        state.SkipWithError(why.c_str());
        return;
    }
    if (!zoomTo(*editor, shift)) {
        state.SkipWithError("the zoom keys did not reach the zoom");
        return;
    }
    timeDirtyFrames(state, *editor);
    zoomTo(*editor, 0);
}

// The frame that changes the zoom (its update and draw, present taken out),
// by every step there is in turn: 1 to 1/2 to 1/4 and back, to 2 and back.
void benchZoomStep(benchmark::State& state)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    if (!editor || !zoomTo(*editor, 0)) {
        state.SkipWithError(editor ? "the zoom keys did not reach 1" : why.c_str());
        return;
    }
    const int keys[] = {plat::kVkOemMinus, plat::kVkOemMinus, plat::kVkOemPlus,
                        plat::kVkOemPlus,  plat::kVkOemPlus,  plat::kVkOemMinus};
    const size_t keyCount = sizeof keys / sizeof keys[0];
    size_t next = 0;
    FrameClock clock;
    for (auto _ : state) {
        const int key = keys[next];
        next = (next + 1) % keyCount;
        const int32_t before = editor->getZoomShift();
        holdKeyForFrame(key);
        clock.start();
        editor->update();
        editor->draw();
        state.SetIterationTime(clock.stop());
        headless::setKeyDown(key, false);
        if (editor->getZoomShift() == before) {
            state.SkipWithError("a zoom key did not change the zoom");
            break;
        }
    }
    zoomTo(*editor, 0);
}

// One tile placed per iteration, on cells of the random map taken in an
// order that jumps across it (1999 is prime to the cell count), so each
// finds its part of the canvases as a stroke elsewhere left them.
template <typename Paint>
void paintCells(benchmark::State& state, Paint paint)
{
    constexpr int64_t kCellCount = int64_t(MAPCOLUMNS) * MAPROWS;
    int64_t n = 0;
    for (auto _ : state) {
        const int32_t index = int32_t(n * 1999 % kCellCount);
        n = (n + 1) % kCellCount;
        paint(Cell{index % MAPCOLUMNS, index / MAPCOLUMNS});
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TILEWIDTH * TILEHEIGHT * 4);
}

// The cell drawn on the full canvas alone, as before the zoom.
void benchPaintCell(benchmark::State& state)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    Image canvas;
    if (!editor || !canvas.create(MAPCOLUMNS * TILEWIDTH, MAPROWS * TILEHEIGHT, 4)) {
        state.SkipWithError(editor ? "no canvas" : why.c_str());
        return;
    }
    const MapCells& cells = editor->getCells();
    const TileImages& tiles = editor->getTileset().getTiles();
    drawMapCanvas(canvas, cells, tiles);
    paintCells(state, [&](Cell cell) { drawCell(canvas, cells, tiles, cell.column, cell.row); });
}

// The same with the half and quarter canvases kept up to date, as the
// editor paints.
void benchPaintCellZoomed(benchmark::State& state)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    MapCanvases canvases;
    if (!editor || !canvases.create()) {
        state.SkipWithError(editor ? "no canvases" : why.c_str());
        return;
    }
    const MapCells& cells = editor->getCells();
    const TileImages& tiles = editor->getTileset().getTiles();
    canvases.rebuild(cells, tiles);
    paintCells(state, [&](Cell cell) { canvases.drawCell(cells, tiles, cell); });
    canvases.release();
}

// The limit under the same conditions: a present (which streams the whole
// client area through the caches, as draw's own does) and then, timed, one
// copy of the back buffer's bytes into it.
void benchMemcpyAfterPresent(benchmark::State& state)
{
    std::string why;
    if (!sharedEditor(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Image& back = *gWindow->getBackBuffer();
    const size_t bytes = size_t(back.getPitch()) * size_t(back.getHeight());
    std::vector<uint8_t> source(bytes);
    fillRandom(source.data(), bytes, kSeedSource);
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        gWindow->present();
        const Clock::time_point start = Clock::now();
        std::memcpy(back.getLinePtr(0), source.data(), bytes);
        benchmark::ClobberMemory();
        const std::chrono::duration<double> copy = Clock::now() - start;
        state.SetIterationTime(copy.count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// The backend's part of every frame, which draw ends with; the headless
// backend records the whole client area as a frame of its own.
void benchPresent(benchmark::State& state)
{
    std::string why;
    if (!sharedEditor(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        gWindow->present();
        benchmark::ClobberMemory();
    }
}

// Everything init does, on a fresh editor each time; building and dropping
// the editor (its canvas) is not timed.
void benchInit(benchmark::State& state)
{
    std::string why;
    if (!haveBundledData(why) || !createWindow(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<MapEditor>();
        state.ResumeTiming();
        editor->init(kTilesetPath);
        benchmark::ClobberMemory();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}

// The artist saved the tileset: the picture loaded again, cut, and the
// whole map drawn from the new tiles, as the frame that takes the change
// does it.
void benchReload(benchmark::State& state)
{
    std::string why;
    MapEditor* editor = sharedEditor(why);
    if (!editor) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        // The change is seen on one frame and taken on a later one.
        state.PauseTiming();
        headless::reportFileChange(kTilesetPath);
        const bool early = editor->reloadTilesetIfChanged();
        headless::advanceClock(TilesetWatch::kInterval);
        gWindow->tick();
        state.ResumeTiming();
        if (early) {
            state.SkipWithError("the change was taken before the writes went quiet");
            return;
        }
        if (!editor->reloadTilesetIfChanged() || !editor->getReloadProblem().empty()) {
            state.SkipWithError("the tileset was not loaded again");
            return;
        }
        benchmark::ClobberMemory();
    }
}

// libpng alone: the whole picture decoded without transformations, as
// loadPNG asks for it. Kept free of C++ objects because of the longjmp.
bool decodePng(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool decoded = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        decoded = png_get_rows(png, info) != nullptr;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    std::fclose(file);
    return decoded;
}

void benchPngDecode(benchmark::State& state)
{
    std::string why;
    if (!haveBundledData(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        if (!decodePng(kTilesetPath)) {
            state.SkipWithError("libpng could not decode the tileset");
            break;
        }
    }
}

}  // namespace

void registerEditorBenchmarks()
{
    benchmark::RegisterBenchmark("rebuildCanvas/2048x2592", benchRebuildCanvas)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("draw/1024x768", benchDraw)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("draw-present/1024x768", benchDrawWithoutPresent)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    for (const auto& [name, shift] : {std::pair<const char*, int32_t>{"draw-present/zoom-1/4", -2},
                                      {"draw-present/zoom-1/2", -1},
                                      {"draw-present/zoom-2", 1}})
        benchmark::RegisterBenchmark(name, benchDrawZoomed, shift)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("zoom-step/1024x768", benchZoomStep)->UseManualTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("paint-cell/32x32", benchPaintCell)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("paint-cell-zoomed/32x32", benchPaintCellZoomed)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("memcpy_after_present/1024x768", benchMemcpyAfterPresent)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("present/1024x768", benchPresent)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("init/bundled", benchInit)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("reload/bundled", benchReload)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("libpng_decode/bundled", benchPngDecode)->Unit(benchmark::kMicrosecond);
}
