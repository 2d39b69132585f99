/*
 * Keeps a copy of the modified map on disk, so that it can be offered again after the editor stops
 * without saving. Each session owns an id, with a lock file held while it runs and a map file
 * beside it; a map whose lock can be taken belongs to an editor that is gone. writeIfDue and
 * writeIfChanged bring the copy up to date, or remove it once the document is unmodified. findLeft
 * collects the maps of other sessions with their locks held, and each can then go to adopt, which
 * continues its file, or to decline, which puts it aside.
 */
#include "recovery.h"

#include "atomicfile.h"
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The trailer after the map: the magic, then each text as a 32-bit
// little-endian length and its bytes.
constexpr char kTrailerMagic[8] = {'B', 'K', 'M', 'R', 'E', 'C', 'V', '1'};
// The same bound holds for writing and reading, so a text written here is never refused for its
// length.
constexpr uint32_t kMaxText = 32768;
constexpr size_t kMaxFileSize = kMapFileSize + sizeof kTrailerMagic + 2 * (4 + kMaxText);

const char kMapSuffix[] = ".bkm";
const char kLockSuffix[] = ".lock";

// Only differences between two results mean anything; 0 when the counter cannot be read.
double secondsNow()
{
    int64_t frequency = 0;
    int64_t count = 0;
    if (!plat::queryPerformanceFrequency(frequency) || frequency <= 0 || !plat::queryPerformanceCounter(count))
        return 0.0;
    return double(count) / double(frequency);
}

// Paths travel as UTF-8; u8path reads them so on every system.
fs::path pathOf(const std::string& utf8)
{
    return fs::u8path(utf8);
}

std::string join(const std::string& folder, const std::string& name)
{
    return (pathOf(folder) / pathOf(name)).u8string();
}

void putText(std::vector<uint8_t>& bytes, const std::string& text)
{
    // A longer text is cut, and the length written is that of the cut text. A size of 300 goes out
    // as the bytes 44, 1, 0, 0.
    const uint32_t size = uint32_t(std::min<size_t>(text.size(), kMaxText));
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(size >> shift));
    bytes.insert(bytes.end(), text.begin(), text.begin() + size);
}

bool takeText(const uint8_t*& at, const uint8_t* end, std::string& text)
{
    if (end - at < 4)
        return false;
    const uint32_t size = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
    at += 4;
    // The length comes from the file, so it is checked against the bytes really left before any
    // are taken.
    if (size > kMaxText || uint32_t(end - at) < size)
        return false;
    text.assign(reinterpret_cast<const char*>(at), size);
    at += size;
    return true;
}

