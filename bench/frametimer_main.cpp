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
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main()
{
    MapEditor* editor = startEditor();
    if (!editor)
        return 1;
    using Clock = std::chrono::steady_clock;
    const Image& back = *gWindow->getBackBuffer();
    const size_t bytes = size_t(back.getPitch()) * size_t(back.getHeight());
    std::vector<uint8_t> copy(bytes, 1);
    std::vector<double> frames;
    std::vector<double> copies;
    bool first = true;
    for (;;) {
        plat::Message msg;
        if (plat::peekMessage(msg)) {
            if (msg.msg == plat::kMsgQuit)
                break;
            plat::translateMessage(msg);
            plat::dispatchMessage(msg);
            continue;
        }
        if (!gWindow->tick() || !gWindow->isActive())
            continue;
        editor->update();
        if (!editor->isDirty())
            continue;
        const Clock::time_point start = Clock::now();
        editor->draw();
        const Clock::time_point drawn = Clock::now();
        std::memcpy(copy.data(), back.getLinePtr(0), bytes);
        const Clock::time_point copied = Clock::now();
        if (first) {
            first = false;
            continue;
        }
        frames.push_back(std::chrono::duration<double, std::micro>(drawn - start).count());
        copies.push_back(std::chrono::duration<double, std::micro>(copied - drawn).count());
    }
    std::printf("frames=%zu frame_median_us=%.1f memcpy_median_us=%.1f\n", frames.size(), median(frames),
                median(copies));
    return 0;
}
