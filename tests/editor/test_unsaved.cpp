// Work that is not saved yet: the question before Escape, the close box or
// Ctrl+O throws it away, and the recovery file that survives a crash. Each
// case starts the program's one editor (startEditor), so each runs in a
// process of its own.
#include "mapeditor.h"

#include "jovinput.h"
#include "recovery.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using namespace keys;

// Both values follow the Windows message box layout: 0x30 is the warning icon, and the low digit
// picks the buttons, 3 for Yes/No/Cancel and 4 for Yes/No.
constexpr unsigned kQuestionType = 0x33;  // Yes/No/Cancel, warning icon
constexpr unsigned kRestoreType = 0x34;   // Yes/No, warning icon
// About 17.7 ms. The extra millisecond keeps a step from coming out shorter than a sixtieth of a
// second once the clock rounds it.
constexpr double kFrame = 1.0 / 60.0 + 0.001;

void writeData()
{
    // Eight columns by two rows, so the tiles 9 and 10 that the recovery cases use exist. Tile 9
    // lies at column 1, row 1.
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
    // Fifty is a bound, not a count of messages: the passes go on after the queue is empty. As no
    // time passes, nothing that waits for an interval comes due here.
    for (int i = 0; i < 50; ++i)
        if (!runLoopStep(editor))
            return false;
    return true;
}

// One pass of the program's loop after the clock moved on by seconds.
bool loopFrame(MapEditor& editor, double seconds = kFrame)
{
    // The clock has to move before the pass, since the pass measures the time gone by when it
    // runs.
    headless::advanceClock(seconds);
    return runLoopStep(editor);
}

// A click through the program's own loop: down for a frame, then up.
void click(MapEditor& editor, int32_t x, int32_t y)
{
    // The cursor is placed before the button goes down, so the pass that first sees the button
    // already has the right cell. An ASSERT that fails in here leaves only this helper, and the
    // calling test goes on.
    headless::setCursorClientPos(x, y);
    headless::setKeyDown(kLeftButton, true);
    ASSERT_TRUE(loopFrame(editor));
    headless::setKeyDown(kLeftButton, false);
    // The release needs a pass of its own: the editor learns that the stroke is over only by
    // seeing the button up.
    ASSERT_TRUE(loopFrame(editor));
}

MapCells cellsOfFile(const std::string& path)
{
    // Zeroed first, so the returned cells are defined even when the decoding fails. The check is
    // an EXPECT because ASSERT cannot be used in a function that returns a value. Recovery files
    // are read through here too, their trailer being no obstacle.
    MapCells cells{};
    const std::vector<uint8_t> bytes = edtest::readBytes(path);
    EXPECT_TRUE(decodeMapFile(bytes.data(), bytes.size(), cells)) << path;
    return cells;
}

bool exists(const char* path)
{
    // symlink_status looks at the entry itself, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// Base of the cases here. A derived fixture prepares files and queued answers in beforeStart,
// which is the last moment before the editor looks for left maps.
class Started : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the headless state is cleared before anything is queued, the data
        // folder is entered before writeData uses relative paths, and the editor starts last
        // because it reads those files.
        headless::reset();
        mDir = edtest::enterDataDir();
        writeData();
        beforeStart();
        mEditor = startEditor();
        ASSERT_NE(mEditor, nullptr);
        ASSERT_TRUE(handleQueuedMessages(*mEditor));
    }
    // Runs when the data is written and no editor exists yet. An override that sets up left maps
    // must also queue the answers, because the questions come up during startEditor.
    virtual void beforeStart() {}

    MapEditor& editor() { return *mEditor; }

    std::string mDir;
    // Not owned: startEditor hands out the program's one editor, and the fixture does not delete
    // it.
    MapEditor* mEditor = nullptr;
};

// --- The question.

enum class Trigger { Escape, CloseBox, CtrlO, CtrlN };
// YesSaveCancelled answers Yes and then cancels the save dialog. It must end like Cancel, as the
// work is still unsaved.
enum class Answer { YesSaved, YesSaveCancelled, No, Cancel };

