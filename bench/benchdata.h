// What the benchmark files share: the picture sizes, the pseudo-random bytes
// every contender works on, and the anchors' registration.
//
// Names are "<operation>/<case>"; bench/ratios.py pairs our operation with
// an anchor of the same case, so keep the case names identical everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

struct BenchSize {
    int32_t width;
    int32_t height;
    const char* name;
};

// A tile, the client area, the map view and the whole map canvas.
constexpr BenchSize kBenchSizes[] = {
    {32, 32, "32x32"},
    {1024, 768, "1024x768"},
    {594, 668, "594x668"},
    {2048, 2592, "2048x2592"},
};

constexpr uint32_t kSeedSource = 1;
constexpr uint32_t kSeedDest = 2;

// The tile cut reads one square out of a picture this big, at this place.
constexpr int32_t kCutPictureSide = 256;
constexpr int32_t kCutX = 96;
constexpr int32_t kCutY = 64;
constexpr int32_t kPreviewSide = 100;

// splitmix64: the same seed gives the same bytes in every file, so pixman
// and SDL blend exactly the pixels we blend.
inline void fillRandom(uint8_t* bytes, size_t count, uint32_t seed)
{
    uint64_t state = seed;
    for (size_t i = 0; i < count; ++i) {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        bytes[i] = uint8_t(z >> 56);
    }
}

#ifdef JOV_BENCH_PIXMAN
void registerPixmanAnchors();
#endif
#ifdef JOV_BENCH_SDL
void registerSdlAnchors();
#endif
