// The window's record of its back buffer's last composed frame.
#include "jovwindow.h"

#include <algorithm>
#include <vector>

namespace {

bool sameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

// Stores the frame together with the buffer's first-line address and size, so that
// holdsComposedFrame can tell later whether that same buffer is still in place.
void Window::noteComposedFrame(const ComposedFrame& frame)
{
    mShownFrame = frame;
    // A count outside the array's capacity is stored clamped. Such a frame then never compares
    // equal in holdsComposedFrame, whose loop therefore stays within kMaxHoles.
    mShownFrame.holeCount = std::clamp(frame.holeCount, 0, ComposedFrame::kMaxHoles);
    mShownPixels = mBackBuff ? mBackBuff->getLinePtr(0) : nullptr;
    mShownWidth = mBackBuff ? mBackBuff->getWidth() : 0;
    mShownHeight = mBackBuff ? mBackBuff->getHeight() : 0;
}

bool Window::holdsComposedFrame(const ComposedFrame& frame) const
{
    if (!mBackBuff || mShownFrame.composer != frame.composer || mShownPixels != mBackBuff->getLinePtr(0)
        || mShownWidth != mBackBuff->getWidth() || mShownHeight != mBackBuff->getHeight()
        || mShownFrame.holeCount != frame.holeCount)
        return false;
    // Holes are compared by position: the same holes in another order count as a different frame.
    for (int32_t i = 0; i < frame.holeCount; ++i)
        if (!sameRect(mShownFrame.holes[i], frame.holes[i]))
            return false;
    return true;
}

// Band by band between the holes' top and bottom edges and, in each band,
// span by span between the holes that cross it, left to right.
void Window::copyAround(const Image& src, const Rect& area, const Rect* holes, int32_t holeCount)
{
    Image& dst = *mBackBuff;
    const int32_t areaTop = std::clamp(area.top, 0, src.getHeight());
    // Clamped from areaTop upwards, so an inverted area becomes an empty one.
    const int32_t areaBottom = std::clamp(area.bottom, areaTop, src.getHeight());
    const int32_t areaLeft = std::clamp(area.left, 0, src.getWidth());
    const int32_t areaRight = std::clamp(area.right, areaLeft, src.getWidth());
    std::vector<int32_t> edges = {areaTop, areaBottom};
    for (int32_t i = 0; i < holeCount; ++i) {
        edges.push_back(std::clamp(holes[i].top, areaTop, areaBottom));
        edges.push_back(std::clamp(holes[i].bottom, areaTop, areaBottom));
    }
    std::sort(edges.begin(), edges.end());
    // Without duplicates no band has zero height. An area of rows 0 to 100 with a hole from 20 to
    // 50 gives the edges 0, 20, 50, 100: three bands.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    for (size_t band = 0; band + 1 < edges.size(); ++band) {
        const int32_t top = edges[band];
        const int32_t bottom = edges[band + 1];
        std::vector<Rect> crossing;
        // Hole edges are band edges, so a hole spans a band entirely or not at all.
        for (int32_t i = 0; i < holeCount; ++i)
            if (holes[i].top <= top && holes[i].bottom >= bottom && holes[i].left < holes[i].right)
                crossing.push_back(holes[i]);
        std::sort(crossing.begin(), crossing.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
        int32_t x = areaLeft;
        for (const Rect& hole : crossing) {
            if (hole.left > x) {
                Rect span(x, top, std::min(hole.left, areaRight), bottom);
                if (span.left < span.right)
                    dst.blit(src, x, top, &span);
            }
            // max keeps x from moving back when holes overlap: after 10..50, a hole 20..30 leaves
            // x at 50.
            x = std::max(x, hole.right);
        }
        if (x < areaRight) {
            Rect span(x, top, areaRight, bottom);
            dst.blit(src, x, top, &span);
        }
    }
}
