// The tileset: one picture cut into numbered 32 x 32 tiles, each with a
// 100 x 100 preview. Tile n is the n-th square, row by row from the top-left.
#pragma once

#include "jovimage.h"
#include "mapfile.h"

#include <cstdint>
#include <string>
#include <vector>

class Tileset {
public:
    static constexpr int32_t kPreviewSize = 100;

    Tileset() = default;
    ~Tileset();
    Tileset(const Tileset&) = delete;
    Tileset& operator=(const Tileset&) = delete;

    // Loads the picture and appends its tiles. A picture that cannot be
    // loaded or whose sides are not multiples of the tile size stops the
    // program, with a box naming the file, its folder and the reason
    // (searched: where else it was looked for, and what was missing there).
    void init(const char* path, const std::string& searched = std::string());
    // The same from a picture that may have changed: its tiles replace the
    // ones held, tile n the picture's n-th square. A picture that cannot be
    // used (not loaded, a size other than whole tiles) leaves every tile as
    // it was: false, and reason says why.
    bool reload(const char* path, std::string& reason);

    // The tile count: one more than the largest tile number.
    uint32_t getMaxTileIndex() const { return uint32_t(mTiles.size()); }
    // Tiles across the picture: tile n sits in column n % getColumns().
    int32_t getColumns() const { return mColumns; }

    // The tile's full-size image or its preview; null for a number that
    // names no tile. A preview is made when it is first asked for: the
    // first frame shows one of them. Images live until the next reload.
    const Image* getTile(uint32_t number, bool full) const;
    // The full-size images, element n tile n.
    const std::vector<Image*>& getTiles() const { return mTiles; }

private:
    void clear();
    // Takes the tiles (leaving tiles empty) in place of the ones held.
    void adopt(std::vector<Image*>& tiles, int32_t columns);

    std::vector<Image*> mTiles;             // owned
    mutable std::vector<Image*> mPreviews;  // owned, same length as mTiles; null until asked for
    int32_t mColumns = 0;
};