struct QuestionCase {
    Trigger trigger;
    Answer answer;
};

std::ostream& operator<<(std::ostream& out, const QuestionCase& c)
{
    // Both tables are indexed by the enum's value, so their order must follow Trigger and Answer.
    // The text also becomes the test's name, which may hold only letters, digits and underscores:
    // CtrlO with No gives "CtrlO_No".
    const char* triggers[] = {"Escape", "CloseBox", "CtrlO", "CtrlN"};
    const char* answers[] = {"YesSaved", "YesSaveCancelled", "No", "Cancel"};
    return out << triggers[int(c.trigger)] << "_" << answers[int(c.answer)];
}

class Question : public Started, public ::testing::WithParamInterface<QuestionCase> {
protected:
    // The trigger; true while the program still runs.
    bool trigger(Trigger which)
    {
        // Escape and the close box arrive as window messages, so passes with a still clock are
        // enough. The two chords are read from the key state, which takes a pass with time gone
        // by.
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
                // The long step lets any key countdown run out, so the chord acts in this single
                // pass.
                const bool running = loopFrame(editor(), 0.51);
                // Released before returning, or the chord would still be down in a later pass and
                // could act a second time.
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
    // Paints cell (0, 0) with tile 4, the tile selected at the start; the checks below tell this 4
    // from the 7 and the 0.
    click(editor(), 60, 60);
    ASSERT_TRUE(editor().isModified());
    const MapCells painted = editor().getCells();
    const std::string other = mDir + "/maps/other.bkm";
    // Filled with 7, a number that neither the painted cell (4) nor an empty map (0) has, so the
    // first cell alone shows which map is in the editor.
    edtest::writeBytes(other, edtest::mapFileBytes([](int32_t, int32_t) { return 7; }));

    const std::string saved = mDir + "/maps/saved.bkm";
    // Everything is queued before the trigger, because box and dialogs open and return inside the
    // loop passes, where the test has no chance to answer.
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
    // Queued after the answer for the save dialog, so with YesSaved the save takes the first
    // choice and the open takes this one. With Cancel or YesSaveCancelled no open dialog may come,
    // and the choice stays unused.
    if (c.trigger == Trigger::CtrlO)
        headless::queueDialogChoice(other);  // for the open dialog, if it comes

    const int presents = headless::presentCount();
    const bool running = trigger(c.trigger);

    ASSERT_EQ(headless::messageBoxes().size(), 1u);
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.caption, "Brisoka Level Ed");
    EXPECT_EQ(box.text, "Save changes to the map?");
    EXPECT_EQ(box.type, kQuestionType);

    // The action goes ahead only when the work is saved or given up. A cancelled save counts as a
    // refusal, the same as Cancel.
    const bool goesOn = c.answer == Answer::YesSaved || c.answer == Answer::No;
    std::vector<std::string> titles;
    for (const headless::DialogRecord& dialog : headless::dialogs())
        titles.push_back(dialog.title);
    // Built in the order the dialogs must come. Ctrl+O with YesSaved expects the save dialog and
    // then the open dialog; Escape with No expects none.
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
        // Three outcomes show in cell (0, 0): 7 from the opened file, 0 from the new map, or 4
        // when the painted map was kept.
        EXPECT_EQ(editor().getCells()[0], goesOn ? replaced : 4) << "replaced only when the question let it";
        EXPECT_EQ(editor().isModified(), !goesOn);
        EXPECT_GT(headless::presentCount(), presents) << "the screen is drawn again after the box";
    } else {
        EXPECT_EQ(running, !goesOn) << "the program ends when the question lets it";
        // The window is gone exactly when the program was let go, so a refused close must leave it
        // standing.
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

// All sixteen pairs of four triggers and four answers. A new trigger or answer has to be added
// here as well as to the name tables above.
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
    // Takes two passes: one with the keys down, and one with them up, so that the next chord
    // starts as a fresh press. Shift is set either way, so a value from an earlier chord cannot
    // linger.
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
    // The save keeps the undo step. That makes the count of 0 after Ctrl+N proof that the new map
    // dropped the history, not the save.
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

    // Only the number of dialogs added by this last chord counts, as the open at the start already
    // recorded one. The queued cancel keeps the save from writing anything.
    const size_t dialogs = headless::dialogs().size();
    headless::queueDialogCancel();
    chord(kKeyS, true);
    ASSERT_EQ(headless::dialogs().size(), dialogs + 1) << "a new map has no file: the save dialog";
    EXPECT_EQ(headless::dialogs().back().title, "Save Brisoka Map");
    // 4 is the cell painted before the first save. A 0 here would mean that the new map had been
    // written over the old file.
    EXPECT_EQ(cellsOfFile("maps/other.bkm")[0], 4) << "the old file is left alone";
}

