// Work that is not saved yet: the question before Escape, the close box or
// Ctrl+O throws it away, and the recovery file that survives a crash. Each
// case starts the program's one editor (startEditor), so each runs in a
// process of its own.
#include "mapeditor.h"

#include "jovinput.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace keys;

constexpr unsigned kQuestionType = 0x33;  // Yes/No/Cancel, warning icon
constexpr unsigned kRestoreType = 0x34;   // Yes/No, warning icon
constexpr double kFrame = 1.0 / 60.0 + 0.001;

const char kRecovery[] = ".recovery.bkm";

void writeData()
{
    edtest::writeSolidTileset("tiles/worldtile.png", 8, 2);
    edtest::writeSolidBmp("images/UIBackground.bmp", layout::kScreenWidth, layout::kScreenHeight, 32,
                          edtest::Rgba{90, 100, 110, 255});
}

// A main loop that never ends kills the case instead of hanging the run
// (0: disarmed). Windows has no alarm: there the runner's time-out does it.
void armWatchdog(unsigned seconds)
{
#ifndef _WIN32
    ::alarm(seconds);
#else
    (void)seconds;
#endif
}

// Loop passes with the clock standing still: only queued messages are
// handled. False once the loop has ended.
bool handleQueuedMessages(MapEditor& editor)
{
    for (int i = 0; i < 50; ++i)
        if (!runLoopStep(editor))
            return false;
    return true;
}

// One pass of the program's loop after the clock moved on by seconds.
bool loopFrame(MapEditor& editor, double seconds = kFrame)
{
    headless::advanceClock(seconds);
    return runLoopStep(editor);
}

// A click through the program's own loop: down for a frame, then up.
void click(MapEditor& editor, int32_t x, int32_t y)
{
    headless::setCursorClientPos(x, y);
    headless::setKeyDown(kLeftButton, true);
    ASSERT_TRUE(loopFrame(editor));
    headless::setKeyDown(kLeftButton, false);
    ASSERT_TRUE(loopFrame(editor));
}

MapCells cellsOfFile(const std::string& path)
{
    MapCells cells{};
    const std::vector<uint8_t> bytes = edtest::readBytes(path);
    EXPECT_TRUE(decodeMapFile(bytes.data(), bytes.size(), cells)) << path;
    return cells;
}

bool exists(const char* path)
{
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

class Started : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        mDir = edtest::enterDataDir();
        writeData();
        beforeStart();
        mEditor = startEditor();
        ASSERT_NE(mEditor, nullptr);
        ASSERT_TRUE(handleQueuedMessages(*mEditor));
    }
    virtual void beforeStart() {}

    MapEditor& editor() { return *mEditor; }

    std::string mDir;
    MapEditor* mEditor = nullptr;
};

// --- The question.

enum class Trigger { Escape, CloseBox, CtrlO, CtrlN };
enum class Answer { YesSaved, YesSaveCancelled, No, Cancel };

struct QuestionCase {
    Trigger trigger;
    Answer answer;
};

std::ostream& operator<<(std::ostream& out, const QuestionCase& c)
{
    const char* triggers[] = {"Escape", "CloseBox", "CtrlO", "CtrlN"};
    const char* answers[] = {"YesSaved", "YesSaveCancelled", "No", "Cancel"};
    return out << triggers[int(c.trigger)] << "_" << answers[int(c.answer)];
}

class Question : public Started, public ::testing::WithParamInterface<QuestionCase> {
protected:
    // The trigger; true while the program still runs.
    bool trigger(Trigger which)
    {
        switch (which) {
        case Trigger::Escape:
            headless::postKeyDown(headless::lastWindow(), kEscape);
            return handleQueuedMessages(editor());
        case Trigger::CloseBox: headless::postClose(headless::lastWindow()); return handleQueuedMessages(editor());
        case Trigger::CtrlO:
        case Trigger::CtrlN:
            headless::setKeyDown(kCtrl, true);
            headless::setKeyDown(which == Trigger::CtrlO ? 'O' : 'N', true);
            {
                const bool running = loopFrame(editor(), 0.51);
                headless::releaseAllKeys();
                return running;
            }
        }
        return false;
    }
};

}  // namespace

