// A start with a map: the one named on the command line, or the one the
// launcher's memory file names, and the memory kept as maps are opened and
// saved. Each case starts the program's one editor, in a process of its own.
#include "mapeditor.h"
#include "scalechoice.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace keys;

constexpr double kFrame = 1.0 / 60.0 + 0.001;
const char kMemory[] = ".last-map";

std::vector<uint8_t> mapOf(int32_t number)
{
    return edtest::mapFileBytes([number](int32_t, int32_t) { return number; });
}

bool allCells(const MapEditor& editor, int32_t number)
{
    for (int32_t cell : editor.getCells())
        if (cell != number)
            return false;
    return true;
}

std::string fileText(const std::string& path)
{
    const std::vector<uint8_t> bytes = edtest::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A started editor in a fresh data folder holding maps/good.bkm (every cell
// 7), maps/bad.bkm (version 2) and maps/short.bkm (cells cut short).
class StartMap : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::reset();
        mDir = edtest::enterDataDir();
        edtest::writeSolidData();
        edtest::writeBytes("maps/good.bkm", mapOf(7));
        edtest::writeBytes("maps/bad.bkm", edtest::mapFileBytes([](int32_t, int32_t) { return 7; }, 2));
        std::vector<uint8_t> shortMap = mapOf(7);
        shortMap.resize(12 + 9988);
        edtest::writeBytes("maps/short.bkm", shortMap);
    }

    MapEditor* start(const CommandLine& line)
    {
        MapEditor* editor = startEditor(1, line);
        EXPECT_NE(editor, nullptr);
        return editor;
    }

    std::string mDir;
};

}  // namespace

struct ArgumentCase {
    const char* map;
    int32_t cells;     // every cell holds it after the start
    const char* name;  // the file name shown
    const char* box;   // the start of the box's text; empty: no box
};

void PrintTo(const ArgumentCase& c, std::ostream* out)
{
    *out << "map '" << c.map << "'";
}

