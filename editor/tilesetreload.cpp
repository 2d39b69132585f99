/*
 * Turns raw change reports on a watched picture into single reload signals, and paints the reason
 * for a refused one. After start, due is polled with a running clock and keeps the times of a
 * burst's first and last change. A change that comes too soon stays pending, so it is delayed, not
 * lost.
 */
#include "tilesetreload.h"

#include "overlay.h"

namespace {

constexpr OverlayColor kStripBackdrop = {70, 24, 20};
constexpr uint32_t kStripText = 0x0060D8FFu;  // 0x00BBGGRR: a warm yellow
constexpr int32_t kStripPadding = 4;

}  // namespace

bool TilesetWatch::start(const char* path)
{
    plat::unwatchFile(mWatch);
    mWatch = plat::watchFile(path);
    mPending = false;
    return mWatch != nullptr;
}

bool TilesetWatch::due(double now)
{
    if (plat::fileChanged(mWatch)) {
        if (!mPending)
            mFirstChange = now;
        mPending = true;
        mLastChange = now;
    }
    if (!mPending || now - mLastReload < kInterval)
        return false;
    // With changes every 0.1 s from 10.0 on, the quiet test never passes; at 11.0 the burst is 1.0
    // s old and is taken anyway.
    if (now - mLastChange < kQuiet && now - mFirstChange < kInterval)
        return false;
    mPending = false;
    mLastReload = now;
    return true;
}

void drawReloadProblem(Image& back, plat::DeviceContext* dc, const Rect& view, const std::string& text)
{
    if (text.empty())
        return;
    plat::Box measured{0, 0, 0, 0};
    const int32_t line = plat::drawText(dc, text.c_str(), int(text.size()), &measured, plat::kDrawTextCalcRect);
    // A measured line height of 16 gives a strip of 16 + 2 * 4 = 24 pixels.
    const Rect strip(view.left, view.bottom - line - 2 * kStripPadding, view.right, view.bottom);
    fillClipped(back, strip, view, kStripBackdrop);
    frameClipped(back, strip, 1, view, kHighlight);

    const int oldMode = plat::setBkMode(dc, plat::kBkTransparent);
    const uint32_t oldColor = plat::setTextColor(dc, kStripText);
    plat::Box box{strip.left + 2 * kStripPadding, strip.top + kStripPadding, strip.right - 2 * kStripPadding,
                  strip.bottom};
    plat::drawText(dc, text.c_str(), int(text.size()), &box, plat::kDrawTextLeft);
    plat::setTextColor(dc, oldColor);
    plat::setBkMode(dc, oldMode);
}
