// jovbench: the library's hot paths beside memcpy of the same bytes (the
// limit) and, in their own files, pixman and SDL2 on the same pixels.
#include "benchdata.h"
#include "jovimage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

void registerEditorBenchmarks();  // bench_editor.cpp

namespace {

// A 4-channel image full of the seed's bytes. Its lines are contiguous (the
// pitch of 4 bytes per pixel needs no padding), so this is one block.
void makeRandomImage(Image& image, int32_t width, int32_t height, uint32_t seed)
{
    image.create(width, height, 4);
    fillRandom(image.getLinePtr(0), size_t(image.getPitch()) * size_t(height), seed);
}

void setPixelBytes(benchmark::State& state, const BenchSize& size)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * size.width * size.height * 4);
}

using BlitMember = void (Image::*)(const Image&, int32_t, int32_t, Rect*);

// One whole-image blit of random pixels onto random pixels per iteration.
void benchBlitOf(benchmark::State& state, BenchSize size, BlitMember blitMember)
{
    Image src;
    Image dst;
    makeRandomImage(src, size.width, size.height, kSeedSource);
    makeRandomImage(dst, size.width, size.height, kSeedDest);
    for (auto _ : state) {
        Rect rect(0, 0, size.width, size.height);
        (dst.*blitMember)(src, 0, 0, &rect);
        benchmark::ClobberMemory();
    }
    setPixelBytes(state, size);
}

void benchBlitAlpha(benchmark::State& state, BenchSize size)
{
    benchBlitOf(state, size, &Image::blitAlpha);
}

void benchBlit(benchmark::State& state, BenchSize size)
{
    benchBlitOf(state, size, &Image::blit);
}

struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
};
using AlignedBytes = std::unique_ptr<uint8_t[], FreeBytes>;

// Page-aligned, so the limit never meets glibc's slow case: its rep movsb
// runs several times slower when the destination lies a few bytes above
// the source modulo 4 KiB.
AlignedBytes makeAlignedBytes(size_t count, uint32_t seed)
{
    const size_t kPage = 4096;
    AlignedBytes bytes(static_cast<uint8_t*>(std::aligned_alloc(kPage, (count + kPage - 1) / kPage * kPage)));
    if (bytes)
        fillRandom(bytes.get(), count, seed);
    return bytes;
}

void benchMemcpy(benchmark::State& state, BenchSize size)
{
    const size_t count = size_t(size.width) * size_t(size.height) * 4;
    AlignedBytes src = makeAlignedBytes(count, kSeedSource);
    AlignedBytes dst = makeAlignedBytes(count, kSeedDest);
    if (!src || !dst) {
        state.SkipWithError("out of memory");
        return;
    }
    for (auto _ : state) {
        std::memcpy(dst.get(), src.get(), count);
        benchmark::ClobberMemory();
    }
    setPixelBytes(state, size);
}

void benchScaleBilinear(benchmark::State& state)
{
    Image src;
    Image dst;
    makeRandomImage(src, 32, 32, kSeedSource);
    dst.create(kPreviewSide, kPreviewSide, 4);
    for (auto _ : state) {
        dst.scaleBilinear(src);
        benchmark::ClobberMemory();
    }
}

// One tile of Tileset::init without its two allocations: blend the square
// onto a zeroed tile, enlarge the tile to the preview.
void benchTileCut(benchmark::State& state)
{
    Image picture;
    Image tile;
    Image preview;
    makeRandomImage(picture, kCutPictureSide, kCutPictureSide, kSeedSource);
    tile.create(32, 32, 4);
    preview.create(kPreviewSide, kPreviewSide, 4);
    for (auto _ : state) {
        std::memset(tile.getLinePtr(0), 0, size_t(tile.getPitch()) * 32);
        Rect square(kCutX, kCutY, kCutX + 32, kCutY + 32);
        tile.blitAlpha(picture, 0, 0, &square);
        preview.scaleBilinear(tile);
        benchmark::ClobberMemory();
    }
}

void registerKernelBenchmarks()
{
    for (const BenchSize& size : kBenchSizes) {
        const std::string name = size.name;
        benchmark::RegisterBenchmark(("blitAlpha/" + name).c_str(), benchBlitAlpha, size)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("blit/" + name).c_str(), benchBlit, size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("memcpy/" + name).c_str(), benchMemcpy, size)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("scaleBilinear/32to100", benchScaleBilinear)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tileCut/tile", benchTileCut)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerKernelBenchmarks();
    registerEditorBenchmarks();
#ifdef JOV_BENCH_PIXMAN
    registerPixmanAnchors();
#endif
#ifdef JOV_BENCH_SDL
    registerSdlAnchors();
#endif
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
