#include "canvases.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// Four pixels' 16 channels as 16-bit lanes: pixels 0 and 1 in lo, 2 and 3
// in hi.
inline void loadFour(const uint8_t* p, __m128i& lo, __m128i& hi)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    lo = _mm_unpacklo_epi8(bytes, zero);
    hi = _mm_unpackhi_epi8(bytes, zero);
}

inline void loadFour(const uint16_t* p, __m128i& lo, __m128i& hi)
{
    lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
}
#endif

// The 2 x 2 sums of lines a and b, count pixels (even) of 4 channels wide:
// count / 2 pixels of 4 channel sums. The lines hold bytes, or sums of this
// kind (then the result sums 4 x 4 pixels).
template <typename T>
void sumSquares(const T* a, const T* b, int32_t count, uint16_t* sums)
{
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        __m128i aLo, aHi, bLo, bHi;
        loadFour(a + 4 * i, aLo, aHi);
        loadFour(b + 4 * i, bLo, bHi);
        const __m128i lo = _mm_add_epi16(aLo, bLo);
        const __m128i hi = _mm_add_epi16(aHi, bHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 2 * i),
                         _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi)));
    }
#endif
    for (; i < count; i += 2)
        for (int32_t c = 0; c < 4; ++c)
            sums[2 * i + c] = uint16_t(a[4 * i + c] + a[4 * i + 4 + c] + b[4 * i + c] + b[4 * i + 4 + c]);
}

// Each of count sums of 2^shift values rounded to their mean, as bytes.
void storeMeans(const uint16_t* sums, int32_t count, int32_t shift, uint8_t* out)
{
    const uint16_t half = uint16_t(1 << (shift - 1));
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i round = _mm_set1_epi16(int16_t(half));
    const __m128i by = _mm_cvtsi32_si128(shift);
    for (; i + 16 <= count; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + i + 8));
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out + i),
            _mm_packus_epi16(_mm_srl_epi16(_mm_add_epi16(lo, round), by), _mm_srl_epi16(_mm_add_epi16(hi, round), by)));
    }
#endif
    for (; i < count; ++i)
        out[i] = uint8_t((sums[i] + half) >> shift);
}

// Source columns shrunk at a time.
constexpr int32_t kChunk = 64;

// Each 2 x 2 and 4 x 4 block of src's pixels inside area (a multiple of 4)
// becomes one pixel of half and of quarter, at the area's place divided by
// 2 and 4: every channel the mean of its block, rounded once. The 4 x 4
// sums are taken from the 2 x 2 ones. 4-channel images.
void shrinkArea(const Image& src, const Rect& area, Image& half, Image& quarter)
{
    uint16_t upper[kChunk * 2];
    uint16_t lower[kChunk * 2];
    uint16_t quarterSums[kChunk];
    auto line = [](auto& image, int32_t y, int32_t x) {
        return image.getLinePtr(image.getHeight() - 1 - y) + size_t(x) * 4;
    };
    for (int32_t y = area.top; y < area.bottom; y += 4) {
        for (int32_t x = area.left; x < area.right; x += kChunk) {
            const int32_t count = std::min(kChunk, area.right - x);
            sumSquares(line(src, y, x), line(src, y + 1, x), count, upper);
            sumSquares(line(src, y + 2, x), line(src, y + 3, x), count, lower);
            sumSquares(upper, lower, count / 2, quarterSums);
            storeMeans(upper, count * 2, 2, line(half, y / 2, x / 2));
            storeMeans(lower, count * 2, 2, line(half, y / 2 + 1, x / 2));
            storeMeans(quarterSums, count, 4, line(quarter, y / 4, x / 4));
        }
    }
}

}  // namespace

bool MapCanvases::create()
{
    constexpr int32_t kWidth = MAPCOLUMNS * TILEWIDTH;
    constexpr int32_t kHeight = MAPROWS * TILEHEIGHT;
    return mFull.create(kWidth, kHeight, 4) && mHalf.create(kWidth / 2, kHeight / 2, 4)
           && mQuarter.create(kWidth / 4, kHeight / 4, 4);
}

void MapCanvases::release()
{
    mFull.release();
    mHalf.release();
    mQuarter.release();
}

