// pixman on the same bytes: OVER for blitAlpha, bilinear SRC for
// scaleBilinear. a8r8g8b8 in memory is B, G, R, A, our own pixel layout.
#include "benchdata.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns the pixels and the pixman image laid over them. pixman works in the vector's own storage,
// so bits must keep its size while image lives; the destructor drops the image before the vector
// is freed. Copying is deleted because two objects would release the same image.
struct PixmanPicture {
    std::vector<uint32_t> bits;
    pixman_image_t* image = nullptr;

    // Seed 0 leaves the vector's zeros, which is transparent black.
    PixmanPicture(int32_t width, int32_t height, uint32_t seed) : bits(size_t(width) * size_t(height))
    {
        if (seed != 0)
            fillRandom(reinterpret_cast<uint8_t*>(bits.data()), bits.size() * 4, seed);
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, bits.data(), width * 4);
    }
    ~PixmanPicture() { pixman_image_unref(image); }
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
};

void setScaling(pixman_image_t* image, double ratio)
{
    pixman_transform_t transform;
    // pixman maps destination coordinates back to the source, so the ratio is source over
    // destination: 32 to 100 gives 0.32, which in 16.16 fixed point is 20971, and a ratio below 1
    // enlarges.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(ratio), pixman_double_to_fixed(ratio));
    pixman_image_set_transform(image, &transform);
    pixman_image_set_filter(image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Our scaler clamps at the edges; pad is pixman's name for that.
    pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);
}

void benchOver(benchmark::State& state, BenchSize size)
{
    PixmanPicture src(size.width, size.height, kSeedSource);
    PixmanPicture dst(size.width, size.height, kSeedDest);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, size.width,
                                 size.height);
        benchmark::ClobberMemory();
    }
    // The count is widened first: at 2048x2592 one iteration is 21,233,664 bytes, so 102 of them
    // already overflow a signed 32-bit integer.
    state.SetBytesProcessed(int64_t(state.iterations()) * size.width * size.height * 4);
}

void benchBilinear(benchmark::State& state)
{
    PixmanPicture src(32, 32, kSeedSource);
    PixmanPicture dst(kPreviewSide, kPreviewSide, 0);
    setScaling(src.image, 32.0 / kPreviewSide);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, dst.image, 0, 0, 0, 0, 0, 0, kPreviewSide,
                                 kPreviewSide);
        benchmark::ClobberMemory();
    }
}

// The tileset's per-tile work done with pixman: clear a tile, blend the
// square onto it, enlarge the tile to the preview.
void benchTileCut(benchmark::State& state)
{
    PixmanPicture picture(kCutPictureSide, kCutPictureSide, kSeedSource);
    PixmanPicture tile(32, 32, 0);
    PixmanPicture preview(kPreviewSide, kPreviewSide, 0);
    // The transform takes effect where the tile is the source, in the second composite; as a
    // destination it is written pixel for pixel.
    setScaling(tile.image, 32.0 / kPreviewSide);
    for (auto _ : state) {
        // Without this, OVER would blend onto the previous iteration's square. pixman sees the
        // zeros because it reads these same bytes.
        std::memset(tile.bits.data(), 0, tile.bits.size() * 4);
        // Reads columns 96 to 127 and rows 64 to 95 of the picture.
        pixman_image_composite32(PIXMAN_OP_OVER, picture.image, nullptr, tile.image, kCutX, kCutY, 0, 0, 0, 0, 32, 32);
        pixman_image_composite32(PIXMAN_OP_SRC, tile.image, nullptr, preview.image, 0, 0, 0, 0, 0, 0, kPreviewSide,
                                 kPreviewSide);
        benchmark::ClobberMemory();
    }
}

}  // namespace

void registerPixmanAnchors()
{
    for (const BenchSize& size : kBenchSizes)
        benchmark::RegisterBenchmark((std::string("pixman_over/") + size.name).c_str(), benchOver, size)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pixman_bilinear/32to100", benchBilinear)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pixman_tileCut/tile", benchTileCut)->Unit(benchmark::kMicrosecond);
}