class MapArgument : public StartMap, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(MapArgument, IsOpenedOrTheBoxSaysWhyAndTheMapStaysEmpty)
{
    const ArgumentCase c = GetParam();
    CommandLine line;
    line.map = c.map;
    MapEditor* editor = start(line);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(allCells(*editor, c.cells));
    EXPECT_EQ(editor->getFileName(), c.name);
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(editor->getHistory().undoCount(), 0u);
    const std::string title = std::string(MapEditor::kWindowTitle) + (c.cells ? " - good.bkm" : "");
    EXPECT_EQ(headless::windowTitle(headless::lastWindow()), title);
    const std::string box = c.box;
    if (box.empty()) {
        EXPECT_TRUE(headless::messageBoxes().empty());
    } else {
        ASSERT_EQ(headless::messageBoxes().size(), 1u);
        const headless::MessageBoxRecord& record = headless::messageBoxes()[0];
        EXPECT_EQ(record.caption, "Map Load Error");
        EXPECT_EQ(record.type, plat::kMbIconError);
        EXPECT_EQ(record.text.compare(0, box.size(), box), 0) << record.text;
        if (box.back() == ' ') {
            EXPECT_GT(record.text.size(), box.size()) << "a reason follows: " << record.text;
        }
    }
    // The editor goes on.
    headless::setKeyDown(kSpace, true);
    headless::advanceClock(0.5);
    ASSERT_TRUE(runLoopStep(*editor));
    headless::releaseAllKeys();
    EXPECT_EQ(editor->getCurrentTile(), 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapArgument,
    ::testing::Values(ArgumentCase{"maps/good.bkm", 7, "good.bkm", ""}, ArgumentCase{"", 0, "untitled", ""},
                      ArgumentCase{"maps/bad.bkm", 0, "untitled", "Invalid map data\n\nbad.bkm: "},
                      ArgumentCase{"maps/short.bkm", 0, "untitled",
                                   "Invalid map data\n\nshort.bkm: short cell data: 9988 of 20736 bytes"},
                      ArgumentCase{"maps/none.bkm", 0, "untitled", "Could not open the map\n\nnone.bkm: "},
                      ArgumentCase{"maps", 0, "untitled", "Could not open the map\n\nmaps: "}));

struct MemoryCase {
    const char* memory;  // the memory file's bytes; null: no file
    int32_t cells;
    const char* name;
};

void PrintTo(const MemoryCase& c, std::ostream* out)
{
    *out << "memory '" << (c.memory ? c.memory : "(no file)") << "'";
}

class Memory : public StartMap, public ::testing::WithParamInterface<MemoryCase> {};

// Without a map on the command line the memory file's map opens when it
// still loads; anything else starts the empty map without a word.
TEST_P(Memory, ReopensTheLastMapOnlyWhenItStillLoads)
{
    const MemoryCase c = GetParam();
    if (c.memory)
        edtest::writeBytes(kMemory, std::vector<uint8_t>(c.memory, c.memory + std::strlen(c.memory)));
    CommandLine line;
    line.lastMapFile = kMemory;
    MapEditor* editor = start(line);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(allCells(*editor, c.cells));
    EXPECT_EQ(editor->getFileName(), c.name);
    EXPECT_FALSE(editor->isModified());
    EXPECT_TRUE(headless::messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Memory,
    ::testing::Values(MemoryCase{"maps/good.bkm\n", 7, "good.bkm"}, MemoryCase{"maps/good.bkm\r\n", 7, "good.bkm"},
                      MemoryCase{nullptr, 0, "untitled"}, MemoryCase{"maps/deleted.bkm\n", 0, "untitled"},
                      MemoryCase{"maps/bad.bkm\n", 0, "untitled"}, MemoryCase{"maps/short.bkm\n", 0, "untitled"},
                      // no line end: not written by the editor
                      MemoryCase{"maps/good.bkm", 0, "untitled"}, MemoryCase{"\n", 0, "untitled"},
                      MemoryCase{"", 0, "untitled"}));

TEST_F(StartMap, AMapOnTheCommandLineComesBeforeTheMemoryAndIsRemembered)
{
    edtest::writeBytes("maps/other.bkm", mapOf(3));
    edtest::writeBytes(kMemory, {'m', 'a', 'p', 's', '/', 'g', 'o', 'o', 'd', '.', 'b', 'k', 'm', '\n'});
    CommandLine line;
    line.lastMapFile = kMemory;
    line.map = mDir + "/maps/other.bkm";
    MapEditor* editor = start(line);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(allCells(*editor, 3));
    EXPECT_EQ(fileText(kMemory), mDir + "/maps/other.bkm\n");
}

// Opened and saved maps are recorded, each as the editor had its path; a
// map that did not load, and a new map, leave the memory as it was.
TEST_F(StartMap, TheMemoryFollowsEveryOpenAndSave)
{
    CommandLine line;
    line.lastMapFile = kMemory;
    MapEditor* editor = start(line);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(std::filesystem::exists(kMemory)) << "nothing opened yet";

    auto chord = [&](std::initializer_list<int> keys) {
        for (int key : keys)
            headless::setKeyDown(key, true);
        headless::advanceClock(0.6);
        EXPECT_TRUE(runLoopStep(*editor));
        headless::releaseAllKeys();
        headless::advanceClock(kFrame);
        EXPECT_TRUE(runLoopStep(*editor));
    };
    headless::queueDialogChoice("maps/good.bkm");
    chord({kCtrl, kKeyO});
    EXPECT_EQ(editor->getFileName(), "good.bkm");
    EXPECT_EQ(fileText(kMemory), "maps/good.bkm\n");

    headless::queueMessageBoxAnswer(plat::kIdOk);
    headless::queueDialogChoice("maps/bad.bkm");
    chord({kCtrl, kKeyO});
    EXPECT_EQ(fileText(kMemory), "maps/good.bkm\n") << "a map that did not load";

    chord({kCtrl, 'N'});
    EXPECT_EQ(editor->getFileName(), "untitled");
    EXPECT_EQ(fileText(kMemory), "maps/good.bkm\n") << "a new map has no file yet";

    headless::queueDialogChoice(mDir + "/maps/saved.bkm");
    chord({kCtrl, kKeyS});
    EXPECT_EQ(fileText(kMemory), mDir + "/maps/saved.bkm\n");
    EXPECT_TRUE(headless::messageBoxes().size() == 1u) << "only the bad map's box";
}

TEST_F(StartMap, WithoutAMemoryFileNothingIsRecorded)
{
    MapEditor* editor = start(CommandLine());
    ASSERT_NE(editor, nullptr);
    headless::queueDialogChoice("maps/good.bkm");
    editor->openMap();
    EXPECT_EQ(editor->getFileName(), "good.bkm");
    const std::vector<std::string> expected{"images", "maps", "tiles"};
    EXPECT_EQ(edtest::folderEntries(mDir), expected);
}
