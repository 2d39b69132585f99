// The program entry and its main loop, run on the headless backend.
#include "mapeditor.h"
#include "scalechoice.h"

#include "datafolder.h"
#include "fatalcheck.h"
#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// A loop that never ends fails the test instead of hanging it. On Windows
// the runner's time-out (winrun.exe) does it.
void armWatchdog(unsigned seconds)
{
#ifdef _WIN32
    (void)seconds;
#else
    ::alarm(seconds);
#endif
}

// Runs loop passes without letting the clock move, so that no frame comes
// due: only the queued messages are handled. False once the loop has ended.
bool handleQueuedMessages(MapEditor& editor)
{
    for (int i = 0; i < 50; ++i)
        if (!runLoopStep(editor))
            return false;
    return true;
}

void writeData()
{
    edtest::writeSolidTileset("tiles/worldtile.png", 8, 2);
    edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32,
                          edtest::Rgba{90, 100, 110, 255});
}

}  // namespace

TEST(EditorMain, WindowThatCannotBeCreatedEndsWithOneBeforeAnyLoading)
{
    headless::reset();
    // No tileset here: loading one would stop the program with exit code 3.
    const std::string dir = makeTempDir();
    std::filesystem::current_path(dir);
    headless::failNext(headless::Fault::CreateWindow);
    EXPECT_EQ(runEditor(), 1);
    EXPECT_EQ(headless::lastWindow(), nullptr);
    EXPECT_EQ(headless::presentCount(), 0);
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST(EditorMain, StartUpOpensTheWindowPresentsAndLoads)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor, MapEditor::getInstance()) << "the one editor";
    plat::NativeWindow* window = headless::lastWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(headless::windowTitle(window), "Brisoka Level Ed - v.1 (BETA)");
    EXPECT_EQ(headless::windowStyle(window), 0x06C80000u);
    EXPECT_EQ(headless::windowExStyle(window), 0x00040000u);
    EXPECT_TRUE(headless::isVisible(window));
    EXPECT_EQ(gWindow->getClientWidth(), layout::kScreenWidth);
    EXPECT_EQ(gWindow->getClientHeight(), layout::kScreenHeight);
    EXPECT_FLOAT_EQ(gWindow->getTargetFrameTime(), 1.0f / 60.0f);
    EXPECT_EQ(headless::presentCount(), 1) << "one present before the loading";
    EXPECT_EQ(editor->getTileset().getMaxTileIndex(), 16u);
}

// The desktop's view of the program: the window carries the menu entry's
// picture as its icon, and the program is named to the desktop before the
// display is first asked anything (the scale choice asks it).
TEST(EditorMain, TheWindowHasTheIconAndTheProgramItsName)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    const headless::Icon icon = headless::windowIcon(headless::lastWindow());
    ASSERT_EQ(icon.width, 64);
    ASSERT_EQ(icon.height, 64);
    ASSERT_EQ(icon.rgba.size(), size_t(64 * 64 * 4));
    auto alphaAt = [&](int x, int y) { return icon.rgba[(size_t(y) * 64 + size_t(x)) * 4 + 3]; };
    EXPECT_EQ(alphaAt(0, 0), 0) << "a rounded frame: the corner shows what is behind";
    EXPECT_EQ(alphaAt(32, 32), 255) << "the map inside it is opaque";
    std::set<uint32_t> colours;
    for (size_t i = 0; i < icon.rgba.size(); i += 4)
        colours.insert(uint32_t(icon.rgba[i]) << 16 | uint32_t(icon.rgba[i + 1]) << 8 | icon.rgba[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "a picture, not a plain square";

    headless::reset();
    headless::failNext(headless::Fault::CreateWindow);
    EXPECT_EQ(runEditor(CommandLine()), 1);
    EXPECT_EQ(headless::applicationId(), "brisoka-level-ed");
}

TEST(EditorMain, CloseRequestEndsTheProgramWithZero)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    plat::NativeWindow* window = headless::lastWindow();
    // A notice queued ahead of the close is still handled.
    headless::postActivate(window, false, false);
    headless::postClose(window);
    ASSERT_FALSE(handleQueuedMessages(*editor)) << "the loop must end";
    EXPECT_FALSE(gWindow->isActive());
    EXPECT_EQ(headless::lastWindow(), nullptr) << "the window is gone";
    EXPECT_EQ(headless::quitCode(), 0);
}

