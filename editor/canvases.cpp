#include "canvases.h"

#include <algorithm>
#include <cstring>

namespace {

// Each factor x factor block of src's pixels inside area (a multiple of the
// factor) becomes one pixel of dst, at the area's place divided by the
// factor: every channel the rounded mean. 4-channel images.
void shrinkArea(const Image& src, const Rect& area, Image& dst, int32_t factor)
{
    const uint32_t count = uint32_t(factor * factor);
    for (int32_t y = area.top; y < area.bottom; y += factor) {
        uint8_t* out = dst.getLinePtr(dst.getHeight() - 1 - y / factor) + size_t(area.left / factor) * 4;
        for (int32_t x = area.left; x < area.right; x += factor, out += 4) {
            uint32_t sum[4] = {0, 0, 0, 0};
            for (int32_t v = 0; v < factor; ++v) {
                const uint8_t* in = src.getLinePtr(src.getHeight() - 1 - (y + v)) + size_t(x) * 4;
                for (int32_t u = 0; u < factor; ++u, in += 4)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += in[c];
            }
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((sum[c] + count / 2) / count);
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
    shrinkArea(mFull, all, mHalf, 2);
    shrinkArea(mFull, all, mQuarter, 4);
}

void MapCanvases::drawCell(const MapCells& cells, const TileImages& tiles, Cell cell)
{
    ::drawCell(mFull, cells, tiles, cell.column, cell.row);
    const Rect square(cell.column * TILEWIDTH, cell.row * TILEHEIGHT, (cell.column + 1) * TILEWIDTH,
                      (cell.row + 1) * TILEHEIGHT);
    shrinkArea(mFull, square, mHalf, 2);
    shrinkArea(mFull, square, mQuarter, 4);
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
    for (int32_t y = dest.top; y < dest.bottom; ++y) {
        const int32_t sourceY = (source.top + y - at.y) >> shift;
        const uint8_t* in = mFull.getLinePtr(mFull.getHeight() - 1 - sourceY);
        uint8_t* out = back.getLinePtr(back.getHeight() - 1 - y);
        for (int32_t x = dest.left; x < dest.right; ++x)
            std::memcpy(out + size_t(x) * 4, in + size_t((source.left + x - at.x) >> shift) * 4, 4);
    }
}
