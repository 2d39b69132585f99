// Live reload of the tileset: the picture watched on disk, loaded again once
// a save has gone quiet, and the strip over the view that says why a new
// picture was refused.
#pragma once

#include "jovimage.h"
#include "platform/platform.h"

#include <limits>
#include <string>

class TilesetWatch {
public:
    // A change is taken once no other has come for kQuiet seconds, or
    // kInterval after the first of a burst that goes on; and never sooner
    // than kInterval after the last reload. A save therefore shows within
    // a second of its last write.
    static constexpr double kQuiet = 0.25;
    static constexpr double kInterval = 1.0;

    TilesetWatch() = default;
    ~TilesetWatch() { plat::unwatchFile(mWatch); }
    TilesetWatch(const TilesetWatch&) = delete;
    TilesetWatch& operator=(const TilesetWatch&) = delete;

    // Watches the picture at path (in place of any earlier one); false when
    // the system cannot watch it: there are then no reloads.
    bool start(const char* path);
    // Polled once a frame with the clock's seconds: true when the picture
    // is to be loaded again now. Never waits.
    bool due(double now);

private:
    plat::FileWatch* mWatch = nullptr;
    bool mPending = false;
    double mFirstChange = 0.0;
    double mLastChange = 0.0;
    double mLastReload = -std::numeric_limits<double>::infinity();
};

// The text of a refused reload, at the bottom of the view on a dark strip
// in the warning colour; nothing for empty text.
void drawReloadProblem(Image& back, plat::DeviceContext* dc, const Rect& view, const std::string& text);