TEST_F(Started, FailedSaveAfterYesKeepsTheProgramRunning)
{
    click(editor(), 60, 60);
    headless::queueMessageBoxAnswer(plat::kIdYes);
    // The folder does not exist, so the write fails after the dialog has returned a name. The
    // first box is the question, the second the error.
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
    // Ctrl+Z reaches the loaded cells again, and the modified state compares with those, so the
    // close that follows has nothing to ask about.
    headless::setKeyDown('Z', true);
    ASSERT_TRUE(loopFrame(editor(), 0.51));
    headless::releaseAllKeys();
    ASSERT_FALSE(editor().isModified());
    headless::postKeyDown(headless::lastWindow(), kEscape);
    // runMainLoop returns only when the program ends. If Escape failed to end it, this call would
    // never come back, hence the alarm around it, disarmed straight after.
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
    // A box that fails gives no answer, and no answer must be treated as a refusal: the window and
    // the unsaved map stay.
    EXPECT_NE(headless::lastWindow(), nullptr);
}

// --- Crash recovery.

namespace {

// The editor's recovery folder, in the test's state folder.
std::string recoveryFolder()
{
    // Asks the same function as the editor, so the files planted by a test lie where the editor
    // looks for them.
    return RecoveryFile::defaultFolder();
}

std::string inRecovery(const std::string& name)
{
    return (std::filesystem::u8path(recoveryFolder()) / name).u8string();
}

// What the folder holds; the declined folder apart.
std::vector<std::string> recoveryEntries()
{
    // A declined folder shows up here as one entry under its own name; what lies inside it is not
    // listed.
    return edtest::folderEntries(recoveryFolder());
}

void setWritten(const std::string& path, int minutesAgo)
{
    std::filesystem::last_write_time(std::filesystem::u8path(path),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

// A map a crashed editor left: the file with its trailer, written minutes
// ago, and its lock file, held by no one, last touched when the editor
// stopped (stoppedMinutesAgo < 0: no lock file).
void leaveMap(const std::string& id, int32_t tile, const RecoveryInfo& info, int minutesAgo, int stoppedMinutesAgo)
{
    std::filesystem::create_directories(std::filesystem::u8path(recoveryFolder()));
    MapCells cells{};
    // One cell differs from the empty map, at column 3, row 4, so a restored map is recognised by
    // that cell alone.
    cells[cellIndex(3, 4)] = tile;
    const std::string path = inRecovery(id + ".bkm");
    edtest::writeBytes(path, encodeRecoveryFile(cells, info));
    // Set after the bytes are written, because writing sets the file's time to now.
    setWritten(path, minutesAgo);
    if (stoppedMinutesAgo < 0)
        return;
    // Empty and held by no process, which is what tells a left map from one whose editor still
    // runs. Its time stands for the moment that editor stopped.
    edtest::writeBytes(inRecovery(id + ".lock"), {});
    setWritten(inRecovery(id + ".lock"), stoppedMinutesAgo);
}

void pressChord(MapEditor& editor, std::initializer_list<int> keys)
{
    for (int key : keys)
        headless::setKeyDown(key, true);
    ASSERT_TRUE(loopFrame(editor, 0.51));
    headless::releaseAllKeys();
    ASSERT_TRUE(loopFrame(editor));
}

// Pixels of the warning colour on the status line.
int warningPixels()
{
    // Reads the last frame drawn, so after a change of state a test must let a pass draw before it
    // counts.
    const headless::Frame& frame = headless::lastFrame();
    int count = 0;
    for (int32_t y = layout::kStatusLineTop; y < layout::kStatusLineTop + headless::kGlyphHeight; ++y)
        for (int32_t x = layout::kLabelLeft; x < layout::kLabelRight; ++x)
            count += edtest::frameRgb(frame, x, y) == 0xB02000u;
    return count;
}

}  // namespace

TEST_F(Started, RecoveryIsWrittenWhileModifiedAtMostEveryTenSeconds)
{
    // Twenty passes are about 0.35 s. An empty path means that the editor has not taken a recovery
    // file at all.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(loopFrame(editor()));
    EXPECT_EQ(editor().getRecovery().path(), "") << "nothing while unmodified";

    headless::setCursorClientPos(60, 60);
    headless::setKeyDown(kLeftButton, true);
    ASSERT_TRUE(loopFrame(editor()));
    // The clock after the pass that saw the press, the earliest moment the change can have been
    // written. The interval below is measured from here.
    const int64_t firstWrite = headless::counter();
    headless::setKeyDown(kLeftButton, false);
    ASSERT_TRUE(loopFrame(editor()));
    const std::string file = editor().getRecovery().path();
    ASSERT_TRUE(exists(file.c_str())) << "the first change is written at once";
    EXPECT_EQ(cellsOfFile(file), editor().getCells());
    EXPECT_EQ(edtest::folderEntries("."), (std::vector<std::string>{"images", "maps", "tiles"}))
        << "nothing in the working folder";
    EXPECT_EQ(edtest::folderEntries("maps"), std::vector<std::string>{});

    // A second change waits for the interval.
    const MapCells first = editor().getCells();
    click(editor(), 100, 60);
    const auto sinceFirstWrite = [&] { return double(headless::counter() - firstWrite) / headless::kCounterFrequency; };
    // Stops when one more frame would reach 10 s, so the check that follows is made less than 18
    // ms before the interval ends. The step of 0.1 s after it then lands clearly beyond.
    while (sinceFirstWrite() + kFrame < 10.0)
        ASSERT_TRUE(loopFrame(editor()));
    EXPECT_EQ(cellsOfFile(file), first) << "not rewritten within 10 s";
    ASSERT_TRUE(loopFrame(editor(), 0.1));
    EXPECT_EQ(cellsOfFile(file), editor().getCells()) << "rewritten after 10 s";
    // The file and its lock share a stem that the test cannot know beforehand, so it is taken from
    // the path. Comparing the whole listing also catches a temporary file left behind.
    const std::string id = std::filesystem::u8path(file).stem().u8string();
    EXPECT_EQ(recoveryEntries(), (std::vector<std::string>{id + ".bkm", id + ".lock"}))
        << "its file and its lock, no temporary file";
    MapCells cells{};
    RecoveryInfo info;
    const std::vector<uint8_t> bytes = edtest::readBytes(file);
    ASSERT_TRUE(decodeRecoveryFile(bytes.data(), bytes.size(), cells, info));
    EXPECT_EQ(info.filePath, "") << "untitled";
    EXPECT_EQ(info.workingFolder, std::filesystem::current_path().u8string());
}

// The lock file's time says when the editor was last alive, so that the
// restore question can say how long before that the map was written.
TEST_F(Started, RecoveryLockIsTouchedEveryInterval)
{
    click(editor(), 60, 60);
    const std::string file = editor().getRecovery().path();
    // Cuts the four characters of ".bkm" and puts ".lock" in their place.
    const std::filesystem::path lock = std::filesystem::u8path(file.substr(0, file.size() - 4) + ".lock");
    ASSERT_TRUE(std::filesystem::exists(lock));
    // Held without sharing on Windows, the lock's time can only be read
    // there, in whole seconds: real time passes so that a touch shows.
    // Elsewhere it is set back.
    const auto written = [&] { return std::filesystem::last_write_time(lock); };
#ifdef _WIN32
    const std::filesystem::file_time_type before = written();
    // Real time, not the test's clock: the file time read here has whole seconds, and 1.1 s makes
    // sure that a later touch falls into another second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
#else
    setWritten(lock.u8string(), 5);
    const std::filesystem::file_time_type before = written();
#endif
    ASSERT_TRUE(loopFrame(editor(), 5.0));
    EXPECT_EQ(written(), before) << "not within the interval";
    // 5.0 s and 5.5 s make 10.5 s since the click, past the interval of 10 s, while the first part
    // alone stays within it. No cell changes between, so only the lock has a reason to be touched.
    ASSERT_TRUE(loopFrame(editor(), 5.5));
    EXPECT_GT(written(), before) << "touched while the map stays as it is";
}

TEST_F(Started, RecoveryIsWrittenWhileTheWindowIsInactive)
{
    click(editor(), 60, 60);
    const std::string file = editor().getRecovery().path();
    // Deleted so that finding it again proves a new write. The second click falls within the
    // interval and leaves its change waiting until the window is inactive.
    std::remove(file.c_str());
    click(editor(), 100, 60);
    headless::postActivate(headless::lastWindow(), false, false);
    ASSERT_TRUE(handleQueuedMessages(editor()));
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(file.c_str()));
    EXPECT_EQ(cellsOfFile(file), editor().getCells());
}

TEST_F(Started, RecoveryGoesAwayOnSaveLoadUndoAndExit)
{
    click(editor(), 60, 60);
    const std::string file = editor().getRecovery().path();
    ASSERT_TRUE(exists(file.c_str()));
    headless::queueDialogChoice(mDir + "/maps/a.bkm");
    // Called directly, with no loop pass after it, so the recovery file has to go as part of the
    // save itself. The load below is checked the same way.
    editor().saveMap();
    EXPECT_FALSE(exists(file.c_str())) << "after a save";

    click(editor(), 100, 60);
    // The interval may still be running from the earlier write, so the clock is moved past it
    // before the file is expected again.
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(file.c_str()));
    editor().loadMap((mDir + "/maps/a.bkm").c_str());
    EXPECT_FALSE(exists(file.c_str())) << "after a load";

