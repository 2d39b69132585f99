// The recovery files: their trailer, the question's words, one file per
// editor under its lock, and the declined ones kept aside.
#include "recovery.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The tile goes into column 1, row 2, and the edit is closed as one finished step. Tests pass
// different tiles so that the cell read back tells which editor wrote a file.
MapDocument modifiedDocument(int32_t tile)
{
    MapDocument document;
    document.setCell(Cell{1, 2}, tile);
    document.history().endStep();
    return document;
}

// A map left by an editor that is gone: its file, and a lock no one holds.
void leave(const std::string& folder, const std::string& id, int32_t tile)
{
    MapCells cells{};
    cells[0] = tile;
    // An empty file path makes this a map that was never saved under a name; only the working
    // folder is recorded.
    edtest::writeBytes(folder + "/" + id + ".bkm", encodeRecoveryFile(cells, RecoveryInfo{"", folder}));
    // The empty lock is written last and no handle stays on it, so a later findLeft can take it.
    // Its fresh write time stands for the moment the editor stopped.
    edtest::writeBytes(folder + "/" + id + ".lock", {});
}

class Recovery : public ::testing::Test {
protected:
    // Only the name is set here; the folder does not exist yet. Tests that place files by hand
    // create it first, the others leave that to RecoveryFile.
    void SetUp() override { mFolder = makeTempDir() + "/recovery"; }
    std::string mFolder;
};

}  // namespace

TEST(RecoveryTrailer, KeepsTheNamesAndStaysAMapFile)
{
    MapCells cells{};
    cells[cellIndex(2, 3)] = 7;
    const RecoveryInfo info{"/home/ann/levels/maps/forest_level_03.bkm", "/home/ann/levels"};
    const std::vector<uint8_t> bytes = encodeRecoveryFile(cells, info);
    MapCells asMap{};
    std::string reason;
    ASSERT_TRUE(decodeMapFile(bytes.data(), bytes.size(), asMap, reason)) << reason;
    EXPECT_EQ(asMap, cells) << "any map reader takes it";

    struct Case {
        const char* what;
        size_t keep;  // bytes kept of the file
        bool map;
        bool names;
    };
    // The trailer follows the cells, so damage to it costs the names but not the map. Names come
    // back both or neither: cutting 3 of the 16 bytes of the second name empties the intact first
    // one too. Only a cut inside the cells makes the decode return false.
    const Case cases[] = {
        {"whole", bytes.size(), true, true},
        {"cut in the second name", bytes.size() - 3, true, false},
        {"cut in the first length", kMapFileSize + 10, true, false},
        {"no trailer", kMapFileSize, true, false},
        {"cut in the cells", kMapFileSize - 4, false, false},
    };
    for (const Case& c : cases) {
        MapCells read{};
        // Filled beforehand so that the checks below prove the decoder clears both names whenever
        // it cannot read them, also when it returns false.
        RecoveryInfo readInfo{"x", "y"};
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(c.keep));
        EXPECT_EQ(decodeRecoveryFile(part.data(), part.size(), read, readInfo), c.map) << c.what;
        EXPECT_EQ(readInfo.filePath, c.names ? info.filePath : "") << c.what;
        EXPECT_EQ(readInfo.workingFolder, c.names ? info.workingFolder : "") << c.what;
    }

    // A length beyond the file's end is refused, not followed.
    std::vector<uint8_t> lying = bytes;
    // This changes the last of the four bytes of the first length, which starts eight bytes into
    // the trailer. The two names take 41 and 16 bytes, so a length of 127 or more runs past the
    // end. The cells must still decode.
    lying[kMapFileSize + 8 + 3] = 0x7F;
    RecoveryInfo readInfo;
    MapCells read{};
    EXPECT_TRUE(decodeRecoveryFile(lying.data(), lying.size(), read, readInfo));
    EXPECT_EQ(readInfo.filePath, "");
}