TEST_P(Question, EachAnswerDoesWhatItSays)
{
    const QuestionCase c = GetParam();
    click(editor(), 60, 60);
    ASSERT_TRUE(editor().isModified());
    const MapCells painted = editor().getCells();
    const std::string other = mDir + "/maps/other.bkm";
    edtest::writeBytes(other, edtest::mapFileBytes([](int32_t, int32_t) { return 7; }));

    const std::string saved = mDir + "/maps/saved.bkm";
    switch (c.answer) {
    case Answer::YesSaved:
        headless::queueMessageBoxAnswer(plat::kIdYes);
        headless::queueDialogChoice(saved);
        break;
    case Answer::YesSaveCancelled:
        headless::queueMessageBoxAnswer(plat::kIdYes);
        headless::queueDialogCancel();
        break;
    case Answer::No: headless::queueMessageBoxAnswer(plat::kIdNo); break;
    case Answer::Cancel: headless::queueMessageBoxAnswer(plat::kIdCancel); break;
    }
    if (c.trigger == Trigger::CtrlO)
        headless::queueDialogChoice(other);  // for the open dialog, if it comes

    const int presents = headless::presentCount();
    const bool running = trigger(c.trigger);

    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.caption, "Brisoka Level Ed");
    EXPECT_EQ(box.text, "Save changes to the map?");
    EXPECT_EQ(box.type, kQuestionType);

    const bool goesOn = c.answer == Answer::YesSaved || c.answer == Answer::No;
    std::vector<std::string> titles;
    for (const headless::DialogRecord& dialog : headless::dialogs())
        titles.push_back(dialog.title);
    std::vector<std::string> expectedTitles;
    if (c.answer == Answer::YesSaved || c.answer == Answer::YesSaveCancelled)
        expectedTitles.push_back("Save Brisoka Map");
    if (goesOn && c.trigger == Trigger::CtrlO)
        expectedTitles.push_back("Open Brisoka Map");
    EXPECT_EQ(titles, expectedTitles);
    EXPECT_EQ(std::filesystem::exists(saved), c.answer == Answer::YesSaved);
    if (c.answer == Answer::YesSaved) {
        EXPECT_EQ(cellsOfFile(saved), painted);
    }

    if (c.trigger == Trigger::CtrlO || c.trigger == Trigger::CtrlN) {
        EXPECT_TRUE(running);
        const int32_t replaced = c.trigger == Trigger::CtrlO ? 7 : 0;
        EXPECT_EQ(editor().getCells()[0], goesOn ? replaced : 4) << "replaced only when the question let it";
        EXPECT_EQ(editor().isModified(), !goesOn);
        EXPECT_GT(headless::presentCount(), presents) << "the screen is drawn again after the box";
    } else {
        EXPECT_EQ(running, !goesOn) << "the program ends when the question lets it";
        EXPECT_EQ(headless::lastWindow() == nullptr, goesOn);
        if (goesOn) {
            EXPECT_TRUE(headless::quitPosted());
            EXPECT_EQ(headless::quitCode(), 0);
        } else {
            EXPECT_EQ(editor().getCells(), painted) << "back to editing, nothing changed";
            EXPECT_TRUE(editor().isModified());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Question,
    ::testing::Values(
        QuestionCase{Trigger::Escape, Answer::YesSaved}, QuestionCase{Trigger::Escape, Answer::YesSaveCancelled},
        QuestionCase{Trigger::Escape, Answer::No}, QuestionCase{Trigger::Escape, Answer::Cancel},
        QuestionCase{Trigger::CloseBox, Answer::YesSaved}, QuestionCase{Trigger::CloseBox, Answer::YesSaveCancelled},
        QuestionCase{Trigger::CloseBox, Answer::No}, QuestionCase{Trigger::CloseBox, Answer::Cancel},
        QuestionCase{Trigger::CtrlO, Answer::YesSaved}, QuestionCase{Trigger::CtrlO, Answer::YesSaveCancelled},
        QuestionCase{Trigger::CtrlO, Answer::No}, QuestionCase{Trigger::CtrlO, Answer::Cancel},
        QuestionCase{Trigger::CtrlN, Answer::YesSaved}, QuestionCase{Trigger::CtrlN, Answer::YesSaveCancelled},
        QuestionCase{Trigger::CtrlN, Answer::No}, QuestionCase{Trigger::CtrlN, Answer::Cancel}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) {
        std::ostringstream name;
        name << info.param;
        return name.str();
    });

// Ctrl+N on a map with a file: no question when nothing is unsaved; the map
// is empty, untitled and unmodified, undo does not bring the old one back,
// and the next save asks for a name.
TEST_F(Started, CtrlNStartsAnUntitledEmptyMapThatUndoDoesNotCross)
{
    edtest::writeBytes("maps/other.bkm", edtest::mapFileBytes([](int32_t, int32_t) { return 7; }));
    headless::queueDialogChoice("maps/other.bkm");
    editor().openMap();
    click(editor(), 60, 60);
    auto chord = [&](int letter, bool shift = false) {
        headless::setKeyDown(kCtrl, true);
        headless::setKeyDown(kShift, shift);
        headless::setKeyDown(letter, true);
        ASSERT_TRUE(loopFrame(editor(), 0.51));
        headless::releaseAllKeys();
        ASSERT_TRUE(loopFrame(editor()));
    };
    chord(kKeyS, true);  // saved to its file: nothing unsaved now
    ASSERT_FALSE(editor().isModified());
    ASSERT_EQ(editor().getHistory().undoCount(), 1u);
    const size_t boxes = headless::messageBoxes().size();

    chord('N');
    EXPECT_EQ(headless::messageBoxes().size(), boxes) << "no question: nothing was unsaved";
    for (int32_t cell : editor().getCells())
        ASSERT_EQ(cell, 0);
    EXPECT_EQ(editor().getFileName(), "untitled");
    EXPECT_FALSE(editor().isModified());
    EXPECT_EQ(headless::windowTitle(headless::lastWindow()), MapEditor::kWindowTitle);
    EXPECT_EQ(editor().getHistory().undoCount(), 0u);
    chord(kKeyZ);
    for (int32_t cell : editor().getCells())
        ASSERT_EQ(cell, 0) << "undo went back past the new map";
    EXPECT_FALSE(editor().isModified());

    const size_t dialogs = headless::dialogs().size();
    headless::queueDialogCancel();
    chord(kKeyS, true);
    ASSERT_EQ(headless::dialogs().size(), dialogs + 1) << "a new map has no file: the save dialog";
    EXPECT_EQ(headless::dialogs().back().title, "Save Brisoka Map");
    EXPECT_EQ(cellsOfFile("maps/other.bkm")[0], 4) << "the old file is left alone";
}

TEST_F(Started, FailedSaveAfterYesKeepsTheProgramRunning)
{
    click(editor(), 60, 60);
    headless::queueMessageBoxAnswer(plat::kIdYes);
    headless::queueDialogChoice(mDir + "/no-such-folder/x.bkm");
    headless::postKeyDown(headless::lastWindow(), kEscape);
    EXPECT_TRUE(handleQueuedMessages(editor()));
    ASSERT_EQ(headless::messageBoxes().size(), 2u);
    EXPECT_EQ(headless::messageBoxes()[1].caption, "Map Save Error");
    EXPECT_TRUE(editor().isModified());
}

TEST_F(Started, UnmodifiedMapClosesWithoutAQuestion)
{
    click(editor(), 60, 60);
    // Painted and undone: the cells are the loaded ones again.
    headless::setKeyDown(kCtrl, true);
    headless::setKeyDown('Z', true);
    ASSERT_TRUE(loopFrame(editor(), 0.51));
    headless::releaseAllKeys();
    ASSERT_FALSE(editor().isModified());
    headless::postKeyDown(headless::lastWindow(), kEscape);
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(editor()), 0);
    armWatchdog(0);
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(Started, BoxThatCannotBeShownKeepsTheMap)
{
    click(editor(), 60, 60);
    headless::queueMessageBoxAnswer(plat::kIdOk);  // a button the box does not have: the box fails
    headless::postClose(headless::lastWindow());
    EXPECT_TRUE(handleQueuedMessages(editor()));
    EXPECT_NE(headless::lastWindow(), nullptr);
}

// --- Crash recovery.

TEST_F(Started, RecoveryIsWrittenWhileModifiedAtMostEveryTenSeconds)
{
    EXPECT_FALSE(exists(kRecovery)) << "nothing while unmodified";
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(loopFrame(editor()));
    EXPECT_FALSE(exists(kRecovery));

    headless::setCursorClientPos(60, 60);
    headless::setKeyDown(kLeftButton, true);
    ASSERT_TRUE(loopFrame(editor()));
    const int64_t firstWrite = headless::counter();
    headless::setKeyDown(kLeftButton, false);
    ASSERT_TRUE(loopFrame(editor()));
    ASSERT_TRUE(exists(kRecovery)) << "the first change is written at once";
    EXPECT_EQ(cellsOfFile(kRecovery), editor().getCells());
    EXPECT_FALSE(exists("maps/.recovery.bkm"));
    EXPECT_EQ(edtest::folderEntries("maps"), std::vector<std::string>{}) << "nothing in maps/";

    // A second change waits for the interval.
    const MapCells first = editor().getCells();
    click(editor(), 100, 60);
    const auto sinceFirstWrite = [&] { return double(headless::counter() - firstWrite) / headless::kCounterFrequency; };
    while (sinceFirstWrite() + kFrame < 10.0)
        ASSERT_TRUE(loopFrame(editor()));
    EXPECT_EQ(cellsOfFile(kRecovery), first) << "not rewritten within 10 s";
    ASSERT_TRUE(loopFrame(editor(), 0.1));
    EXPECT_EQ(cellsOfFile(kRecovery), editor().getCells()) << "rewritten after 10 s";
    EXPECT_EQ(edtest::folderEntries("."), (std::vector<std::string>{".recovery.bkm", "images", "maps", "tiles"}))
        << "no temporary file is left";
}

TEST_F(Started, RecoveryIsWrittenWhileTheWindowIsInactive)
{
    click(editor(), 60, 60);
    std::remove(kRecovery);
    click(editor(), 100, 60);
    headless::postActivate(headless::lastWindow(), false, false);
    ASSERT_TRUE(handleQueuedMessages(editor()));
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(kRecovery));
    EXPECT_EQ(cellsOfFile(kRecovery), editor().getCells());
}