    click(editor(), 100, 60);
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(file.c_str()));
    editor().undo();
    // Unlike a save or a load, an undo is followed by a loop pass here, and the check comes after
    // that pass.
    ASSERT_TRUE(loopFrame(editor()));
    EXPECT_FALSE(exists(file.c_str())) << "undone to the saved cells";

    editor().redo();
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(exists(file.c_str()));
    // No gives up the work, so the recovery file must go as well, or the next start would offer a
    // map the user chose to drop.
    headless::queueMessageBoxAnswer(plat::kIdNo);
    headless::postKeyDown(headless::lastWindow(), kEscape);
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(editor()), 0);
    armWatchdog(0);
    EXPECT_FALSE(exists(file.c_str())) << "after a normal exit";
}

// Every modal the editor opens comes after a write of the map as it is,
// though the interval has not passed since the last write.
enum class Modal { SaveDialog, ExportDialog, OpenQuestion, CloseQuestion };

class WriteBeforeModal : public Started, public ::testing::WithParamInterface<Modal> {};

TEST_P(WriteBeforeModal, HoldsTheLatestCells)
{
    click(editor(), 60, 60);
    const std::string file = editor().getRecovery().path();
    ASSERT_TRUE(exists(file.c_str()));
    click(editor(), 100, 60);
    // Makes sure that the case tests something: if the second change were already in the file, the
    // last check would pass without any write before the modal.
    ASSERT_NE(cellsOfFile(file), editor().getCells()) << "within the interval: not written yet";
    const MapCells painted = editor().getCells();

    // Both a dialog and a box answer are queued, though each modal uses just one of them. Cancel
    // in either leaves the map as it was.
    headless::queueDialogCancel();
    headless::queueMessageBoxAnswer(plat::kIdCancel);
    switch (GetParam()) {
    case Modal::SaveDialog: pressChord(editor(), {kCtrl, 'S'}); break;
    case Modal::ExportDialog: pressChord(editor(), {kCtrl, 'E'}); break;
    case Modal::OpenQuestion: pressChord(editor(), {kCtrl, 'O'}); break;
    case Modal::CloseQuestion:
        headless::postClose(headless::lastWindow());
        ASSERT_TRUE(handleQueuedMessages(editor()));
        break;
    }
    // Dialogs and boxes are added up because the parameter decides which of the two opens.
    EXPECT_EQ(headless::dialogs().size() + headless::messageBoxes().size(), 1u) << "the modal came";
    EXPECT_EQ(cellsOfFile(file), painted);
}