bool readBounded(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = plat::openFile(path.c_str(), "rb");
    if (!file)
        return false;
    // Room for the largest file this code writes; whatever lies beyond is not read, so a huge file
    // cannot fill the memory.
    bytes.resize(kMaxFileSize);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    // Asked before the file is closed. A short read alone is no failure, as most files are shorter
    // than the bound.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

// Seconds since the file was last written; 0 when that cannot be told.
double ageOf(const std::string& path)
{
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(pathOf(path), error);
    if (error)
        return 0.0;
    const auto age = fs::file_time_type::clock::now() - written;
    // A time of writing in the future, after the clock was set back, counts as age 0.
    return std::max(0.0, std::chrono::duration<double>(age).count());
}

// The names of the folder's regular files ending in suffix, sorted.
std::vector<std::string> filesEndingIn(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> names;
    std::error_code error;
    // A folder that is missing or cannot be read ends the loop, leaving the names found so far,
    // perhaps none.
    for (fs::directory_iterator it(pathOf(folder), error), end; !error && it != end; it.increment(error)) {
        // An error of its own: an entry that cannot be examined is skipped without ending the
        // search.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().u8string();
        // Strictly longer, so that the stem, used as an id, is never empty.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    // findLeft's binary search and decline's removal of the oldest both rely on this order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string stemOf(const std::string& name, const std::string& suffix)
{
    return name.substr(0, name.size() - suffix.size());
}

HeldLock lockOf(const std::string& path, bool& busy)
{
    std::string reason;
    return HeldLock(plat::lockFile(path.c_str(), busy, reason));
}

void removeLockFile(HeldLock& lock)
{
    // The handle is taken out of the HeldLock first, otherwise its deleter would release the same
    // lock again. The deleter passes false and keeps the file; this passes true.
    plat::releaseLock(lock.release(), true);
}

// A name that sorts after every earlier one: the time of the decline in UTC,
// then a count for several in one second.
std::string declinedName(const std::string& id)
{
    static unsigned gCount = 0;
    const std::time_t now = std::time(nullptr);
    // If the time cannot be told the stamp stays "0", which sorts before the dated names, so such
    // a file is among the first to be dropped.
    char stamp[32] = "0";
    if (const std::tm* utc = std::gmtime(&now))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", utc);
    char count[16];
    std::snprintf(count, sizeof count, "-%04u-", ++gCount % 10000);
    return stamp + std::string(count) + id + kMapSuffix;
}

}  // namespace

std::vector<uint8_t> encodeRecoveryFile(const MapCells& cells, const RecoveryInfo& info)
{
    // The map's own format comes first and has a fixed size, so the trailer is found at
    // kMapFileSize.
    std::vector<uint8_t> bytes = encodeMapFile(cells);
    bytes.insert(bytes.end(), std::begin(kTrailerMagic), std::end(kTrailerMagic));
    putText(bytes, info.filePath);
    putText(bytes, info.workingFolder);
    return bytes;
}

// Only a bad map makes this fail. A missing or damaged trailer still gives the cells, with info
// empty.
bool decodeRecoveryFile(const uint8_t* data, size_t size, MapCells& cells, RecoveryInfo& info)
{
    info = RecoveryInfo();
    if (!decodeMapFile(data, size, cells))
        return false;
    // The size is tested first, so the comparison never reads past the data.
    if (size < kMapFileSize + sizeof kTrailerMagic
        || !std::equal(std::begin(kTrailerMagic), std::end(kTrailerMagic), data + kMapFileSize))
        return true;
    const uint8_t* at = data + kMapFileSize + sizeof kTrailerMagic;
    const uint8_t* end = data + size;
    // Read aside first: info gets both texts or neither.
    RecoveryInfo read;
    if (takeText(at, end, read.filePath) && takeText(at, end, read.workingFolder))
        info = read;
    return true;
}

namespace {

std::string countText(long long count, const char* unit)
{
    return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

std::string ageText(double seconds)
{
    if (seconds < 60.0)
        return "less than a minute";
    if (seconds < 3600.0)
        return countText((long long)(seconds / 60.0), "minute");
    // Hours go on to 48, so the days start at 2: 47 and a half hours read "47 hours", 48 read "2
    // days". Parts of a unit are dropped.
    if (seconds < 48 * 3600.0)
        return countText((long long)(seconds / 3600.0), "hour");
    return countText((long long)(seconds / 86400.0), "day");
}

std::string shownFolder(const std::string& folder, const std::string& home)
{
    if (home.empty() || folder.compare(0, home.size(), home) != 0)
        return folder;
    if (folder.size() == home.size())
        return "~";
    // The match must end at a folder's name: with home /home/me, /home/me/maps becomes ~/maps, but
    // /home/me2 stays whole.
    if (folder[home.size()] == '/')
        return "~" + folder.substr(home.size());
    return folder;
}

}  // namespace

std::string leftMapText(const LeftMap& left, const std::string& home)
{
    const std::string name = left.info.filePath.empty() ? "untitled" : baseName(left.info.filePath);
    std::string text = name;
    if (!left.info.workingFolder.empty())
        text += " in " + shownFolder(left.info.workingFolder, home);
    // Negative when the time is not known; the text then ends without it.
    if (left.beforeStop < 0.0)
        return text;
    return text + ", " + ageText(left.beforeStop) + " before the editor stopped";
}

void LockRelease::operator()(plat::FileLock* lock) const
{
    // Keeps the lock file. A LeftMap that is dropped without being adopted or declined lets go of
    // its lock this way, and its map can be found again.
    plat::releaseLock(lock, false);
}

std::string RecoveryFile::defaultFolder()
{
    const std::string state = plat::userStateFolder("brisoka-level-ed", "Brisoka Level Ed");
    // With an empty folder findLeft finds nothing and ensureSession refuses, so no file is
    // written.
    return state.empty() ? std::string() : join(state, "recovery");
}

RecoveryFile::RecoveryFile(std::string folder) : mFolder(std::move(folder))
{
}

RecoveryFile::~RecoveryFile()
{
    // The map file stays when it was not removed: an editor that goes away
    // without saying its map is safe is offered like a crashed one.
    if (mLock)
        removeLockFile(mLock);
}

std::string RecoveryFile::path() const
{
    return mId.empty() ? std::string() : join(mFolder, mId + kMapSuffix);
}

// Must succeed before a map is written: the lock file's name supplies the id that path builds on,
// and a map without a held lock would look abandoned to another editor.
bool RecoveryFile::ensureSession(std::string& reason)
{
    if (mLock)
        return true;
    if (mFolder.empty()) {
        reason = "the system names no per-user state folder";
        return false;
    }
    std::error_code error;
    // True only when the folder was made just now, so the permissions of one that existed already
    // are left alone.
    if (fs::create_directories(pathOf(mFolder), error))
        fs::permissions(pathOf(mFolder), fs::perms::owner_all, error);
    std::string name;
    plat::FileLock* lock = plat::createLockedFile(mFolder.c_str(), kLockSuffix, name, reason);
    if (!lock) {
        // The folder's error came first, so it is told in place of the lock's.
        if (error)
            reason = error.message();
        return false;
    }
    mLock.reset(lock);
    mId = stemOf(name, kLockSuffix);
    return true;
}

bool RecoveryFile::write(const MapDocument& document)
{
    // Set before the attempt, so that writeIfDue waits kInterval after a failure too.
    mLastWrite = secondsNow();
    RecoveryInfo info;
    std::error_code error;
    if (document.hasFile())
        info.filePath = fs::absolute(pathOf(document.filePath()), error).u8string();
    // Errors are not looked at: a path that cannot be told is stored as an empty text.
    info.workingFolder = fs::current_path(error).u8string();
    const std::vector<uint8_t> bytes = encodeRecoveryFile(document.cells(), info);
    std::string reason;
    bool written = ensureSession(reason) && writeFileAtomically(path(), bytes.data(), bytes.size(), reason);
    // The folder gone under a running editor takes its lock file along: a
    // map written there again needs a lock of its own first.
    std::error_code gone;
    if (!written && mLock && !fs::exists(pathOf(join(mFolder, mId + kLockSuffix)), gone)) {
        // The map went with the folder, so the session starts over with a new lock and id and
        // tries once more.
        mLock.reset();
        mWritten = false;
        written = ensureSession(reason) && writeFileAtomically(path(), bytes.data(), bytes.size(), reason);
    }
    if (!written) {
        // mFailure stays set until a write succeeds, so a run of failures is logged once.
        if (mFailure.empty())
            plat::debugOutput(("Could not write the recovery file in " + mFolder + ": " + reason + "\n").c_str());
        mFailure = reason.empty() ? std::string("unknown error") : reason;
        return false;
    }
    mWritten = true;
    // Tells later calls which state of the document the file holds.
    mRevision = document.history().revision();
    mFailure.clear();
    mFailureTold = false;
    return true;
}

void RecoveryFile::writeIfDue(const MapDocument& document)
{
    const double now = secondsNow();
    // Comes before the returns below, so the lock's time stays fresh when there is nothing to
    // write. findLeft reads that time as the editor's last sign of life.
    if (mLock && now - mLastSign >= kInterval) {
        mLastSign = now;
        plat::touchLock(mLock.get());
    }
    if (!document.isModified()) {
        remove();
        return;
    }
    if (mWritten && document.history().revision() == mRevision)
        return;
    if (now - mLastWrite < kInterval)
        return;
    write(document);
}

// Like writeIfDue, but without waiting for kInterval; after a failed write each call tries again.
void RecoveryFile::writeIfChanged(const MapDocument& document)
{
    if (!document.isModified()) {
        remove();
        return;
    }
    if (!mWritten || document.history().revision() != mRevision)
        write(document);
}

bool RecoveryFile::takeFailureNews()
{
    if (mFailure.empty() || mFailureTold)
        return false;
    // Told once; a successful write resets this, so a later failure is news again.
    mFailureTold = true;
    return true;
}

// Only this editor's file: another's, live or left, is never touched here.
void RecoveryFile::remove()
{
    // The lock and the id are kept, and the next write uses the same path.
    if (!mWritten)
        return;
    std::error_code error;
    fs::remove(pathOf(path()), error);
    mWritten = false;
}

std::vector<LeftMap> RecoveryFile::findLeft()
{
    std::vector<LeftMap> found;
    if (mFolder.empty())
        return found;
    const std::vector<std::string> maps = filesEndingIn(mFolder, kMapSuffix);
    for (const std::string& name : maps) {
        LeftMap left;
        left.id = stemOf(name, kMapSuffix);
        if (left.id == mId)
            continue;
        // Read before the lock is taken: a lock made here is new.
        const std::string lockPath = join(mFolder, left.id + kLockSuffix);
        std::error_code lockError;
        const bool hasLock = fs::exists(pathOf(lockPath), lockError);
        const double sinceSign = hasLock ? ageOf(lockPath) : 0.0;
        bool busy = false;
        left.lock = lockOf(lockPath, busy);
        // Here left goes out of scope, as it does at each continue below, and a lock it holds is
        // released.
        if (!left.lock)
            continue;  // its editor still runs, or the lock cannot be told
        const std::string mapPath = join(mFolder, name);
        std::vector<uint8_t> bytes;
        if (!readBounded(mapPath, bytes))
            continue;
        // A file that holds no map would turn up at every search, so it is deleted, while its lock
        // is still held.
        if (!decodeRecoveryFile(bytes.data(), bytes.size(), left.cells, left.info)) {
            std::error_code error;
            fs::remove(pathOf(mapPath), error);
            removeLockFile(left.lock);
            continue;
        }
        left.ageSeconds = ageOf(mapPath);
        // Both ages are counted from now: a map written 900 seconds ago with a lock last touched
        // 600 seconds ago was saved 300 seconds before the stop. A lock file older than the map
        // gives 0.
        if (hasLock)
            left.beforeStop = std::max(0.0, left.ageSeconds - sinceSign);
        found.push_back(std::move(left));
    }
    // Lock files without a map, of editors gone: nothing to offer.
    for (const std::string& name : filesEndingIn(mFolder, kLockSuffix)) {
        const std::string id = stemOf(name, kLockSuffix);
        // A lock with a map beside it was dealt with above. An editor that runs but has no map yet
        // still holds its lock, so the attempt below fails and its file stays.
        if (id == mId || std::binary_search(maps.begin(), maps.end(), id + kMapSuffix))
            continue;
        bool busy = false;
        HeldLock stale = lockOf(join(mFolder, name), busy);
        if (stale)
            removeLockFile(stale);
    }
    // The most recently written map comes first; equal ages stay in the order of their names.
    std::stable_sort(found.begin(), found.end(),
                     [](const LeftMap& a, const LeftMap& b) { return a.ageSeconds < b.ageSeconds; });
    return found;
}

void RecoveryFile::adopt(LeftMap& left, const MapDocument& document)
{
    // Must come before mId changes, since path still has to name this session's own map.
    remove();
    if (mLock)
        removeLockFile(mLock);
    mId = left.id;
    mLock = std::move(left.lock);
    // The file exists already and counts as holding the document's present revision, so it is not
    // written again until the next change. The document must therefore have the left map loaded by
    // now.
    mWritten = true;
    mRevision = document.history().revision();
}

void RecoveryFile::decline(LeftMap& left)
{
    const std::string aside = join(mFolder, kDeclinedFolder);
    std::error_code error;
    fs::create_directories(pathOf(aside), error);
    // Moved while the lock is held, so another editor cannot take the map meanwhile. If the folder
    // could not be made, this fails as well and sets error.
    fs::rename(pathOf(join(mFolder, left.id + kMapSuffix)), pathOf(join(aside, declinedName(left.id))), error);
    // A file that cannot be put aside stays where it is, offered again.
    if (error) {
        left.lock.reset();
        return;
    }
    // Only after the move: the map no longer lies beside the lock, so the lock file has no more
    // use.
    removeLockFile(left.lock);
    std::vector<std::string> kept = filesEndingIn(aside, kMapSuffix);
    // The names sort by time, so the oldest go first. Adding on the left avoids an unsigned
    // subtraction below zero when few files are kept: with a limit of 10, 12 files lose the first
    // two and 3 files lose none.
    for (size_t i = 0; i + kDeclinedKept < kept.size(); ++i)
        fs::remove(pathOf(join(aside, kept[i])), error);
}
