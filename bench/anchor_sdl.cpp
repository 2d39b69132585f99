// SDL2's software blitter on the same bytes: SDL_BlitSurface with per-pixel
// alpha (SDL_BLENDMODE_BLEND). Surfaces need no video subsystem. The only
// file of the benchmark that includes SDL.
#include "benchdata.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

SDL_Surface* makeSurface(const BenchSize& size, uint32_t seed)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return nullptr;
    const size_t lineBytes = size_t(size.width) * 4;
    std::vector<uint8_t> bytes(lineBytes * size_t(size.height));
    fillRandom(bytes.data(), bytes.size(), seed);
    // Line by line, so the bytes match ours even if SDL pads its lines.
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int32_t row = 0; row < size.height; ++row)
        std::memcpy(pixels + size_t(row) * size_t(surface->pitch), bytes.data() + size_t(row) * lineBytes, lineBytes);
    return surface;
}

void benchBlend(benchmark::State& state, BenchSize size)
{
    SDL_Surface* src = makeSurface(size, kSeedSource);
    SDL_Surface* dst = makeSurface(size, kSeedDest);
    if (!src || !dst || SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND) != 0) {
        state.SkipWithError(SDL_GetError());
    } else {
        for (auto _ : state) {
            SDL_Rect from{0, 0, size.width, size.height};
            SDL_Rect to{0, 0, size.width, size.height};
            SDL_BlitSurface(src, &from, dst, &to);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * size.width * size.height * 4);
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
}

}  // namespace

void registerSdlAnchors()
{
    for (const BenchSize& size : kBenchSizes)
        benchmark::RegisterBenchmark((std::string("sdl_blend/") + size.name).c_str(), benchBlend, size)
            ->Unit(benchmark::kMicrosecond);
}