TEST(EditorMain, MainLoopReturnsZeroAfterEscape)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    headless::postKeyDown(headless::lastWindow(), plat::kVkEscape);
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(*editor), 0);
    armWatchdog(0);
    EXPECT_TRUE(headless::quitPosted());
}

TEST(EditorMain, MainLoopReturnsZeroAfterTheCloseBox)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    headless::postClose(headless::lastWindow());
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(*editor), 0);
    armWatchdog(0);
}

TEST(EditorMain, FramesWhileInactiveNeitherUpdateNorDraw)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    plat::NativeWindow* window = headless::lastWindow();
    ASSERT_TRUE(handleQueuedMessages(*editor));
    const int presents = headless::presentCount();

    headless::postActivate(window, false, false);
    ASSERT_TRUE(handleQueuedMessages(*editor));
    ASSERT_FALSE(gWindow->isActive());
    headless::setKeyDown(plat::kVkSpace, true);  // past its repeat delay below
    headless::advanceClock(0.5);
    ASSERT_TRUE(runLoopStep(*editor));
    EXPECT_TRUE(gKeys[plat::kVkSpace]) << "the frame came due and polled the keys";
    EXPECT_EQ(editor->getCurrentTile(), 4) << "no update";
    EXPECT_EQ(headless::presentCount(), presents) << "no draw";
    EXPECT_TRUE(editor->isDirty());

    headless::postActivate(window, true, false);
    ASSERT_TRUE(handleQueuedMessages(*editor));
    ASSERT_TRUE(gWindow->isActive());
    headless::advanceClock(0.5);
    ASSERT_TRUE(runLoopStep(*editor));
    EXPECT_EQ(editor->getCurrentTile(), 5) << "update ran";
    EXPECT_EQ(headless::presentCount(), presents + 1) << "draw ran";
    EXPECT_FALSE(editor->isDirty());
}

// The artist saves the tileset in another program beside the editor: the
// new tiles show though the editor's window is not active, drawn once.
TEST(EditorMain, ATilesetSavedWhileInactiveIsDrawnOnce)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    headless::postActivate(headless::lastWindow(), false, false);
    ASSERT_TRUE(handleQueuedMessages(*editor));
    ASSERT_FALSE(gWindow->isActive());
    const int presents = headless::presentCount();

    edtest::writePng("tiles/worldtile.png", 64, 32, [](int32_t, int32_t) { return edtest::Rgba{1, 2, 250, 255}; });
    headless::reportFileChange("tiles/worldtile.png");
    for (int i = 0; i < 60; ++i) {
        headless::advanceClock(1.0 / 60);
        ASSERT_TRUE(runLoopStep(*editor));
    }
    EXPECT_EQ(editor->getTileset().getMaxTileIndex(), 2u);
    EXPECT_EQ(headless::presentCount(), presents + 1);
    EXPECT_EQ(edtest::frameRgb(headless::lastFrame(), layout::kViewLeft + 5, layout::kViewTop + 5), 0x0102FAu);
}

TEST(EditorMain, IdleFramesPresentNothing)
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(handleQueuedMessages(*editor));
    headless::advanceClock(0.1);
    ASSERT_TRUE(runLoopStep(*editor));
    const int presents = headless::presentCount();
    for (int i = 0; i < 5; ++i) {
        headless::advanceClock(0.1);
        ASSERT_TRUE(runLoopStep(*editor));
    }
    EXPECT_EQ(headless::presentCount(), presents);
}

