// The present at scale 2 against scale 1 on the real backend: one window,
// a 1024 x 768 32-bit back buffer blitted whole into it, in rounds that
// switch the scale each time so that both see the same X server state.
//
//   presentscale [ROUNDS]   prints
//   RATIO present scale-2/scale-1 = R (medians A us / B us)
#include "platform/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr int kPresentsPerRound = 20;

void pump()
{
    plat::Message msg;
    while (plat::peekMessage(msg))
        plat::dispatchMessage(msg);
}

// Microseconds per present over one round.
double timeRound(plat::DeviceContext* window, plat::DeviceContext* back)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPresentsPerRound; ++i)
        plat::blitDC(window, 0, 0, kWidth, kHeight, back, 0, 0);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kPresentsPerRound;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const plat::WindowClass cls{0, plat::defWindowProc, plat::getModuleInstance(), plat::loadArrowCursor(), "Bench"};
    plat::NativeWindow* window = nullptr;
    if (plat::registerClass(cls))
        window = plat::createWindow(0, "Bench", "Present scale", plat::kStylePopup, 0, 0, kWidth, kHeight,
                                    plat::getModuleInstance(), nullptr);
    if (!window) {
        std::fputs("presentscale: no window\n", stderr);
        return 1;
    }
    plat::showWindow(window, plat::kShowNormal);
    plat::DeviceContext* back = plat::createMemoryDC();
    plat::BitmapHeader header;
    header.width = kWidth;
    header.height = kHeight;
    header.bitCount = 32;
    uint8_t* bits = nullptr;
    plat::Bitmap* bitmap = plat::createDibSection(back, header, &bits);
    if (!bitmap) {
        std::fputs("presentscale: no back buffer\n", stderr);
        return 1;
    }
    plat::selectBitmap(back, bitmap);
    for (size_t i = 0; i < size_t(kWidth) * kHeight * 4; ++i)
        bits[i] = uint8_t(i * 7 + i / 4096);

    std::vector<double> times[2];
    for (int round = 0; round < rounds; ++round) {
        for (int32_t scale = 1; scale <= 2; ++scale) {
            if (!plat::setPresentScale(window, scale)) {
                std::fprintf(stderr, "presentscale: scale %d refused\n", scale);
                return 1;
            }
            pump();
            plat::DeviceContext* dc = plat::getWindowDC(window);
            timeRound(dc, back);  // the resized surface made once, not timed
            times[scale - 1].push_back(timeRound(dc, back));
        }
    }
    const double one = median(times[0]);
    const double two = median(times[1]);
    std::printf("RATIO present scale-2/scale-1 = %.2f (medians %.0f us / %.0f us)\n", two / one, two, one);
    return 0;
}
