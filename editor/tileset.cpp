#include "tileset.h"

#include "fatalcheck.h"
#include "mapcanvas.h"

Tileset::~Tileset()
{
    for (Image* tile : mTiles)
        delete tile;
    for (Image* preview : mPreviews)
        delete preview;
}

void Tileset::init(const char* path)
{
    Image tiles;
    const bool loaded = tiles.loadPNG(path);
    FATAL_CHECK("Error loading tileset image - Tileset::init()" && loaded);
    FATAL_CHECK("Invalid tile dimensions - Tileset::init()" && tiles.getHeight() % TILEHEIGHT == 0
                && tiles.getWidth() % TILEWIDTH == 0);
    // The cuts read the picture's alpha byte.
    FATAL_CHECK("Tileset image must have 4 channels - Tileset::init()" && tiles.getChannels() == 4);

    const int32_t tilesPerRow = tiles.getWidth() / TILEWIDTH;
    const int32_t tileRows = tiles.getHeight() / TILEHEIGHT;
    mColumns = tilesPerRow;
    for (int32_t i = 0; i < tileRows; ++i) {
        for (int32_t j = 0; j < tilesPerRow; ++j) {
            Image* pImage = new Image;
            mTiles.push_back(pImage);
            mPreviews.push_back(nullptr);
            const bool created = cutTile(tiles, j, i, *pImage);
            FATAL_CHECK("Could not create a tile image - Tileset::init()" && created);
        }
    }
}

const Image* Tileset::getTile(uint32_t number, bool full) const
{
    if (number >= mTiles.size())
        return nullptr;
    if (full)
        return mTiles[number];
    if (!mPreviews[number]) {
        Image* pLImage = new Image;
        mPreviews[number] = pLImage;
        // Scaled from the tile weighted by its alpha, blended onto a zeroed
        // image: its transparent parts black whatever colour they hold.
        Image weighted;
        const bool created =
            pLImage->create(kPreviewSize, kPreviewSize, 4) && weighted.create(TILEWIDTH, TILEHEIGHT, 4);
        FATAL_CHECK("Could not create a tile preview - Tileset::getTile()" && created);
        Rect tileRect(0, 0, TILEWIDTH, TILEHEIGHT);
        weighted.blitAlpha(*mTiles[number], 0, 0, &tileRect);
        pLImage->scaleBilinear(weighted);
    }
    return mPreviews[number];
}