// --- Where the data comes from: the working folder, or beside the program.

namespace {

// A folder with a tileset of the given size in tiles (none: 0 x 0) and,
// when asked, a background; its maps folder holds a file of its name.
std::string dataFolder(int32_t columns, int32_t rows, bool background)
{
    const std::string dir = makeTempDir();
    std::filesystem::create_directories(dir + "/tiles");
    std::filesystem::create_directories(dir + "/images");
    std::filesystem::create_directories(dir + "/maps");
    if (columns > 0)
        edtest::writeSolidTileset(dir + "/tiles/worldtile.png", columns, rows);
    if (background)
        edtest::writeSolidBmp(dir + "/images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32,
                              edtest::Rgba{90, 100, 110, 255});
    return dir;
}

}  // namespace

TEST(EditorMain, DataComesFromTheWorkingFolderElseFromBesideTheProgram)
{
    const struct {
        const char* name;
        int32_t workColumns;  // 0: no tileset
        bool workBackground;
        int32_t programColumns;
        bool programBackground;
        bool fromProgram;  // the data beside the program is used
        size_t boxes;      // the background's warning, when the folder used has none
    } cases[] = {
        {"both folders have it", 8, true, 4, true, false, 0},
        {"the working folder has its tileset only", 8, false, 4, true, false, 1},
        {"the working folder has none", 0, false, 4, true, true, 0},
        {"the working folder has a background only", 0, true, 4, true, true, 0},
        {"beside the program a tileset only", 0, false, 4, false, true, 1},
    };
    ASSERT_TRUE(edtest::openWindow());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = dataFolder(c.programColumns, 1, c.programBackground);
        const std::string work = dataFolder(c.workColumns, 2, c.workBackground);
        std::filesystem::current_path(work);
        headless::setExecutableFolder(program);
        const size_t boxes = headless::messageBoxes().size();
        MapEditor editor;
        editor.init(findDataFolder(plat::executableFolder()));
        EXPECT_EQ(editor.getTileset().getMaxTileIndex(),
                  uint32_t(c.fromProgram ? c.programColumns : c.workColumns * 2));
        EXPECT_EQ(headless::messageBoxes().size() - boxes, c.boxes);
        // The file dialogs start in the maps folder beside the data.
        const size_t dialogs = headless::dialogs().size();
        editor.openMap();
        ASSERT_EQ(headless::dialogs().size(), dialogs + 1);
        EXPECT_EQ(headless::dialogs().back().initialDir, c.fromProgram ? program + "/maps" : std::string("maps"));
    }
}

// Neither folder has the tileset: the box names both and what each lacks,
// then the program stops as a missing tileset stops it.
TEST(EditorMain, DataInNeitherFolderNamesBothAndWhatIsMissing)
{
    headless::reset();
    const std::string program = dataFolder(0, 0, true);
    const std::string work = dataFolder(0, 0, false);
    std::filesystem::current_path(work);
    headless::setExecutableFolder(program);
    const DataFolder data = findDataFolder(program);
    EXPECT_EQ(data.tileset, "tiles/worldtile.png") << "the working folder's, to fail";
    EXPECT_EQ(data.searched, work + " (no tiles/worldtile.png, no images/UIBackground.bmp), and beside the program in "
                                 + program + " (no tiles/worldtile.png)");
    // A death test's child may run in folders of its own: the pattern
    // leaves the folders out.
    const std::string why =
        "The tileset worldtile\\.png in .*tiles could not be loaded: cannot open: No such file or directory\\.\n"
        "It was looked for in .* \\(no tiles/worldtile\\.png, no images/UIBackground\\.bmp\\), and beside the "
        "program in .* \\(no tiles/worldtile\\.png\\)\\.\n\n"
        "Assertion failed: \"Error loading tileset image - Tileset::init\\(\\)\" && loaded";
    EXPECT_EXIT(runEditor(), ::testing::ExitedWithCode(kFatalExitCode), why);
}