TEST_F(Started, RecoveryGoesAwayOnSaveLoadUndoAndExit)
{
    click(editor(), 60, 60);
    ASSERT_TRUE(exists(kRecovery));
    headless::queueDialogChoice(mDir + "/maps/a.bkm");
    editor().saveMap();
    EXPECT_FALSE(exists(kRecovery)) << "after a save";

    click(editor(), 100, 60);
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(kRecovery));
    editor().loadMap((mDir + "/maps/a.bkm").c_str());
    EXPECT_FALSE(exists(kRecovery)) << "after a load";

    click(editor(), 100, 60);
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(kRecovery));
    editor().undo();
    ASSERT_TRUE(loopFrame(editor()));
    EXPECT_FALSE(exists(kRecovery)) << "undone to the saved cells";

    editor().redo();
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(kRecovery));
    headless::queueMessageBoxAnswer(plat::kIdNo);
    headless::postKeyDown(headless::lastWindow(), kEscape);
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(editor()), 0);
    armWatchdog(0);
    EXPECT_FALSE(exists(kRecovery)) << "after a normal exit";
}

TEST_F(Started, RecoveryThatCannotBeWrittenIsTriedAgainSilently)
{
    // A folder in its place: the rename fails.
    std::filesystem::create_directory(kRecovery);
    std::filesystem::create_directory(std::string(kRecovery) + "/keep");
    click(editor(), 60, 60);
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_NE(headless::debugText().find("Could not write .recovery.bkm"), std::string::npos);
    std::filesystem::remove_all(kRecovery);
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    EXPECT_EQ(cellsOfFile(kRecovery), editor().getCells());
}

