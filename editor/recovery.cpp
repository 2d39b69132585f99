#include "recovery.h"

#include "atomicfile.h"
#include "platform/platform.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

double secondsNow()
{
    int64_t frequency = 0;
    int64_t count = 0;
    if (!plat::queryPerformanceFrequency(frequency) || frequency <= 0 || !plat::queryPerformanceCounter(count))
        return 0.0;
    return double(count) / double(frequency);
}

}  // namespace

void RecoveryFile::writeIfDue(const MapDocument& document)
{
    if (!document.isModified()) {
        if (mWritten)
            remove();
        return;
    }
    const uint64_t revision = document.history().revision();
    if (mWritten && revision == mRevision)
        return;
    const double now = secondsNow();
    if (now - mLastWrite < kInterval)
        return;
    mLastWrite = now;
    const std::vector<uint8_t> bytes = encodeMapFile(document.cells());
    std::string reason;
    if (!writeFileAtomically(kPath, bytes.data(), bytes.size(), reason)) {
        // Tried again at the next interval; a box every ten seconds would help nobody.
        plat::debugOutput(("Could not write " + std::string(kPath) + ": " + reason + "\n").c_str());
        return;
    }
    mWritten = true;
    mRevision = revision;
}

// Only a file of this session's: a load or an exit elsewhere (another
// working folder, a tool driving the editor) leaves the folder alone.
void RecoveryFile::remove()
{
    if (!mWritten)
        return;
    std::remove(kPath);
    mWritten = false;
}

bool RecoveryFile::find(MapCells& cells)
{
    std::string reason;
    const MapRead read = readMapFile(kPath, cells, reason);
    if (read == MapRead::Unreadable)
        return false;
    mWritten = true;
    if (read == MapRead::Invalid) {
        remove();
        return false;
    }
    return true;
}
