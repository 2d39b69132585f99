// The due frames of the editor's main loop, for the benchmarks: counted
// through a LoopObserver and printed with the view's scroll position, as one
// line on standard output:
//   BENCH due_frames=N first_to_last_seconds=S scroll_x=X scroll_y=Y
#pragma once

#include "mapeditor.h"

#include <cstdint>

class BenchReport {
public:
    // An observer counting into this report; mayRest is the loop's.
    LoopObserver observer(bool mayRest);
    void print(const MapEditor& editor) const;

private:
    static void noteDueFrame(void* context);

    int64_t mDueFrames = 0;
    int64_t mFirstCount = 0;
    int64_t mLastCount = 0;
};
