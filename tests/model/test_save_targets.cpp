// Where a save or an export lands: through symbolic links at the file they
// name, and over an existing file only once the user said so.
#include "atomicfile.h"
#include "mapeditor.h"

#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

bool isLink(const std::string& path)
{
    return fs::is_symlink(fs::symlink_status(path));
}

std::string linkTarget(const std::string& path)
{
    return fs::read_symlink(path).string();
}

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};
const std::vector<uint8_t> kNew = {'n', 'e', 'w', '!'};

// A folder laid out by the case, and the path the save is asked to write.
struct LinkCase {
    const char* name;
    std::function<std::string(const std::string& dir)> layout;
    const char* written;             // the file that must hold the new bytes, relative to dir
    std::vector<const char*> links;  // must still be links afterwards
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c)
{
    return out << c.name;
}

const LinkCase kLinkCases[] = {
#ifndef _WIN32
    // Windows: a save replaces the link itself (the platform's replacing);
    // links are followed on POSIX only.
    {"AbsoluteLink",
     [](const std::string& dir) {
         fs::create_directory(dir + "/real");
         edtest::writeBytes(dir + "/real/level.bkm", kOld);
         fs::create_symlink(dir + "/real/level.bkm", dir + "/link.bkm");
         return dir + "/link.bkm";
     },
     "real/level.bkm",
     {"link.bkm"}},
    {"RelativeLinkReadFromItsFolder",
     [](const std::string& dir) {
         fs::create_directories(dir + "/a/b");
         fs::create_directory(dir + "/real");
         edtest::writeBytes(dir + "/real/level.bkm", kOld);
         fs::create_symlink("../../real/level.bkm", dir + "/a/b/link.bkm");
         return dir + "/a/b/link.bkm";
     },
     "real/level.bkm",
     {"a/b/link.bkm"}},
    {"ChainOfLinks",
     [](const std::string& dir) {
         edtest::writeBytes(dir + "/level.bkm", kOld);
         fs::create_symlink("level.bkm", dir + "/second.bkm");
         fs::create_symlink(dir + "/second.bkm", dir + "/first.bkm");
         return dir + "/first.bkm";
     },
     "level.bkm",
     {"first.bkm", "second.bkm"}},
    {"DanglingLinkCreatesItsTarget",
     [](const std::string& dir) {
         fs::create_directory(dir + "/real");
         fs::create_symlink("real/new.bkm", dir + "/link.bkm");
         return dir + "/link.bkm";
     },
     "real/new.bkm",
     {"link.bkm"}},
#endif
    {"PlainFile",
     [](const std::string& dir) {
         edtest::writeBytes(dir + "/level.bkm", kOld);
         return dir + "/level.bkm";
     },
     "level.bkm",
     {}},
};

class SaveThroughLink : public ::testing::TestWithParam<LinkCase> {};

