#include "tileset.h"

#include "datafolder.h"
#include "fatalcheck.h"
#include "mapcanvas.h"

#include <string>

namespace {

// The picture's file name and the absolute folder it is in, for the user.
std::string fileAndFolder(const std::string& path)
{
    const std::string absolute = absolutePath(path);
    const size_t slash = absolute.find_last_of("/\\");
    if (slash == std::string::npos)
        return absolute;
    return absolute.substr(slash + 1) + " in " + absolute.substr(0, slash);
}

std::string loadFailure(const char* path, const std::string& reason, const std::string& searched)
{
    std::string text = "The tileset " + fileAndFolder(path) + " could not be loaded: " + reason + ".";
    if (!searched.empty())
        text += "\nIt was looked for in " + searched + ".";
    return text;
}

std::string sizeFailure(const char* path, const Image& tiles)
{
    return "The tileset " + fileAndFolder(path) + " is " + std::to_string(tiles.getWidth()) + " x "
           + std::to_string(tiles.getHeight()) + " pixels: its sides must be multiples of " + std::to_string(TILEWIDTH)
           + ".";
}

}  // namespace

Tileset::~Tileset()
{
    for (Image* tile : mTiles)
        delete tile;
    for (Image* preview : mPreviews)
        delete preview;
}

void Tileset::init(const char* path, const std::string& searched)
{
    Image tiles;
    std::string reason;
    const bool loaded = tiles.loadPNG(path, reason);
    FATAL_CHECK_WHY("Error loading tileset image - Tileset::init()" && loaded, loadFailure(path, reason, searched));
    FATAL_CHECK_WHY("Invalid tile dimensions - Tileset::init()" && tiles.getHeight() % TILEHEIGHT == 0
                        && tiles.getWidth() % TILEWIDTH == 0,
                    sizeFailure(path, tiles));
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