INSTANTIATE_TEST_SUITE_P(Modals, WriteBeforeModal,
                         ::testing::Values(Modal::SaveDialog, Modal::ExportDialog, Modal::OpenQuestion,
                                           Modal::CloseQuestion));

namespace {

// The state folder's place taken by a file: no recovery folder can be made.
class Unwritable : public Started {
protected:
    void beforeStart() override
    {
        // The recovery folder's parent becomes a plain file of one byte, so creating the folder
        // below it fails. It is set up before the start, so the editor's first write already meets
        // it.
        mBlocked = std::filesystem::u8path(recoveryFolder()).parent_path();
        std::filesystem::create_directories(mBlocked.parent_path());
        edtest::writeBytes(mBlocked.u8string(), {1});
    }
    std::filesystem::path mBlocked;
};

}  // namespace

TEST_F(Unwritable, FailedWritesSayRecoveryOffOnceUntilAWriteGoesThrough)
{
    editor().draw();
    EXPECT_EQ(warningPixels(), 0);
    click(editor(), 60, 60);
    ASSERT_EQ(headless::messageBoxes().size(), 1u) << "a box says so";
    const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
    EXPECT_EQ(box.caption, "Brisoka Level Ed");
    // rfind with position 0 tests whether the text starts with this prefix. The reason after it
    // comes from the system and varies, so the next check only asks that something follows.
    EXPECT_EQ(box.text.rfind("Recovery is off: the map cannot be written to " + recoveryFolder() + ": ", 0), 0u)
        << box.text;
    EXPECT_GT(box.text.size(), ("Recovery is off: the map cannot be written to " + recoveryFolder() + ": ").size())
        << "with the reason";
    EXPECT_EQ(editor().getRecovery().failure().empty(), false);
    // One more pass, so that the frame whose pixels are counted was drawn after the failure.
    ASSERT_TRUE(loopFrame(editor()));
    EXPECT_GT(warningPixels(), 0) << "the status line says recovery off";

    // Tried again every interval and before a modal, without another box.
    click(editor(), 100, 60);
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    headless::queueDialogCancel();
    pressChord(editor(), {kCtrl, 'E'});
    EXPECT_EQ(headless::messageBoxes().size(), 1u) << "the box comes once";
    EXPECT_GT(warningPixels(), 0);

    // Frees the path, so the next due write can make the folder. Of the two passes below, the
    // first writes and the second draws the status line without the warning.
    std::filesystem::remove(mBlocked);
    click(editor(), 140, 60);
    ASSERT_TRUE(loopFrame(editor(), 10.5));
    ASSERT_TRUE(loopFrame(editor()));
    EXPECT_TRUE(editor().getRecovery().failure().empty());
    EXPECT_EQ(cellsOfFile(editor().getRecovery().path()), editor().getCells());
    EXPECT_EQ(warningPixels(), 0) << "cleared by a good write";
    EXPECT_EQ(headless::messageBoxes().size(), 1u);
}