TEST(EditorMain, MissingTilesetStopsTheProgramWithExitCodeThree)
{
    headless::reset();
    edtest::enterDataDir();
    EXPECT_EXIT(runEditor(), ::testing::ExitedWithCode(3),
                "Assertion failed: \"Error loading tileset image - Tileset::init\\(\\)\" && loaded");
}

namespace {

// A started editor whose first frame (0.5 s after the start) has run; null
// when it could not be started.
MapEditor* editorPastItsFirstFrame()
{
    headless::reset();
    edtest::enterDataDir();
    writeData();
    MapEditor* editor = startEditor();
    if (!editor || !handleQueuedMessages(*editor))
        return nullptr;
    headless::advanceClock(0.5);
    return runLoopStep(*editor) ? editor : nullptr;
}

}  // namespace

// The loop rests between frames: with no message and no frame due it asks
// the backend to wait exactly until the next frame is due; a message or a
// due frame is handled first, without a wait.
TEST(EditorMain, LoopWaitsUntilTheNextFrameIsDue)
{
    MapEditor* editor = editorPastItsFirstFrame();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(gWindow->getElapsed(), 0.5f);

    struct Step {
        double advance;      // seconds the clock moves before the pass
        bool message;        // a notice is queued before the pass
        int waits;           // waits the pass adds
        uint32_t requested;  // the span of the last wait, microseconds
    } steps[] = {
        {0.0, false, 1, 16667},                            // nothing gathered: the whole 1/60 s (rounded up)
        {0.005, false, 1, 11667},                          // 16.667 ms less 5 ms
        {0.005, true, 0, 11667},                           // the message goes first; no wait
        {0.0, false, 1, 6667},                             // then the rest of the frame
        {0.0066, false, 1, 67},   {0.0001, false, 0, 67},  // due: a frame, no wait
        {0.0, false, 1, 16667},
    };
    for (const Step& s : steps) {
        headless::advanceClock(s.advance);
        if (s.message)
            headless::postActivate(headless::lastWindow(), true, false);
        const int before = headless::waitCount();
        const int64_t counter = headless::counter();
        ASSERT_TRUE(runLoopStep(*editor));
        EXPECT_EQ(headless::waitCount() - before, s.waits) << "after " << s.advance << " s";
        EXPECT_EQ(headless::lastWaitMicroseconds(), s.requested) << "after " << s.advance << " s";
        EXPECT_EQ(headless::counter(), counter) << "waiting leaves the clock alone";
    }
}

// A frame schedule driven by the waits alone: each wait is honoured exactly
// (the clock moves by the span asked for) and frames still come at 60 a
// second, every one due after one wait.
TEST(EditorMain, WaitsKeepTheFrameRate)
{
    MapEditor* editor = editorPastItsFirstFrame();
    ASSERT_NE(editor, nullptr);
    const int64_t start = headless::counter();
    int frames = 0;
    int waits = 0;
    while (frames < 600) {
        const int before = headless::waitCount();
        ASSERT_TRUE(runLoopStep(*editor));
        if (headless::waitCount() > before) {
            ++waits;
            headless::advanceClock(headless::lastWaitMicroseconds() * 1e-6);
        } else {
            ++frames;
        }
    }
    const double seconds = double(headless::counter() - start) / double(headless::kCounterFrequency);
    EXPECT_GE(seconds, 10.0);
    EXPECT_LE(seconds, 10.001) << "600 frames in 10 s";
    EXPECT_EQ(waits, frames) << "one wait before each frame";
}

namespace {

// What a loop observer was told, in order: 'f' a due frame, 'b' before a
// draw, 'a' after one; with the presents and the current tile at each call.
struct LoopLog {
    explicit LoopLog(const MapEditor* watched) : editor(watched) {}

    const MapEditor* editor;
    std::string events;
    std::vector<int> presents;
    std::vector<int32_t> tiles;
    int escapesToPost = 0;

