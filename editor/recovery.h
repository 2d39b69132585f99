// Crash recovery: while the map is modified, each running editor writes it
// now and then to a file of its own in the per-user state folder, beside a
// lock file it holds while it runs. A file whose lock is free was left by an
// editor that crashed; the next start offers it. The file is a map file
// with a trailer after the cells (the map's path and the working folder),
// so cells and names are written in one step and any map reader takes it.
#pragma once

#include "document.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace plat {
struct FileLock;
}

// What a recovery file holds beside the cells.
struct RecoveryInfo {
    std::string filePath;       // the map's file, absolute; empty while untitled
    std::string workingFolder;  // the editor's, absolute
};

std::vector<uint8_t> encodeRecoveryFile(const MapCells& cells, const RecoveryInfo& info);
// False when the bytes are no map; a missing or damaged trailer leaves info
// empty.
bool decodeRecoveryFile(const uint8_t* data, size_t size, MapCells& cells, RecoveryInfo& info);

struct LockRelease {
    void operator()(plat::FileLock* lock) const;
};
using HeldLock = std::unique_ptr<plat::FileLock, LockRelease>;

// A map a crashed editor left, its lock held while it is offered.
struct LeftMap {
    std::string id;  // the files' stem
    MapCells cells;
    RecoveryInfo info;
    double ageSeconds = 0.0;   // since the file was last written
    double beforeStop = -1.0;  // from its last write to its editor's last sign of life; < 0: not known
    HeldLock lock;
};

// What the restore question says of a left map: "forest_level_03.bkm in
// ~/levels, 3 minutes before the editor stopped" (home, when not empty,
// shown as ~; the time only when it is known).
std::string leftMapText(const LeftMap& left, const std::string& home);

class RecoveryFile {
public:
    static constexpr double kInterval = 10.0;  // seconds between two writes at least
    static constexpr size_t kDeclinedKept = 3;
    static constexpr const char* kDeclinedFolder = "declined";

    // The per-user folder the files go to.
    static std::string defaultFolder();

    explicit RecoveryFile(std::string folder = defaultFolder());
    ~RecoveryFile();
    RecoveryFile(const RecoveryFile&) = delete;
    RecoveryFile& operator=(const RecoveryFile&) = delete;

    // Writes the document when it changed since the last write and the
    // interval has passed; removes the file once nothing is unsaved. Every
    // interval the lock file is touched, so that after a crash its time
    // says when the editor stopped.
    void writeIfDue(const MapDocument& document);
    // Writes the document now when it changed since the last write.
    void writeIfChanged(const MapDocument& document);
    // Removes this editor's file (the map was saved, or left on purpose).
    void remove();

    // The last write failed: why. Empty while writes go through.
    const std::string& failure() const { return mFailure; }
    // True once for each run of failed writes: the time to tell the user.
    bool takeFailureNews();

    // At start-up: the maps of editors that ended without removing theirs,
    // newest first. Files that hold no map are removed.
    std::vector<LeftMap> findLeft();
    // The map now being edited is left's: its file becomes this editor's.
    void adopt(LeftMap& left, const MapDocument& document);
    // Kept aside in the declined folder, the oldest beyond kDeclinedKept
    // removed; never offered again.
    void decline(LeftMap& left);

    const std::string& folder() const { return mFolder; }
    // This editor's file; empty before the first write.
    std::string path() const;

private:
    bool write(const MapDocument& document);
    bool ensureSession(std::string& reason);

    std::string mFolder;
    std::string mId;  // the stem of this editor's files; empty before the first write
    HeldLock mLock;
    double mLastWrite = -std::numeric_limits<double>::infinity();  // seconds on the performance counter
    double mLastSign = -std::numeric_limits<double>::infinity();   // the lock file last touched
    uint64_t mRevision = 0;                                        // the history revision the file holds
    bool mWritten = false;
    std::string mFailure;
    bool mFailureTold = false;
};