namespace {

// Maps left by crashed editors before the start, answered in turn.
class Restart : public Started {
protected:
    void beforeStart() override
    {
        mMaps = mDir + "/maps";
        // Written 30 minutes ago and stopped 27 minutes ago, which the question turns into "3
        // minutes before the editor stopped". The newer map has no lock file, so its question
        // names no time.
        leaveMap("older", 9, RecoveryInfo{mMaps + "/forest_level_03.bkm", mDir}, 30, 27);
        leaveMap("newer", 10, RecoveryInfo{"", mDir}, 3, -1);
        // A derived fixture fills mAnswers before it calls this. They are used in the order of the
        // questions, newest map first.
        for (int answer : mAnswers)
            headless::queueMessageBoxAnswer(answer);
        // A live editor's: its lock is held.
        mLive = std::make_unique<RecoveryFile>(recoveryFolder());
        // A map painted and ended as a step counts as changed, so writeIfChanged really writes a
        // file. mLive then holds its lock for the whole test, which must keep the starting editor
        // from offering it.
        MapDocument document;
        document.setCell(Cell{1, 1}, 5);
        document.history().endStep();
        mLive->writeIfChanged(document);
        ASSERT_FALSE(mLive->path().empty());
    }

    std::vector<std::string> questions() const
    {
        std::vector<std::string> texts;
        for (const headless::MessageBoxRecord& box : headless::messageBoxes()) {
            // Each recorded box is checked here for caption and type, so a stray box of another
            // kind fails any test that asks for the questions.
            EXPECT_EQ(box.caption, "Brisoka Level Ed");
            EXPECT_EQ(box.type, kRestoreType);
            texts.push_back(box.text);
        }
        return texts;
    }