TEST(RecoveryText, NamesTheMapItsFolderAndTheTime)
{
    struct Case {
        std::string path;
        std::string folder;
        std::string home;
        double seconds;
        std::string text;
    };
    // Times are cut down to the largest whole unit: 185 seconds give 3 minutes, 3600 give 1 hour,
    // 259200 give 3 days, with the singular for one. A negative time drops the time phrase and an
    // empty folder drops the "in" part. The home folder becomes "~" only as a whole path
    // component, so /home/annex stays as it is under the home /home/ann.
    const Case cases[] = {
        {"/home/ann/levels/maps/forest_level_03.bkm", "/home/ann/levels", "/home/ann", 185,
         "forest_level_03.bkm in ~/levels, 3 minutes before the editor stopped"},
        {"", "/home/ann/levels", "/home/ann", 20, "untitled in ~/levels, less than a minute before the editor stopped"},
        {"/w/a.bkm", "/home/ann", "/home/ann", 60, "a.bkm in ~, 1 minute before the editor stopped"},
        {"/w/a.bkm", "/home/annex", "/home/ann", 7200, "a.bkm in /home/annex, 2 hours before the editor stopped"},
        {"/w/a.bkm", "/srv/levels", "", 3600, "a.bkm in /srv/levels, 1 hour before the editor stopped"},
        {"C:\\levels\\maps\\b.bkm", "C:\\levels", "", 3 * 86400,
         "b.bkm in C:\\levels, 3 days before the editor stopped"},
        {"/w/a.bkm", "", "/home/ann", 0, "a.bkm, less than a minute before the editor stopped"},
        {"/w/a.bkm", "/srv", "", -1, "a.bkm in /srv"},
    };
    for (const Case& c : cases) {
        LeftMap left;
        left.info = RecoveryInfo{c.path, c.folder};
        left.beforeStop = c.seconds;
        EXPECT_EQ(leftMapText(left, c.home), c.text);
    }
}

TEST_F(Recovery, TwoEditorsInOneFolderWriteFilesOfTheirOwn)
{
    // Both editors live in one process here, so the lock has to keep out another RecoveryFile of
    // the same process as well as other processes.
    RecoveryFile first(mFolder);
    RecoveryFile second(mFolder);
    first.writeIfChanged(modifiedDocument(1));
    second.writeIfChanged(modifiedDocument(2));
    ASSERT_FALSE(first.path().empty());
    ASSERT_FALSE(second.path().empty());
    EXPECT_NE(first.path(), second.path());
    // The cells start at byte 12 and take four bytes each, low byte first, so this byte alone
    // holds a small tile number.
    EXPECT_EQ(edtest::readBytes(first.path()).at(12 + 4 * cellIndex(1, 2)), 1);
    EXPECT_EQ(edtest::readBytes(second.path()).at(12 + 4 * cellIndex(1, 2)), 2);

    // Neither is offered while both run, to them or to a third.
    RecoveryFile third(mFolder);
    EXPECT_TRUE(third.findLeft().empty());
    EXPECT_TRUE(first.findLeft().empty());

    // Once the first is gone without removing its map, its map is offered.
    const std::string leftPath = first.path();
    {
        // Leaving the scope frees the lock but leaves the map on disk, just as when an editor
        // dies. The first and second editors still hold theirs, so the one map found below has
        // tile 3.
        RecoveryFile gone(mFolder);
        gone.writeIfChanged(modifiedDocument(3));
    }
    std::vector<LeftMap> left = third.findLeft();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].cells[cellIndex(1, 2)], 3);
    EXPECT_TRUE(fs::exists(leftPath)) << "a live editor's file is never removed";
}

TEST_F(Recovery, ALeftMapIsOfferedToOneStartOnly)
{
    fs::create_directories(mFolder);
    leave(mFolder, "a", 4);
    RecoveryFile starting(mFolder);
    RecoveryFile alsoStarting(mFolder);
    std::vector<LeftMap> offered = starting.findLeft();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_TRUE(alsoStarting.findLeft().empty()) << "held while it is asked about";
    // Each LeftMap holds its map's lock for as long as it exists. Destroying it without declining
    // releases the lock and leaves the files in place.
    offered.clear();
    EXPECT_EQ(alsoStarting.findLeft().size(), 1u) << "not answered: it waits for the next start";
}