namespace {

class Restart : public Started {
protected:
    void beforeStart() override
    {
        mLeft = edtest::mapFileBytes([](int32_t c, int32_t r) { return c == 3 && r == 4 ? 9 : 0; });
        if (!mRecoveryBytes.empty())
            edtest::writeBytes(kRecovery, mRecoveryBytes);
        if (mAnswer)
            headless::queueMessageBoxAnswer(mAnswer);
    }

    std::vector<uint8_t> mLeft;
    std::vector<uint8_t> mRecoveryBytes;
    int mAnswer = 0;
};

class RestoreYes : public Restart {
protected:
    void beforeStart() override
    {
        mRecoveryBytes = edtest::mapFileBytes([](int32_t c, int32_t r) { return c == 3 && r == 4 ? 9 : 0; });
        mAnswer = plat::kIdYes;
        Restart::beforeStart();
    }
};

class RestoreNo : public Restart {
protected:
    void beforeStart() override
    {
        mRecoveryBytes = edtest::mapFileBytes([](int32_t c, int32_t r) { return c == 3 && r == 4 ? 9 : 0; });
        mAnswer = plat::kIdNo;
        Restart::beforeStart();
    }
};

class RestoreBroken : public Restart {
protected:
    void beforeStart() override
    {
        mRecoveryBytes = edtest::mapFileBytes([](int32_t, int32_t) { return 9; }, 1, 20740);
        Restart::beforeStart();
    }
};

void expectRestoreQuestion()
{
    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.caption, "Brisoka Level Ed");
    EXPECT_EQ(box.text, "The last session ended without saving. Restore its map?");
    EXPECT_EQ(box.type, kRestoreType);
}

}  // namespace

