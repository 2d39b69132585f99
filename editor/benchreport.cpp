/*
 * Reads the performance counter at each due frame and prints the time between the first and the
 * latest reading when the program ends. The main loop calls benchNoteDueFrame, and benchReport
 * follows once the loop is over.
 */
#include "benchreport.h"

#include "mapeditor.h"
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool enabled()
{
    // Read on the first call only; a variable set to an empty text counts as off.
    static const bool on = [] {
        const char* value = std::getenv("JOV_BENCH_REPORT");
        return value && *value;
    }();
    return on;
}

int64_t gDueFrames = 0;
int64_t gFirstCount = 0;
int64_t gLastCount = 0;

}  // namespace

void benchNoteDueFrame()
{
    if (!enabled())
        return;
    int64_t now = 0;
    plat::queryPerformanceCounter(now);
    if (gDueFrames == 0)
        gFirstCount = now;
    gLastCount = now;
    ++gDueFrames;
}

void benchReport(const MapEditor& editor)
{
    if (!enabled())
        return;
    int64_t frequency = 0;
    // N frames span N - 1 intervals: 61 frames at 60 a second give about 1.0, and a single frame
    // gives 0.
    const double seconds = plat::queryPerformanceFrequency(frequency) && frequency > 0
                               ? double(gLastCount - gFirstCount) / double(frequency)
                               : 0.0;
    std::printf("BENCH due_frames=%lld first_to_last_seconds=%.6f scroll_x=%d scroll_y=%d\n",
                static_cast<long long>(gDueFrames), seconds, int(editor.getScrollX()), int(editor.getScrollY()));
    std::fflush(stdout);
}
