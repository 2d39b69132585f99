/*
 * Measures the span of the main loop's due frames: observer() hands the loop a callback with this
 * report as its context, noteDueFrame() stamps each frame, and print() turns the stamps into
 * seconds. The report must outlive the loop that uses the observer.
 */
#include "benchreport.h"

#include "platform/platform.h"

#include <cstdio>

LoopObserver BenchReport::observer(bool mayRest)
{
    LoopObserver watch;
    watch.dueFrame = noteDueFrame;
    watch.mayRest = mayRest;
    watch.context = this;
    return watch;
}

void BenchReport::noteDueFrame(void* context)
{
    BenchReport& report = *static_cast<BenchReport*>(context);
    int64_t now = 0;
    plat::queryPerformanceCounter(now);
    if (report.mDueFrames == 0)
        report.mFirstCount = now;
    report.mLastCount = now;
    ++report.mDueFrames;
}

void BenchReport::print(const MapEditor& editor) const
{
    int64_t frequency = 0;
    // N frames span N - 1 intervals, so one frame gives 0 seconds.
    const double seconds = plat::queryPerformanceFrequency(frequency) && frequency > 0
                               ? double(mLastCount - mFirstCount) / double(frequency)
                               : 0.0;
    std::printf("BENCH due_frames=%lld first_to_last_seconds=%.6f scroll_x=%d scroll_y=%d\n",
                static_cast<long long>(mDueFrames), seconds, int(editor.getScrollX()), int(editor.getScrollY()));
    std::fflush(stdout);
}
