// Saves and exports that cannot complete: a write that fails at every byte
// offset, a folder or target that cannot be written, a path through a
// regular file, a rename that fails, and the leftovers of an earlier crash.
// Whatever happens, the file that was there stays byte for byte, no
// temporary file is left, and the user is told. Each attempt runs in a child process so that its limits and lost
// privileges end with it; the parent looks at the folder afterwards. Then
// saves killed while they run, in both ways of writing the temporary.
#include "mapfile.h"
#include "platform/files/replace_posix.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The grid the editor holds while it saves: every cell its own, some negative.
int32_t gridCell(int32_t column, int32_t row)
{
    return column == row ? -column - 1 : (column * 5 + row * 3) % 16;
}

// --- The two commands that write a file.

struct Command {
    const char* name;
    void (MapEditor::*run)();
    const char* extension;
    const char* caption;
    const char* what;  // as the message box says it
};

void PrintTo(const Command& c, std::ostream* out)
{
    *out << c.name;
}

const Command kCommands[] = {
    {"Save", &MapEditor::saveMap, "bkm", "Map Save Error", "save the map"},
    {"Export", &MapEditor::exportMap, "txt", "Map Export Error", "export the map"},
};

// What an earlier save left in the target, different from anything new.
Bytes oldBytesFor(const Command& command)
{
    if (std::string(command.extension) == "bkm")
        return edtest::mapFileBytes(edtest::patternCell);
    const std::string text = "{1, 2, 3};\n\nan older export\n";
    return Bytes(text.begin(), text.end());
}