const Image& MapCanvases::shrunk(int32_t shift) const
{
    return shift <= -2 ? mQuarter : shift == -1 ? mHalf : mFull;
}

void MapCanvases::rebuild(const MapCells& cells, const TileImages& tiles)
{
    drawMapCanvas(mFull, cells, tiles);
    const Rect all(0, 0, mFull.getWidth(), mFull.getHeight());
    shrinkArea(mFull, all, mHalf, mQuarter);
}

void MapCanvases::drawCell(const MapCells& cells, const TileImages& tiles, Cell cell)
{
    // The shrunk cell's lines are fetched while the cell is drawn.
    for (int32_t y = 0; y < TILEHEIGHT / 2; ++y)
        __builtin_prefetch(mHalf.getLinePtr(mHalf.getHeight() - 1 - (cell.row * TILEHEIGHT / 2 + y))
                               + size_t(cell.column) * TILEWIDTH * 2,
                           1);
    for (int32_t y = 0; y < TILEHEIGHT / 4; ++y)
        __builtin_prefetch(mQuarter.getLinePtr(mQuarter.getHeight() - 1 - (cell.row * TILEHEIGHT / 4 + y))
                               + size_t(cell.column) * TILEWIDTH,
                           1);
    ::drawCell(mFull, cells, tiles, cell.column, cell.row);
    const Rect square(cell.column * TILEWIDTH, cell.row * TILEHEIGHT, (cell.column + 1) * TILEWIDTH,
                      (cell.row + 1) * TILEHEIGHT);
    shrinkArea(mFull, square, mHalf, mQuarter);
}

void MapCanvases::drawZoomed(Image& back, int32_t shift, const Rect& source, plat::Point at) const
{
    if (shift <= 0) {
        Rect part = source;
        back.blit(shrunk(shift), at.x, at.y, &part);
        return;
    }
    // Zoomed in: each canvas pixel becomes a 2^shift square.
    Rect dest(at.x, at.y, at.x + source.right - source.left, at.y + source.bottom - source.top);
    dest.left = std::max(dest.left, 0);
    dest.top = std::max(dest.top, 0);
    dest.right = std::min(dest.right, back.getWidth());
    dest.bottom = std::min(dest.bottom, back.getHeight());
    const int32_t step = 1 << shift;
    const size_t rowBytes = size_t(dest.right - dest.left) * 4;
    const uint8_t* previous = nullptr;
    int32_t previousY = -1;
    for (int32_t y = dest.top; y < dest.bottom; ++y) {
        const int32_t sourceY = (source.top + y - at.y) >> shift;
        uint8_t* out = back.getLinePtr(back.getHeight() - 1 - y) + size_t(dest.left) * 4;
        // The lines of one canvas line are alike: the first one is copied.
        if (sourceY == previousY) {
            std::memcpy(out, previous, rowBytes);
            continue;
        }
        const uint8_t* in = mFull.getLinePtr(mFull.getHeight() - 1 - sourceY);
        // The next canvas line is fetched while this one is doubled.
        const size_t firstByte = size_t((source.left + dest.left - at.x) >> shift) * 4;
        if (sourceY + 1 < mFull.getHeight())
            for (size_t b = firstByte; b < firstByte + rowBytes / size_t(step) + 64; b += 64)
                __builtin_prefetch(in - mFull.getPitch() + b);
        int32_t zoomedX = source.left + dest.left - at.x;
        const int32_t zoomedEnd = zoomedX + (dest.right - dest.left);
        uint8_t* o = out;
        // Pixel by pixel up to the first whole square and after the last.
        auto single = [&](int32_t until) {
            for (; zoomedX < until; ++zoomedX, o += 4)
                std::memcpy(o, in + size_t(zoomedX >> shift) * 4, 4);
        };
        single(std::min(zoomedEnd, (zoomedX + step - 1) & ~(step - 1)));
        for (; zoomedX + step <= zoomedEnd; zoomedX += step) {
            uint32_t pixel;
            std::memcpy(&pixel, in + size_t(zoomedX >> shift) * 4, 4);
            const uint64_t pair = pixel * 0x100000001ull;
            for (int32_t k = 0; k < step; k += 2, o += 8)
                std::memcpy(o, &pair, 8);
        }
        single(zoomedEnd);
        previous = out;
        previousY = sourceY;
    }
}