// Every entry under dir, links not followed, so a temporary left anywhere shows.
std::vector<std::string> treeOf(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(entry.path().lexically_relative(dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_P(SaveThroughLink, WritesTheFileTheLinkNamesAndKeepsTheLink)
{
    const LinkCase& c = GetParam();
    const std::string dir = makeTempDir();
    const std::string path = c.layout(dir);
    std::vector<std::string> before = treeOf(dir);
    std::vector<std::string> linkTargets;
    for (const char* link : c.links)
        linkTargets.push_back(linkTarget(dir + "/" + link));

    std::string error;
    ASSERT_TRUE(writeFileAtomically(path, kNew.data(), kNew.size(), error)) << error;
    EXPECT_EQ(edtest::readBytes(dir + "/" + c.written), kNew);
    for (size_t i = 0; i < c.links.size(); ++i) {
        EXPECT_TRUE(isLink(dir + "/" + c.links[i])) << c.links[i] << " must stay a link";
        EXPECT_EQ(linkTarget(dir + "/" + c.links[i]), linkTargets[i]) << "pointing where it did";
    }
    if (std::find(before.begin(), before.end(), c.written) == before.end())
        before.push_back(c.written);
    std::sort(before.begin(), before.end());
    EXPECT_EQ(treeOf(dir), before) << "no temporary file left, nothing else created";
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveThroughLink, ::testing::ValuesIn(kLinkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Links are followed on POSIX only (see kLinkCases).
TEST(SaveThroughLinkLoop, IsRefusedAndWritesNothing)
{
    const std::string dir = makeTempDir();
    fs::create_symlink("b.bkm", dir + "/a.bkm");
    fs::create_symlink("a.bkm", dir + "/b.bkm");
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir + "/a.bkm", kNew.data(), kNew.size(), error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(treeOf(dir), (std::vector<std::string>{"a.bkm", "b.bkm"}));
}
#endif

namespace {

// The editor's two saving commands.
struct Command {
    const char* name;
    void (MapEditor::*run)();
    const char* extension;
};

const Command kCommands[] = {{"Save", &MapEditor::saveMap, "bkm"}, {"Export", &MapEditor::exportMap, "txt"}};

class SavingCommand : public edtest::EditorTest, public ::testing::WithParamInterface<Command> {
protected:
    std::string name(const char* base) const { return std::string(base) + "." + GetParam().extension; }
    void run() { (editor().*GetParam().run)(); }
    // What the command writes for the editor's cells.
    std::vector<uint8_t> written()
    {
        const std::string probe = mDir + "/probe." + GetParam().extension;
        headless::queueDialogChoice(probe);
        run();
        const std::vector<uint8_t> bytes = edtest::readBytes(probe);
        fs::remove(probe);
        return bytes;
    }
};

}  // namespace

#ifndef _WIN32
// Links are followed on POSIX only (see kLinkCases).
TEST_P(SavingCommand, ThroughALinkInTheDialog)
{
    fs::create_directory(mDir + "/elsewhere");
    const std::string target = mDir + "/elsewhere/" + name("level");
    edtest::writeBytes(target, kOld);
    fs::create_symlink(target, mDir + "/maps/" + name("level"));
    headless::queueDialogChoice(mDir + "/maps/" + name("level"));
    run();
    EXPECT_TRUE(isLink(mDir + "/maps/" + name("level")));
    EXPECT_EQ(edtest::readBytes(target), written());
    EXPECT_EQ(edtest::folderEntries(mDir + "/elsewhere"), std::vector<std::string>{name("level")});
    EXPECT_TRUE(headless::messageBoxes().empty());
}
#endif

TEST_P(SavingCommand, AsksBeforeReplacingAndNoReturnsToTheDialog)
{
    const std::vector<uint8_t> expected = written();
    const std::string old = mDir + "/maps/" + name("old");
    edtest::writeBytes(old, kOld);

    // No, then another name in the same dialog.
    const size_t dialogsBefore = headless::dialogs().size();
    headless::queueDialogChoice(old);
    headless::queueReplaceAnswer(false);
    headless::queueDialogChoice(mDir + "/maps/other");
    run();
    EXPECT_EQ(headless::dialogs().size(), dialogsBefore + 1) << "one dialog, asked twice";
    EXPECT_EQ(headless::replaceQuestions(), std::vector<std::string>{old});
    EXPECT_EQ(edtest::readBytes(old), kOld) << "the old file is unchanged";
    EXPECT_EQ(edtest::readBytes(mDir + "/maps/" + name("other")), expected);

    // No, then the dialog cancelled.
    headless::queueDialogChoice(old);
    headless::queueReplaceAnswer(false);
    headless::queueDialogCancel();
    run();
    EXPECT_EQ(edtest::readBytes(old), kOld);

    // Yes replaces it.
    headless::queueDialogChoice(old);
    headless::queueReplaceAnswer(true);
    run();
    EXPECT_EQ(edtest::readBytes(old), expected);
    EXPECT_EQ(headless::replaceQuestions().size(), 3u);

    // A name typed without extension is asked about with it.
    headless::queueDialogChoice(mDir + "/maps/old");
    headless::queueReplaceAnswer(false);
    run();
    EXPECT_EQ(headless::replaceQuestions().back(), old);

    // A new name is not asked about.
    headless::queueDialogChoice(mDir + "/maps/fresh");
    run();
    EXPECT_EQ(headless::replaceQuestions().size(), 4u);
    EXPECT_TRUE(fs::exists(mDir + "/maps/" + name("fresh")));
    EXPECT_TRUE(headless::messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, SavingCommand, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

TEST(OpenDialog, NeverAsksAboutReplacing)
{
    headless::reset();
    const std::string dir = makeTempDir();
    edtest::writeBytes(dir + "/x.bkm", kOld);
    char file[256] = "";
    plat::FileDialog dialog{};
    dialog.file = file;
    dialog.maxFile = sizeof file;
    dialog.flags = plat::kDlgOverwritePrompt;
    headless::queueDialogChoice(dir + "/x.bkm");
    EXPECT_TRUE(plat::getOpenFileName(dialog));
    EXPECT_TRUE(headless::replaceQuestions().empty());
}

// What saves killed before their rename left beside the target: the next
// save removes the target's temporaries left untouched for ten minutes;
// on Windows only those that no process has open.
TEST(SaveLeftovers, StaleTemporariesOfTheTargetGoWithTheNextSave)
{
    const std::string dir = makeTempDir();
    const std::string target = dir + "/level.bkm";
    edtest::writeBytes(target, kOld);
    const auto stale = fs::file_time_type::clock::now() - std::chrono::minutes(11);
    for (const char* name : {"level.bkm.tmp-123456", "level.bkm.tmp-654321", "level.bkm.tmp-777777"})
        edtest::writeBytes(dir + "/" + name, kOld);
    fs::last_write_time(dir + "/level.bkm.tmp-654321", stale);
    fs::last_write_time(dir + "/level.bkm.tmp-777777", stale);
    std::ifstream held(dir + "/level.bkm.tmp-777777");
    ASSERT_TRUE(held.is_open());

    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, kNew.data(), kNew.size(), error)) << error;
    std::vector<std::string> left{"level.bkm", "level.bkm.tmp-123456"};
#ifdef _WIN32
    left.push_back("level.bkm.tmp-777777");  // open here: a save may still be writing it
#endif
    EXPECT_EQ(edtest::folderEntries(dir), left);
    EXPECT_EQ(edtest::readBytes(target), kNew);
}