    std::string question(const std::string& what) const
    {
        return "The last session ended without saving. Restore its map?\n\n" + what;
    }

    std::vector<int> mAnswers;
    std::string mMaps;
    std::unique_ptr<RecoveryFile> mLive;
};

class RestoreNoNo : public Restart {
protected:
    void beforeStart() override
    {
        // One No for each left map; the live editor's file must not use up an answer.
        mAnswers = {plat::kIdNo, plat::kIdNo};
        Restart::beforeStart();
    }
};

class RestoreYes : public Restart {
protected:
    void beforeStart() override
    {
        // No goes to "newer", which is asked about first, and Yes to "older", the map that has a
        // file name of its own.
        mAnswers = {plat::kIdNo, plat::kIdYes};
        Restart::beforeStart();
    }
};

class RestoreBroken : public Started {
protected:
    void beforeStart() override
    {
        // No editor has run yet, so the folder has to be made here.
        std::filesystem::create_directories(std::filesystem::u8path(recoveryFolder()));
        edtest::writeBytes(inRecovery("broken.bkm"),
                           edtest::mapFileBytes([](int32_t, int32_t) { return 9; }, 1, 20740));
    }
};

}  // namespace

TEST_F(RestoreNoNo, OffersEachLeftMapOnceByNameNewestFirstAndKeepsTheDeclinedAside)
{
    const std::string folder = mDir;
    EXPECT_EQ(questions(), (std::vector<std::string>{
                               question("untitled in " + folder),
                               question("forest_level_03.bkm in " + folder + ", 3 minutes before the editor stopped"),
                           }));
    EXPECT_EQ(editor().getCells(), MapCells{});
    EXPECT_FALSE(editor().isModified());
    const std::string live = std::filesystem::u8path(mLive->path()).filename().u8string();
    const std::string liveLock = std::filesystem::u8path(live).stem().u8string() + ".lock";
    std::vector<std::string> expected{live, liveLock, "declined"};
    // The live file's name is not known beforehand and may sort before or after "declined", so the
    // expected list is sorted to match the listing.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recoveryEntries(), expected) << "the live editor's file stays";
    const std::vector<std::string> declined = edtest::folderEntries(inRecovery("declined"));
    ASSERT_EQ(declined.size(), 2u);
    // Only part of each name is compared, since a declined file need not keep its exact name. The
    // listing's order must still put the map declined first at the front.
    EXPECT_NE(declined[0].find("newer.bkm"), std::string::npos) << "declined first";
    EXPECT_NE(declined[1].find("older.bkm"), std::string::npos);
    EXPECT_EQ(cellsOfFile(inRecovery("declined/" + declined[1]))[cellIndex(3, 4)], 9) << "a map file still";
}

