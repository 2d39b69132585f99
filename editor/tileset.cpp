/*
 * Cuts a picture into tiles and hands them out with previews that are built on demand. init and
 * reload both load, check and cut into a local vector before adopt swaps the result in, so the
 * tiles held are replaced as a whole or not at all. They differ on failure: init stops the
 * program, reload returns a reason. mPreviews always matches mTiles in length, which lets getTile
 * check the number once for both. adopt frees the old images, so pointers from getTile or getTiles
 * must not be kept across a reload.
 */
#include "tileset.h"

#include "datafolder.h"
#include "fatalcheck.h"
#include "mapcanvas.h"

#include <string>

namespace {

// Every tile of the picture into fresh images, row by row; false (nothing
// kept) when one cannot be made.
bool cutTiles(const Image& picture, std::vector<Image*>& tiles)
{
    // The division drops partial tiles, so callers check the sides first. A 256 x 96 picture gives
    // 8 columns and 3 rows, 24 tiles, with tile 10 cut from column 2, row 1.
    const int32_t tilesPerRow = picture.getWidth() / TILEWIDTH;
    const int32_t tileRows = picture.getHeight() / TILEHEIGHT;
    for (int32_t i = 0; i < tileRows; ++i) {
        for (int32_t j = 0; j < tilesPerRow; ++j) {
            Image* pImage = new Image;
            // Stored before the cut is tried, so that the cleanup below frees this image too.
            tiles.push_back(pImage);
            if (!cutTile(picture, j, i, *pImage)) {
                for (Image* tile : tiles)
                    delete tile;
                tiles.clear();
                return false;
            }
        }
    }
    return true;
}

// The picture's file name and the absolute folder it is in, for the user.
std::string fileAndFolder(const std::string& path)
{
    const std::string absolute = absolutePath(path);
    // Either kind of slash separates: "/maps/art/tiles.png" becomes "tiles.png in /maps/art".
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
    clear();
}

void Tileset::clear()
{
    for (Image* tile : mTiles)
        delete tile;
    // Previews nobody asked for are still null, and deleting null does nothing.
    for (Image* preview : mPreviews)
        delete preview;
    mTiles.clear();
    mPreviews.clear();
}

void Tileset::adopt(std::vector<Image*>& tiles, int32_t columns)
{
    clear();
    // clear has emptied mTiles, so the swap takes over the images and leaves the caller an empty
    // vector with nothing to free.
    mTiles.swap(tiles);
    mPreviews.assign(mTiles.size(), nullptr);
    mColumns = columns;
}

void Tileset::init(const char* path, const std::string& searched)
{
    Image tiles;
    std::string reason;
    const bool loaded = tiles.loadPNG(path, reason);
    // A string literal counts as true, so loaded alone decides the check.
    FATAL_CHECK_WHY("Error loading tileset image - Tileset::init()" && loaded, loadFailure(path, reason, searched));
    FATAL_CHECK_WHY("Invalid tile dimensions - Tileset::init()" && tiles.getHeight() % TILEHEIGHT == 0
                        && tiles.getWidth() % TILEWIDTH == 0,
                    sizeFailure(path, tiles));
    // The cuts read the picture's alpha byte.
    FATAL_CHECK("Tileset image must have 4 channels - Tileset::init()" && tiles.getChannels() == 4);

    std::vector<Image*> cut;
    const bool created = cutTiles(tiles, cut);
    FATAL_CHECK("Could not create a tile image - Tileset::init()" && created);
    adopt(cut, tiles.getWidth() / TILEWIDTH);
}

bool Tileset::reload(const char* path, std::string& reason)
{
    Image picture;
    if (!picture.loadPNG(path, reason))
        return false;
    const int32_t width = picture.getWidth();
    const int32_t height = picture.getHeight();
    // Zero needs its own test: 0 % 32 is 0, so an empty picture would pass as whole tiles and
    // replace the set with nothing.
    if (width <= 0 || height <= 0 || width % TILEWIDTH != 0 || height % TILEHEIGHT != 0) {
        reason = std::to_string(width) + " x " + std::to_string(height) + " pixels, not whole "
                 + std::to_string(TILEWIDTH) + " x " + std::to_string(TILEHEIGHT) + " tiles";
        return false;
    }
    if (picture.getChannels() != 4) {
        reason = std::to_string(picture.getChannels()) + " channels, not 4";
        return false;
    }
    std::vector<Image*> tiles;
    // On failure cutTiles has already freed its images, and the tiles held are untouched because
    // adopt has not run.
    if (!cutTiles(picture, tiles)) {
        reason = "out of memory for the tiles";
        return false;
    }
    adopt(tiles, width / TILEWIDTH);
    return true;
}

const Image* Tileset::getTile(uint32_t number, bool full) const
{
    if (number >= mTiles.size())
        return nullptr;
    if (full)
        return mTiles[number];
    // The cache is mutable so that this const method can fill it; later calls for the same number
    // return the same image until the tiles are replaced.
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
