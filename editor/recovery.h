// Crash recovery: while the map is modified its cells are written to kPath
// now and then; the file goes away once the map is saved, loaded or left
// unmodified, and at a normal exit. Only a file this session wrote or found
// at start-up is ever removed.
#pragma once

#include "document.h"

#include <cstdint>
#include <limits>

class RecoveryFile {
public:
    static constexpr const char* kPath = ".recovery.bkm";
    static constexpr double kInterval = 10.0;  // seconds between two writes at least

    // Writes the document's cells when they changed since the last write and
    // the interval has passed; removes the file once nothing is unsaved.
    void writeIfDue(const MapDocument& document);
    void remove();
    // At start-up: the cells a session that ended without saving left. The
    // file is then this session's; one that is not a map is removed.
    bool find(MapCells& cells);
    // The document now holds what the file holds.
    void matches(const MapDocument& document) { mRevision = document.history().revision(); }

private:
    double mLastWrite = -std::numeric_limits<double>::infinity();  // seconds on the performance counter
    uint64_t mRevision = 0;                                        // the history revision the file holds
    bool mWritten = false;
};