TEST_F(RestoreYes, RestoresTheMapAsModified)
{
    expectRestoreQuestion();
    EXPECT_EQ(editor().getCells()[cellIndex(3, 4)], 9);
    EXPECT_TRUE(editor().isModified()) << "not saved anywhere yet";
    EXPECT_TRUE(exists(kRecovery)) << "kept until the map is saved";
    // The canvas shows it: cell (3, 4) in tile 9's colour (column 1, row 1).
    const edtest::Rgba expected = edtest::tileColor(1, 1);
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 3 * 32 + 5, 4 * 32 + 5), expected);
    // Nothing to undo: the restored map is where the history starts.
    editor().undo();
    EXPECT_EQ(editor().getCells()[cellIndex(3, 4)], 9);
    // Escape asks before the restored map is thrown away.
    headless::queueMessageBoxAnswer(plat::kIdCancel);
    headless::postKeyDown(headless::lastWindow(), kEscape);
    EXPECT_TRUE(handleQueuedMessages(editor()));
    EXPECT_EQ(headless::messageBoxes().size(), 2u);
}

TEST_F(RestoreNo, RemovesTheFileAndStartsEmpty)
{
    expectRestoreQuestion();
    EXPECT_EQ(editor().getCells(), MapCells{});
    EXPECT_FALSE(editor().isModified());
    EXPECT_FALSE(exists(kRecovery));
}

TEST_F(RestoreBroken, RemovesTheFileWithoutAQuestion)
{
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_EQ(editor().getCells(), MapCells{});
    EXPECT_FALSE(exists(kRecovery));
}

TEST_F(Restart, StartWithoutARecoveryFileAsksNothing)
{
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_FALSE(editor().isModified());
    EXPECT_FALSE(exists(kRecovery));
    EXPECT_EQ(edtest::folderEntries("."), (std::vector<std::string>{"images", "maps", "tiles"}));
}

TEST_F(Restart, LoadOrExitLeavesARecoveryFileOfAnotherSessionAlone)
{
    // Written after start-up by someone else (another editor in this folder).
    const std::vector<uint8_t> other = edtest::mapFileBytes([](int32_t, int32_t) { return 3; });
    edtest::writeBytes(kRecovery, other);
    const std::string path = mDir + "/maps/a.bkm";
    edtest::writeBytes(path, edtest::mapFileBytes([](int32_t, int32_t) { return 1; }));
    editor().loadMap(path.c_str());
    headless::postKeyDown(headless::lastWindow(), kEscape);
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(editor()), 0);
    armWatchdog(0);
    EXPECT_EQ(edtest::readBytes(kRecovery), other);
}