TEST_F(RestoreYes, RestoresTheMapWithItsFileAsModifiedAndTheRestWait)
{
    ASSERT_EQ(questions().size(), 2u);
    EXPECT_EQ(editor().getCells()[cellIndex(3, 4)], 9);
    EXPECT_TRUE(editor().isModified()) << "not saved anywhere yet";
    EXPECT_EQ(editor().getFileName(), "forest_level_03.bkm");
    // The canvas shows it: cell (3, 4) in tile 9's colour (column 1, row 1).
    EXPECT_EQ(edtest::pixelAt(editor().getCanvas(), 3 * 32 + 5, 4 * 32 + 5), edtest::tileColor(1, 1));
    // Nothing to undo: the restored map is where the history starts.
    editor().undo();
    EXPECT_EQ(editor().getCells()[cellIndex(3, 4)], 9);
    // The editor takes over the left file instead of copying it to a new one, so the map stays
    // covered under the same path until it is saved.
    EXPECT_EQ(editor().getRecovery().path(), inRecovery("older.bkm")) << "its file is this editor's now";

    // A second editor starting now is offered nothing: one file is this
    // editor's, one the live one's, the declined one is aside.
    RecoveryFile another(recoveryFolder());
    EXPECT_TRUE(another.findLeft().empty());

    // Ctrl+Shift+S saves it to its own file, with no dialog.
    pressChord(editor(), {kCtrl, kShift, 'S'});
    EXPECT_TRUE(headless::dialogs().empty());
    EXPECT_EQ(cellsOfFile(mMaps + "/forest_level_03.bkm")[cellIndex(3, 4)], 9);
    EXPECT_FALSE(editor().isModified());
    // Now that the map is in its own file, the adopted recovery file must go, or the next start
    // would offer it again.
    EXPECT_FALSE(exists(inRecovery("older.bkm").c_str()));
}

TEST_F(RestoreBroken, RemovesAFileThatIsNoMapWithoutAQuestion)
{
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_EQ(editor().getCells(), MapCells{});
    // The empty listing also rules out a declined folder: a file that cannot be decoded is
    // deleted, not put aside.
    EXPECT_EQ(recoveryEntries(), std::vector<std::string>{});
}

TEST_F(Started, StartWithoutARecoveryFileAsksNothing)
{
    EXPECT_TRUE(headless::messageBoxes().empty());
    EXPECT_FALSE(editor().isModified());
    EXPECT_EQ(edtest::folderEntries("."), (std::vector<std::string>{"images", "maps", "tiles"}));
}

TEST_F(Started, LoadOrExitLeavesAnotherEditorsRecoveryFileAlone)
{
    RecoveryFile other(recoveryFolder());
    MapDocument document;
    document.setCell(Cell{2, 2}, 3);
    document.history().endStep();
    other.writeIfChanged(document);
    // The bytes are kept to compare at the end, so a rewrite of the other file would show as well
    // as a removal.
    const std::vector<uint8_t> bytes = edtest::readBytes(other.path());
    click(editor(), 60, 60);
    ASSERT_NE(editor().getRecovery().path(), other.path()) << "a file of its own";
    const std::string path = mDir + "/maps/a.bkm";
    edtest::writeBytes(path, edtest::mapFileBytes([](int32_t, int32_t) { return 1; }));
    editor().loadMap(path.c_str());
    // The load left the map unmodified, so Escape ends the program without a question and no
    // answer is queued.
    headless::postKeyDown(headless::lastWindow(), kEscape);
    armWatchdog(60);
    EXPECT_EQ(runMainLoop(editor()), 0);
    armWatchdog(0);
    EXPECT_EQ(edtest::readBytes(other.path()), bytes);
}