// A saved file read back into a grid by the rules of its format: the map
// file's cells in grid order after the 12-byte header; the export's blocks
// of 8 columns by 9 rows, block rows top down, blocks left to right, each
// row by row. False when the bytes are not such a file.
bool gridOf(const Command& command, const Bytes& file, MapCells& cells)
{
    if (std::string(command.extension) == "bkm") {
        if (file.size() != 20748)
            return false;
        const Bytes header(file.begin(), file.begin() + 12);
        if (header != Bytes{1, 0, 0, 0, 8, 9, 8, 9, 0, 0x51, 0, 0})
            return false;
        for (size_t i = 0; i < cells.size(); ++i) {
            const uint8_t* p = file.data() + 12 + 4 * i;
            cells[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        }
        return true;
    }
    return edtest::gridOfExport(file, cells);
}

// --- Child processes. Each sends back one text and ends without running
// any static destructor (they would remove the parent's folders).

struct Child {
    pid_t pid = -1;
    int pipe = -1;  // read end
};

Child startChild(const std::function<std::string()>& body)
{
    Child child;
    int fds[2];
    if (::pipe(fds) != 0)
        return child;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::close(fds[0]);
        const std::string out = body();
        size_t sent = 0;
        for (ssize_t n; sent < out.size() && (n = ::write(fds[1], out.data() + sent, out.size() - sent)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            sent += size_t(n);
        }
        ::_exit(sent == out.size() ? 0 : 4);
    }
    ::close(fds[1]);
    if (child.pid < 0) {
        ::close(fds[0]);
        return child;
    }
    child.pipe = fds[0];
    return child;
}

struct ChildResult {
    int status = -1;  // wait status
    std::string text;
};

// Reads the child's text to its end, then reaps it.
ChildResult finishChild(const Child& child)
{
    ChildResult result;
    char buffer[512];
    for (ssize_t n; (n = ::read(child.pipe, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.text.append(buffer, size_t(n));
    }
    ::close(child.pipe);
    while (::waitpid(child.pid, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

ChildResult runInChild(const std::function<std::string()>& body)
{
    const Child child = startChild(body);
    if (child.pid < 0)
        return {-1, std::string("cannot start a child: ") + std::strerror(errno)};
    return finishChild(child);
}

bool exitedCleanly(const ChildResult& result)
{
    return WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0;
}

// The message boxes shown since the first `from`, one "caption|type|text" a line.
std::string boxesSince(size_t from)
{
    std::string out;
    const std::vector<headless::MessageBoxRecord>& boxes = headless::messageBoxes();
    for (size_t i = from; i < boxes.size(); ++i)
        out += boxes[i].caption + "|" + std::to_string(boxes[i].type) + "|" + boxes[i].text + "\n";
    return out;
}

std::string boxLine(const Command& command, const std::string& target, const std::string& reason)
{
    return std::string(command.caption) + "|16|Could not " + command.what + " to " + target + ": " + reason;
}

// The children never draw, so an image's pixels can stay out of them: the
// page tables of the 21 MB canvas are then not copied by every one of the
// twenty thousand forks. A child that touched them would crash, not pass.
class KeptOutOfChildren {
public:
    explicit KeptOutOfChildren(const Image& image)
    {
        const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
        const uintptr_t start = uintptr_t(image.getLinePtr(0));
        const uintptr_t end = start + uintptr_t(image.getPitch()) * uintptr_t(image.getHeight());
        mStart = (start + page - 1) / page * page;
        mLength = end / page * page - mStart;
        if (::madvise(reinterpret_cast<void*>(mStart), mLength, MADV_DONTFORK) != 0)
            mLength = 0;
    }
    ~KeptOutOfChildren()
    {
        if (mLength != 0)
            ::madvise(reinterpret_cast<void*>(mStart), mLength, MADV_DOFORK);
    }
    KeptOutOfChildren(const KeptOutOfChildren&) = delete;
    KeptOutOfChildren& operator=(const KeptOutOfChildren&) = delete;

private:
    uintptr_t mStart = 0;
    size_t mLength = 0;
};

// Looks at the folder after each of twenty thousand children without
// allocating every time: the sanitizer build keeps freed memory in
// quarantine, and all of it would be copied by every later fork.
class FolderProbe {
public:
    FolderProbe(const std::string& folder, const std::string& name, const Bytes& old)
        : mFolder(::opendir(folder.c_str())), mName(name), mPath(folder + "/" + name), mOld(old),
          mBuffer(old.size() + 1)
    {
    }
    ~FolderProbe()
    {
        if (mFolder)
            ::closedir(mFolder);
    }
    FolderProbe(const FolderProbe&) = delete;
    FolderProbe& operator=(const FolderProbe&) = delete;

    // The folder holds the target and nothing else.
    bool holdsOnlyTheTarget()
    {
        if (!mFolder)
            return false;
        ::rewinddir(mFolder);
        int others = 0;
        bool seen = false;
        while (const dirent* entry = ::readdir(mFolder)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (mName == entry->d_name)
                seen = true;
            else
                ++others;
        }
        return seen && others == 0;
    }

    // The target holds the old bytes, all of them and nothing more.
    bool targetIsOld()
    {
        const int fd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        size_t size = 0;
        for (ssize_t n; size < mBuffer.size() && (n = ::read(fd, mBuffer.data() + size, mBuffer.size() - size)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            size += size_t(n);
        }
        ::close(fd);
        return size == mOld.size() && std::memcmp(mBuffer.data(), mOld.data(), size) == 0;
    }

private:
    DIR* mFolder;
    std::string mName;
    std::string mPath;
    const Bytes& mOld;
    Bytes mBuffer;
};

class SaveFaults : public edtest::EditorTest {
protected:
    // No background: the saves do not need one, and the children are smaller.
    void writeData() override { edtest::writeSolidTileset("tiles/worldtile.png", 8, 2); }

    void SetUp() override
    {
        edtest::EditorTest::SetUp();
        edtest::writeBytes("maps/grid.bkm", edtest::mapFileBytes(gridCell));
        editor().loadMap("maps/grid.bkm");
        ASSERT_EQ(editor().getCells()[cellIndex(3, 3)], -4) << "the grid to save is loaded";
    }

    // The body of a child: prepare sets its limits, then the command runs
    // with the dialog answering target; the child's text is its boxes.
    std::function<std::string()> attempt(const Command& command, const std::string& target,
                                         const std::function<void()>& prepare)
    {
        return [this, &command, target, prepare] {
            const size_t before = headless::messageBoxes().size();
            prepare();
            headless::queueDialogChoice(target);
            (editor().*command.run)();
            return boxesSince(before);
        };
    }

    // Offsets first, first + stride, ... below full, each in a child of
    // its own, saving into folder. The first fault, or "" with the count
    // of offsets tried.
    std::string tryOffsets(const Command& command, const std::string& folder, const Bytes& old, size_t first,
                           size_t stride, size_t full, size_t& tried)
    {
        const std::string name = std::string("old.") + command.extension;
        const std::string target = folder + "/" + name;
        const std::string tooLarge = boxLine(command, target, std::strerror(EFBIG)) + "\n";
        FolderProbe probe(folder, name, old);
        for (size_t k = first; k < full; k += stride) {
            const rlim_t limit = rlim_t(k);
            const ChildResult result = runInChild(attempt(command, target, [limit] { edtest::limitFileSize(limit); }));
            ++tried;
            const std::string at = "limit " + std::to_string(k) + " of " + std::to_string(full) + ": ";
            if (!exitedCleanly(result))
                return at + "wait status " + std::to_string(result.status) + " " + result.text;
            if (!probe.holdsOnlyTheTarget())
                return at + "a temporary file was left, or the target is gone: "
                       + ::testing::PrintToString(edtest::folderEntries(folder));
            if (result.text != tooLarge)
                return at + "expected the one box " + tooLarge + "saw " + result.text;
            if (!probe.targetIsOld())
                return at + "the old file changed";
        }
        return "";
    }

    // A saved file must hold the editor's grid.
    void expectHoldsGrid(const Command& command, const std::string& path)
    {
        const Bytes file = edtest::readBytes(path);
        MapCells cells{};
        ASSERT_TRUE(gridOf(command, file, cells)) << path << " is not a whole " << command.extension << " file";
        EXPECT_EQ(cells, editor().getCells());
        if (std::string(command.extension) == "bkm") {
            EXPECT_EQ(file, edtest::mapFileBytes(gridCell));
        }
    }
};

class SaveFaultsPerCommand : public SaveFaults, public ::testing::WithParamInterface<Command> {};

// The output is cut at every byte offset k: the file may grow to k bytes, so
// the write fails there with EFBIG. Workers share the offsets, each saving
// into a folder of its own and forking one child per offset, so the forks
// run side by side; each worker checks its folder after every child. Then
// k = the full size, which succeeds.
TEST_P(SaveFaultsPerCommand, WriteFailingAtEveryOffsetKeepsTheOldFile)
{
    const Command& command = GetParam();
    const std::string name = std::string("old.") + command.extension;
    const Bytes old = oldBytesFor(command);
    const size_t full =
        std::string(command.extension) == "bkm" ? kMapFileSize : exportMapText(editor().getCells()).size();
    const KeptOutOfChildren canvas(editor().getCanvas());
    const KeptOutOfChildren backBuffer(*gWindow->getBackBuffer());

    const size_t workerCount = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::string> folders;
    std::vector<Child> workers;
    for (size_t i = 0; i < workerCount; ++i) {
        folders.push_back(mDir + "/out" + std::to_string(i));
        std::filesystem::create_directory(folders.back());
        edtest::writeBytes(folders.back() + "/" + name, old);
        const std::string folder = folders.back();
        workers.push_back(startChild([&, folder, i] {
            size_t tried = 0;
            const std::string fault = tryOffsets(command, folder, old, i, workerCount, full, tried);
            return fault.empty() ? "tried " + std::to_string(tried) : fault;
        }));
        ASSERT_GT(workers.back().pid, 0) << "cannot start a worker: " << std::strerror(errno);
    }
    size_t tried = 0;
    for (const Child& worker : workers) {
        const ChildResult result = finishChild(worker);
        EXPECT_TRUE(exitedCleanly(result)) << "wait status " << result.status;
        if (result.text.rfind("tried ", 0) != 0) {
            ADD_FAILURE() << result.text;
            continue;
        }
        tried += std::stoul(result.text.substr(6));
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(tried, full) << "every offset below the full size";

    // With room for every byte the save goes through.
    const std::string target = folders[0] + "/" + name;
    const ChildResult result = runInChild(attempt(command, target, [full] { edtest::limitFileSize(rlim_t(full)); }));
    ++tried;
    ASSERT_TRUE(exitedCleanly(result)) << "wait status " << result.status;
    EXPECT_EQ(result.text, "") << "no message box";
    EXPECT_EQ(edtest::folderEntries(folders[0]), std::vector<std::string>{name});
    expectHoldsGrid(command, target);
    std::printf("[ figures  ] %s: %zu offsets tried (0 to %zu), %zu writes refused with the old file intact, "
                "%zu workers\n",
                command.name, tried, full, full, workerCount);
}

INSTANTIATE_TEST_SUITE_P(Commands, SaveFaultsPerCommand, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

// --- Folders and targets that refuse the save, and leftovers of a crash.

struct Fault {
    const char* name;
    // Makes the folder; returns the target. The folder's first file "old.<ext>"
    // (or, for a directory target, the file inside it; for a target whose
    // path runs through a file, that file) is what must survive.
    std::function<std::string(const std::string& folder, const std::string& name, const Bytes& old)> setUp;
    bool dropPrivileges;            // the child runs as nobody: root ignores mode bits
    bool succeeds;                  // the save goes through; otherwise it is refused and reported
    const char* reason;             // the system's text in the box; null: any
    std::vector<std::string> left;  // suffixes of the folder's entries afterwards, besides the target
};

void PrintTo(const Fault& f, std::ostream* out)
{
    *out << f.name;
}

const Bytes kStale = {'h', 'a', 'l', 'f', ' ', 'w', 'r', 'i', 't', 't', 'e', 'n'};

const Fault kFaults[] = {
    {"FolderNotWritable",
     [](const std::string& folder, const std::string& name, const Bytes& old) {
         edtest::writeBytes(folder + "/" + name, old);
         ::chmod((folder + "/" + name).c_str(), 0644);
         ::chmod(folder.c_str(), 0555);
         return folder + "/" + name;
     },
     true,
     false,
     "Permission denied",
     {}},
    // Nobody may write the target itself, only the folder it is in.
    {"TargetReadOnly",
     [](const std::string& folder, const std::string& name, const Bytes& old) {
         edtest::writeBytes(folder + "/" + name, old);
         ::chmod((folder + "/" + name).c_str(), 0444);
         ::chmod(folder.c_str(), 0777);
         return folder + "/" + name;
     },
     true,
     false,
     nullptr,
     {}},
    // Like /tmp: anyone may add files, but only the owner may replace one.
    {"StickyFolderTargetOfAnother",
     [](const std::string& folder, const std::string& name, const Bytes& old) {
         edtest::writeBytes(folder + "/" + name, old);
         ::chmod((folder + "/" + name).c_str(), 0666);
         ::chmod(folder.c_str(), 01777);
         return folder + "/" + name;
     },
     true,
     false,
     "Operation not permitted",
     {}},
    // The rename itself fails: a file cannot replace a directory.
    {"TargetIsANonEmptyFolder",
     [](const std::string& folder, const std::string& name, const Bytes& old) {
         std::filesystem::create_directory(folder + "/" + name);
         edtest::writeBytes(folder + "/" + name + "/keep", old);
         return folder + "/" + name;
     },
     false,
     false,
     "Is a directory",
     {}},
    // The target's folder is a regular file: nothing can be made inside it.
    {"PathThroughARegularFile",
     [](const std::string& folder, const std::string& name, const Bytes& old) {
         edtest::writeBytes(folder + "/" + name, old);
         return folder + "/" + name + "/inside" + name.substr(name.find('.'));
     },
     false,
     false,
     "Not a directory",
     {}},
    // Temporaries of a save that crashed, named as the save names its own.
    {"StaleTemporariesBesideTheTarget",
     [](const std::string& folder, const std::string& name, const Bytes& old) {
         edtest::writeBytes(folder + "/" + name, old);
         edtest::writeBytes(folder + "/" + name + ".tmp-XXXXXX", kStale);
         edtest::writeBytes(folder + "/" + name + ".tmp-a1B2c3", kStale);
         ::chmod((folder + "/" + name + ".tmp-a1B2c3").c_str(), 0444);
         return folder + "/" + name;
     },
     false,
     true,
     nullptr,
     {".tmp-XXXXXX", ".tmp-a1B2c3"}},
};

using FaultCase = std::tuple<Command, Fault>;

class SaveFaultsPerCase : public SaveFaults, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SaveFaultsPerCase, OldFileStaysNoTemporaryIsLeftAndTheUserIsTold)
{
    const Command& command = std::get<0>(GetParam());
    const Fault& fault = std::get<1>(GetParam());
    // Everyone may pass through the folders above, for the cases run as nobody.
    ::chmod(mDir.c_str(), 0755);
    const std::string folder = mDir + "/out";
    std::filesystem::create_directory(folder);
    const std::string name = std::string("old.") + command.extension;
    const Bytes old = oldBytesFor(command);
    const std::string target = fault.setUp(folder, name, old);
    const bool targetIsFolder = std::filesystem::is_directory(target);
    const std::string throughFile = std::filesystem::path(target).parent_path().string();
    const bool targetIsInAFile = std::filesystem::is_regular_file(throughFile);

    const ChildResult result = runInChild(attempt(command, target, [&] {
        if (fault.dropPrivileges)
            edtest::loseWriteRights();
    }));
    ::chmod(folder.c_str(), 0755);
    ASSERT_TRUE(exitedCleanly(result)) << "wait status " << result.status;

    std::vector<std::string> expectedEntries{name};
    for (const std::string& suffix : fault.left)
        expectedEntries.push_back(name + suffix);
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(edtest::folderEntries(folder), expectedEntries) << "a temporary file was left, or one went missing";
    for (const std::string& suffix : fault.left)
        EXPECT_EQ(edtest::readBytes(folder + "/" + name + suffix), kStale) << "an earlier temporary was changed";

    if (fault.succeeds) {
        EXPECT_EQ(result.text, "") << "no message box";
        expectHoldsGrid(command, target);
        return;
    }
    const std::string survivor = targetIsFolder ? target + "/keep" : targetIsInAFile ? throughFile : target;
    EXPECT_TRUE(edtest::readBytes(survivor) == old) << "the old file changed";
    if (targetIsFolder) {
        EXPECT_EQ(edtest::folderEntries(target), std::vector<std::string>{"keep"});
    }
    // The user is told, once.
    const std::string expected = boxLine(command, target, fault.reason ? fault.reason : "");
    if (fault.reason) {
        EXPECT_EQ(result.text, expected + "\n");
    } else {
        EXPECT_EQ(result.text.substr(0, expected.size()), expected);
        EXPECT_EQ(std::count(result.text.begin(), result.text.end(), '\n'), 1) << result.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFaultsPerCase,
                         ::testing::Combine(::testing::ValuesIn(kCommands), ::testing::ValuesIn(kFaults)),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Which leftovers a save removes: its own target's temporaries once they
// are stale, nothing else.
// A batch's replacement is complete on return but for the folder's flush,
// which it names: the folder of the file written, a link's target's.
TEST(SaveInBatch, TheFileIsReplacedAndTheFolderToFlushNamed)
{
    const std::string folder = makeTempDir();
    std::filesystem::create_directory(folder + "/real");
    edtest::writeBytes(folder + "/real/level.bkm", kStale);
    ASSERT_EQ(::symlink("real/level.bkm", (folder + "/link.bkm").c_str()), 0);
    const Bytes bytes = edtest::mapFileBytes(gridCell);
    struct Case {
        std::string path, folder;
    } cases[] = {{folder + "/new.bkm", folder}, {folder + "/link.bkm", folder + "/real"}};
    for (const Case& c : cases) {
        std::string toFlush, error;
        ASSERT_TRUE(plat::replaceFileInBatch(c.path.c_str(), bytes.data(), bytes.size(), false, toFlush, error))
            << c.path << ": " << error;
        EXPECT_EQ(toFlush, c.folder);
        EXPECT_EQ(edtest::readBytes(c.path), bytes);
        EXPECT_TRUE(plat::syncFolder(toFlush.c_str(), error)) << error;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder + "/link.bkm"));
    EXPECT_EQ(edtest::folderEntries(folder + "/real"), std::vector<std::string>{"level.bkm"});
    std::string error;
    EXPECT_FALSE(plat::syncFolder((folder + "/missing").c_str(), error));
    EXPECT_EQ(error, std::strerror(ENOENT));
}

TEST(SaveLeftovers, OnlyStaleTemporariesOfTheTargetAreRemoved)
{
    const std::string folder = makeTempDir();
    const std::string target = folder + "/level.bkm";
    edtest::writeBytes(target, kStale);
    struct Entry {
        const char* name;
        char kind;  // f file, d folder, l symbolic link
        bool aged;
        bool removed;
    };
    const Entry entries[] = {
        {"level.bkm.tmp-Q1w2E3", 'f', true, true},   {"level.bkm.tmp-XXXXXX", 'f', true, true},
        {"level.bkm.tmp-a1B2c3", 'f', false, false}, {"level.bkm.tmp-abc", 'f', true, false},
        {"level.bkm.tmp-Q1w2E3x", 'f', true, false}, {"level.bkm.tmp-Q1-2E3", 'f', true, false},
        {"other.bkm.tmp-Q1w2E3", 'f', true, false},  {"xlevel.bkm.tmp-Q1w2E3", 'f', true, false},
        {"level.bkm.tmp-D1r2D3", 'd', true, false},  {"level.bkm.tmp-L1n2K3", 'l', true, false},
    };
    const time_t then = std::time(nullptr) - plat::files::kStaleTemporarySeconds - 60;
    const timespec aged[2] = {{then, 0}, {then, 0}};
    for (const Entry& entry : entries) {
        const std::string path = folder + "/" + entry.name;
        if (entry.kind == 'f')
            edtest::writeBytes(path, kStale);
        else if (entry.kind == 'd')
            std::filesystem::create_directory(path);
        else
            ASSERT_EQ(::symlink("other.bkm.tmp-Q1w2E3", path.c_str()), 0);
        if (entry.aged) {
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), aged, AT_SYMLINK_NOFOLLOW), 0) << path;
        }
    }
    const Bytes bytes = edtest::mapFileBytes(gridCell);
    std::string error;
    ASSERT_TRUE(plat::replaceFile(target.c_str(), bytes.data(), bytes.size(), false, error)) << error;
    std::vector<std::string> expected{"level.bkm"};
    for (const Entry& entry : entries)
        if (!entry.removed)
            expected.push_back(entry.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(edtest::folderEntries(folder), expected);
    EXPECT_EQ(edtest::readBytes(folder + "/other.bkm.tmp-Q1w2E3"), kStale);
}

// --- Saves killed while they run.

using plat::files::Temporary;

struct Way {
    const char* name;
    Temporary temporary;
};

void PrintTo(const Way& way, std::ostream* out)
{
    *out << way.name;
}

const Way kWays[] = {{"Unnamed", Temporary::Unnamed}, {"Named", Temporary::Named}};

// Two contents of different lengths, large enough that a kill often falls
// within the write.
Bytes killedSaveBytes(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 31 + seed);
    return bytes;
}

// Makes every file but the target look untouched for longer than a save
// waits before it takes a temporary for a crash's; returns how many there were.
size_t ageLeftovers(const std::string& folder, const std::string& name)
{
    size_t count = 0;
    const timespec old[2] = {{std::time(nullptr) - plat::files::kStaleTemporarySeconds - 60, 0},
                             {std::time(nullptr) - plat::files::kStaleTemporarySeconds - 60, 0}};
    for (const std::string& entry : edtest::folderEntries(folder)) {
        if (entry == name)
            continue;
        ++count;
        ::utimensat(AT_FDCWD, (folder + "/" + entry).c_str(), old, AT_SYMLINK_NOFOLLOW);
    }
    return count;
}

class KilledSaves : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override
    {
        mFolder = makeTempDir();
        mTarget = mFolder + "/level.bkm";
        std::string error;
        ASSERT_TRUE(plat::replaceFile(mTarget.c_str(), mOld.data(), mOld.size(), false, error)) << error;
    }

    // The save from old to new in a child, which the parent may kill.
    Child startSave(const std::function<void()>& prepare)
    {
        const Temporary way = GetParam().temporary;
        return startChild([&, way] {
            prepare();
            std::string error;
            const bool saved = plat::files::replaceFileUsing(way, mTarget.c_str(), mNew.data(), mNew.size(), error);
            return saved ? std::string() : error;
        });
    }

    // The target holds the old bytes or the new ones; after aging what a
    // killed save left, the next save (the old bytes again) leaves the
    // target alone in the folder.
    void expectOldOrNewThenClean(const std::string& what, size_t& leftovers, bool& wasNew)
    {
        const Bytes now = edtest::readBytes(mTarget);
        wasNew = now == mNew;
        EXPECT_TRUE(now == mOld || wasNew)
            << what << ": the target is neither the old file nor the new one (" << now.size() << " bytes)";
        leftovers = ageLeftovers(mFolder, "level.bkm");
        std::string error;
        EXPECT_TRUE(plat::replaceFile(mTarget.c_str(), mOld.data(), mOld.size(), false, error)) << error;
        EXPECT_EQ(edtest::folderEntries(mFolder), std::vector<std::string>{"level.bkm"})
            << what << ": the next save left a temporary";
    }

    std::string mFolder;
    std::string mTarget;
    const Bytes mOld = killedSaveBytes(1 << 19, 1);
    const Bytes mNew = killedSaveBytes((1 << 19) + 4093, 7);
};

// Killed by the system in the middle of its write (past its file size
// limit, SIGXFSZ's default action): an unnamed temporary leaves nothing.
TEST_P(KilledSaves, KilledWithinTheWriteLeavesTheOldFile)
{
    const Child child = startSave([] {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit half{rlim_t(1) << 18, rlim_t(1) << 18};
        ::setrlimit(RLIMIT_FSIZE, &half);
    });
    ASSERT_GT(child.pid, 0);
    const ChildResult result = finishChild(child);
    ASSERT_TRUE(WIFSIGNALED(result.status) && WTERMSIG(result.status) == SIGXFSZ)
        << "wait status " << result.status << " " << result.text;
    EXPECT_EQ(edtest::readBytes(mTarget), mOld);
    if (GetParam().temporary == Temporary::Unnamed) {
        EXPECT_EQ(edtest::folderEntries(mFolder), std::vector<std::string>{"level.bkm"})
            << "an unnamed temporary has no name to leave";
    } else {
        EXPECT_EQ(edtest::folderEntries(mFolder).size(), 2u) << "the named temporary stays until it is stale";
    }
    size_t leftovers = 0;
    bool wasNew = false;
    expectOldOrNewThenClean("killed within the write", leftovers, wasNew);
}

// SIGKILL at a random moment of the save, many times over. The moments
// spread over twice the time a save takes here.
TEST_P(KilledSaves, KilledAtRandomMomentsTheTargetIsOldOrNew)
{
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            plat::files::replaceFileUsing(GetParam().temporary, mTarget.c_str(), mOld.data(), mOld.size(), error))
            << error;
    const auto span = (std::chrono::steady_clock::now() - started) * 2 / 3;
    const long spanMicroseconds =
        std::max<long>(long(std::chrono::duration_cast<std::chrono::microseconds>(span).count()), 100);

    std::mt19937 random(20261);
    std::uniform_int_distribution<long> moment(0, spanMicroseconds);
    constexpr int kRuns = 100;
    int replaced = 0;
    size_t left = 0;
    for (int run = 0; run < kRuns && !HasFailure(); ++run) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const Child child = startSave([&] {
            ::close(ready[0]);
            const char go = 1;
            (void)!::write(ready[1], &go, 1);
            ::close(ready[1]);
        });
        ::close(ready[1]);
        ASSERT_GT(child.pid, 0);
        char go = 0;
        (void)!::read(ready[0], &go, 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(child.pid, SIGKILL);
        const ChildResult result = finishChild(child);
        ASSERT_TRUE(WIFSIGNALED(result.status) || exitedCleanly(result))
            << "wait status " << result.status << " " << result.text;
        size_t leftovers = 0;
        bool wasNew = false;
        expectOldOrNewThenClean("run " + std::to_string(run), leftovers, wasNew);
        replaced += wasNew ? 1 : 0;
        left += leftovers;
    }
    std::printf("[ figures  ] %s: %d saves killed within %ld us, %d had replaced the file, %zu left a "
                "temporary, every one removed by the next save\n",
                GetParam().name, kRuns, spanMicroseconds, replaced, left);
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledSaves, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Way>& info) { return std::string(info.param.name); });

}  // namespace