TEST_F(Recovery, NewestFirstAndStaleLocksSwept)
{
    fs::create_directories(mFolder);
    leave(mFolder, "old", 1);
    leave(mFolder, "new", 2);
    // Only the map is set back, not its lock. Its age and the time from its last write to the stop
    // are therefore both about 7200 seconds; the checks allow 200 seconds of slack.
    fs::last_write_time(mFolder + "/old.bkm", fs::file_time_type::clock::now() - std::chrono::hours(2));
    edtest::writeBytes(mFolder + "/gone.lock", {});
    RecoveryFile starting(mFolder);
    std::vector<LeftMap> offered = starting.findLeft();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].id, "new");
    EXPECT_EQ(offered[1].id, "old");
    EXPECT_GT(offered[1].ageSeconds, 7000.0);
    EXPECT_GT(offered[1].beforeStop, 7000.0) << "its lock is new: the editor stopped just now";
    EXPECT_LT(offered[0].beforeStop, 60.0);
    EXPECT_FALSE(fs::exists(mFolder + "/gone.lock")) << "a free lock without a map";
}

TEST_F(Recovery, DeclinedMapsAreKeptAsideTheLastThree)
{
    fs::create_directories(mFolder);
    RecoveryFile starting(mFolder);
    // Declining must clear the map out of the folder in every round, or the next findLeft would
    // return more than one.
    for (int round = 0; round < 5; ++round) {
        leave(mFolder, "m" + std::to_string(round), round + 1);
        std::vector<LeftMap> offered = starting.findLeft();
        ASSERT_EQ(offered.size(), 1u);
        starting.decline(offered[0]);
    }
    // The declined maps' locks are gone too, and this editor has no files here because it has
    // written nothing.
    EXPECT_EQ(edtest::folderEntries(mFolder), std::vector<std::string>{"declined"});
    const std::vector<std::string> kept = edtest::folderEntries(mFolder + "/declined");
    ASSERT_EQ(kept.size(), 3u);
    // Rounds 0 to 4 left m0 to m4; the oldest two were dropped, so entry 0 is m2 and entry 2 is
    // m4.
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NE(kept[i].find("m" + std::to_string(i + 2) + ".bkm"), std::string::npos) << kept[i];
    EXPECT_TRUE(starting.findLeft().empty()) << "never offered again";
}

TEST_F(Recovery, AFolderThatCannotBeMadeIsAFailureWithItsReason)
{
    fs::create_directories(fs::path(mFolder).parent_path());
    // A plain file now occupies the folder's name, so the folder cannot be created.
    edtest::writeBytes(mFolder, {1});
    RecoveryFile blocked(mFolder);
    blocked.writeIfChanged(modifiedDocument(1));
    EXPECT_FALSE(blocked.failure().empty());
    EXPECT_TRUE(blocked.takeFailureNews());
    EXPECT_FALSE(blocked.takeFailureNews()) << "told once";
    fs::remove(mFolder);
    // With the obstacle gone the same object recovers by itself: a successful write clears the
    // reason and raises no news.
    blocked.writeIfChanged(modifiedDocument(2));
    EXPECT_TRUE(blocked.failure().empty());
    EXPECT_FALSE(blocked.takeFailureNews());
}

// Windows keeps a folder holding a locked file.
#ifndef _WIN32
TEST_F(Recovery, AFolderRemovedUnderARunningEditorIsMadeAgainWithANewLock)
{
    RecoveryFile running(mFolder);
    running.writeIfChanged(modifiedDocument(1));
    const std::string before = running.path();
    // This deletes the map and the lock while the editor still has the lock open, so that lock no
    // longer guards any name in the folder.
    fs::remove_all(mFolder);
    // The further step makes the document differ from the one last written, which gives
    // writeIfChanged a reason to write.
    MapDocument changed = modifiedDocument(1);
    changed.setCell(Cell{4, 4}, 2);
    changed.history().endStep();
    running.writeIfChanged(changed);
    EXPECT_TRUE(running.failure().empty()) << running.failure();
    ASSERT_TRUE(fs::exists(running.path()));
    EXPECT_NE(running.path(), before) << "a new session";
    // A map and its lock share the stem, which is how a starting editor finds the lock that
    // belongs to a map.
    const std::string stem = fs::path(running.path()).stem().string();
    EXPECT_TRUE(fs::exists(mFolder + "/" + stem + ".lock"));
    RecoveryFile starting(mFolder);
    EXPECT_TRUE(starting.findLeft().empty()) << "its map is not offered while it runs";
}
#endif