    void note(char event)
    {
        events += event;
        presents.push_back(headless::presentCount());
        tiles.push_back(editor->getCurrentTile());
    }

    LoopObserver observer(bool mayRest)
    {
        LoopObserver watch;
        watch.dueFrame = [](void* context) {
            LoopLog& log = *static_cast<LoopLog*>(context);
            log.note('f');
            if (log.escapesToPost > 0) {
                --log.escapesToPost;
                headless::postKeyDown(headless::lastWindow(), plat::kVkEscape);
            }
        };
        watch.beforeDraw = [](void* context) { static_cast<LoopLog*>(context)->note('b'); };
        watch.afterDraw = [](void* context) { static_cast<LoopLog*>(context)->note('a'); };
        watch.mayRest = mayRest;
        watch.context = this;
        return watch;
    }
};

}  // namespace

TEST(EditorMain, ObserverSeesDueFramesAndTheDrawsOfActiveOnes)
{
    MapEditor* editor = editorPastItsFirstFrame();
    ASSERT_NE(editor, nullptr);
    LoopLog log(editor);
    const LoopObserver observer = log.observer(true);

    const int waits = headless::waitCount();
    ASSERT_TRUE(runLoopStep(*editor, &observer));
    EXPECT_EQ(log.events, "") << "no frame due";
    EXPECT_EQ(headless::waitCount(), waits + 1) << "the loop may rest";

    const int presents = headless::presentCount();
    const int32_t tile = editor->getCurrentTile();
    headless::setKeyDown(plat::kVkSpace, true);
    headless::advanceClock(0.5);
    ASSERT_TRUE(runLoopStep(*editor, &observer));
    ASSERT_EQ(log.events, "fba");
    EXPECT_EQ(log.tiles[0], tile) << "told before the update";
    EXPECT_EQ(log.tiles[1], tile + 1) << "the draw is told after the update";
    EXPECT_EQ(log.presents[1], presents) << "before the draw";
    EXPECT_EQ(log.presents[2], presents + 1) << "after the draw";

    headless::postActivate(headless::lastWindow(), false, false);
    ASSERT_TRUE(runLoopStep(*editor, &observer));
    ASSERT_FALSE(gWindow->isActive());
    EXPECT_EQ(log.events, "fba") << "a message is no frame";
    headless::advanceClock(0.5);
    ASSERT_TRUE(runLoopStep(*editor, &observer));
    EXPECT_EQ(log.events, "fbaf") << "an inactive window's frame draws nothing";
    headless::setKeyDown(plat::kVkSpace, false);
}

TEST(EditorMain, ObserverCanKeepTheLoopFromResting)
{
    MapEditor* editor = editorPastItsFirstFrame();
    ASSERT_NE(editor, nullptr);
    LoopLog log(editor);
    const LoopObserver observer = log.observer(false);
    const int waits = headless::waitCount();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(runLoopStep(*editor, &observer));
    EXPECT_EQ(headless::waitCount(), waits) << "no rest while no frame is due";
    EXPECT_EQ(log.events, "");

    // Hooks left null are skipped.
    LoopObserver restless;
    restless.mayRest = false;
    headless::advanceClock(0.5);
    ASSERT_TRUE(runLoopStep(*editor, &restless));
    EXPECT_EQ(headless::waitCount(), waits);
}

TEST(EditorMain, MainLoopTellsItsObserver)
{
    MapEditor* editor = editorPastItsFirstFrame();
    ASSERT_NE(editor, nullptr);
    LoopLog log(editor);
    log.escapesToPost = 1;
    const LoopObserver observer = log.observer(true);
    headless::advanceClock(0.5);
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(*editor, &observer), 0);
    armWatchdog(0);
    EXPECT_EQ(log.events, "fba") << "one frame, then Escape ended the loop";
    EXPECT_TRUE(headless::quitPosted());
}
