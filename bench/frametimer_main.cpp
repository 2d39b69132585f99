// mapeditor_frametimer: the editor on the real backend, timing its own
// frames. Every frame that composes (draw with the screen dirty: compose,
// caption, present) is timed, and right after it a copy of the back
// buffer's bytes into memory of its own, the limit for a frame that writes
// every byte once. When the window closes it prints, on standard output:
//
//   frames=N frame_median_us=F memcpy_median_us=M
//
// The first composed frame (start-up) is left out. bench/desktop.py paints
// with a held mouse button while it runs.
#include "jovwindow.h"
#include "mapeditor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times the draws that compose, through the loop's observer.
struct FrameTimes {
    const MapEditor* editor = nullptr;
    const Image* back = nullptr;
    std::vector<uint8_t> copy;
    std::vector<double> frames;
    std::vector<double> copies;
    bool first = true;
    bool composing = false;
    Clock::time_point start;

    static void beforeDraw(void* context)
    {
        FrameTimes& times = *static_cast<FrameTimes*>(context);
        times.composing = times.editor->isDirty();
        times.start = Clock::now();
    }

    static void afterDraw(void* context)
    {
        FrameTimes& times = *static_cast<FrameTimes*>(context);
        if (!times.composing)
            return;
        const Clock::time_point drawn = Clock::now();
        std::memcpy(times.copy.data(), times.back->getLinePtr(0), times.copy.size());
        const Clock::time_point copied = Clock::now();
        if (times.first) {
            times.first = false;
            return;
        }
        times.frames.push_back(std::chrono::duration<double, std::micro>(drawn - times.start).count());
        times.copies.push_back(std::chrono::duration<double, std::micro>(copied - drawn).count());
    }
};

}  // namespace

int main()
{
    MapEditor* editor = startEditor();
    if (!editor)
        return 1;
    FrameTimes times;
    times.editor = editor;
    times.back = gWindow->getBackBuffer();
    times.copy.assign(size_t(times.back->getPitch()) * size_t(times.back->getHeight()), 1);
    LoopObserver observer;
    observer.beforeDraw = FrameTimes::beforeDraw;
    observer.afterDraw = FrameTimes::afterDraw;
    // The loop never rests between frames: each is drawn the moment it is due.
    observer.mayRest = false;
    observer.context = &times;
    const int code = runMainLoop(*editor, &observer);
    std::printf("frames=%zu frame_median_us=%.1f memcpy_median_us=%.1f\n", times.frames.size(), median(times.frames),
                median(times.copies));
    return code;
}
