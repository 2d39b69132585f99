#include "mapeditor.h"

#include "atomicfile.h"
#include "benchreport.h"
#include "fatalcheck.h"
#include "jovassert.h"
#include "jovinput.h"
#include "jovwindow.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Scroll step of the arrow keys: half a tile.
constexpr int32_t kScrollStep = 16;

// The file dialogs' name buffer; a chosen path always fits, terminator included.
char gFilename[256];

const char kMapFilter[] = "BrisokaMap\0*.bkm\0";  // the literal adds the list's final NUL
const char kExportFilter[] = "Ascii File\0*.txt\0";

plat::FileDialog makeFileDialog(const char* filter, const char* title, const char* defExt)
{
    gFilename[0] = '\0';
    plat::FileDialog dialog{};
    dialog.owner = gWindow->getHwnd();
    dialog.filter = filter;
    dialog.filterIndex = 0;
    dialog.file = gFilename;
    dialog.maxFile = sizeof gFilename;
    dialog.initialDir = "maps";
    dialog.title = title;
    dialog.flags = plat::kDlgPathMustExist | plat::kDlgFileMustExist;
    dialog.defExt = defExt;
    return dialog;
}

// Writes a whole file or says why not in an error box, leaving any old file
// as it was. Text files get the system's line ends.
void writeOrReport(const char* path, const void* data, size_t size, const char* what, const char* caption,
                   bool textMode = false)
{
    std::string reason;
    if (writeFileAtomically(path, data, size, reason, textMode))
        return;
    const std::string text = std::string("Could not ") + what + " to " + path + ": " + reason;
    plat::messageBox(nullptr, text.c_str(), caption, plat::kMbIconError);
}

// Copies src onto dst at (0, 0) except inside the holes (dst coordinates),
// band by band between the holes' top and bottom edges and, in each band,
// span by span between the holes that cross it, left to right.
void blitAround(Image& dst, const Image& src, const Rect* holes, int32_t holeCount)
{
    std::vector<int32_t> edges = {0, src.getHeight()};
    for (int32_t i = 0; i < holeCount; ++i) {
        edges.push_back(std::clamp(holes[i].top, 0, src.getHeight()));
        edges.push_back(std::clamp(holes[i].bottom, 0, src.getHeight()));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    for (size_t band = 0; band + 1 < edges.size(); ++band) {
        const int32_t top = edges[band];
        const int32_t bottom = edges[band + 1];
        std::vector<Rect> crossing;
        for (int32_t i = 0; i < holeCount; ++i)
            if (holes[i].top <= top && holes[i].bottom >= bottom && holes[i].left < holes[i].right)
                crossing.push_back(holes[i]);
        std::sort(crossing.begin(), crossing.end(), [](const Rect& a, const Rect& b) { return a.left < b.left; });
        int32_t x = 0;
        for (const Rect& hole : crossing) {
            if (hole.left > x) {
                Rect span(x, top, std::min(hole.left, src.getWidth()), bottom);
                dst.blit(src, x, top, &span);
            }
            x = std::max(x, hole.right);
        }
        if (x < src.getWidth()) {
            Rect span(x, top, src.getWidth(), bottom);
            dst.blit(src, x, top, &span);
        }
    }
}

}  // namespace

MapEditor* MapEditor::getInstance()
{
    static MapEditor editor;
    return &editor;
}

MapEditor::MapEditor()
    : mCurrentTile(4),
      mPanelX(700),
      mPanelY(50),
      mScrollX(0),
      mScrollY(0),
      mViewX(50),
      mViewY(50),
      mCanvasWidth(MAPCOLUMNS * TILEWIDTH),
      mCanvasHeight(MAPROWS * TILEHEIGHT),
      mDirty(true)
{
    const bool created = mCanvas.create(mCanvasWidth, mCanvasHeight, 4);
    FATAL_CHECK("Could not create the map canvas - MapEditor::MapEditor()" && created);
    mCells.fill(0);

    setKeyDelay(plat::kVkSpace, 0.3f);
    setKeyDelay(plat::kVkUp, 0.05f);
    setKeyDelay(plat::kVkDown, 0.05f);
    setKeyDelay(plat::kVkRight, 0.05f);
    setKeyDelay(plat::kVkLeft, 0.05f);
    setKeyDelay('o', 0.5f);
    setKeyDelay('s', 0.5f);

    // The caption is drawn over the background, not in a box of its own.
    plat::setBkMode(gWindow->getBackBufferDC(), plat::kBkTransparent);
}

MapEditor::~MapEditor()
{
    // Canvas, then background, then (as a member) the tileset.
    mCanvas.release();
    mBackground.release();
}

bool MapEditor::namesTile(int32_t number) const
{
    return number >= 0 && uint32_t(number) < mTileset.getMaxTileIndex();
}

void MapEditor::placeTile(uint32_t newTileNumber)
{
    JOV_ASSERT(newTileNumber < mTileset.getMaxTileIndex());
    const plat::Point mousePos = getCursorClientPos(gWindow->getHwnd());
    if (mousePos.x < mViewX || mousePos.y < mViewY)
        return;
    // 64-bit sums: a cursor far off the window must not overflow.
    const int64_t column = (int64_t(mousePos.x) - mViewX + mScrollX) / TILEWIDTH;
    const int64_t row = (int64_t(mousePos.y) - mViewY + mScrollY) / TILEHEIGHT;
    if (column >= MAPCOLUMNS || row >= MAPROWS)
        return;
    mCells[cellIndex(int32_t(column), int32_t(row))] = int32_t(newTileNumber);
    Rect tileRect(0, 0, TILEWIDTH, TILEHEIGHT);
    mCanvas.blitAlpha(*mTileset.getTile(newTileNumber, true), int32_t(column) * TILEWIDTH,
                      int32_t(row) * TILEHEIGHT, &tileRect);
}

void MapEditor::init(const char* tilesetPath)
{
    mTileset.init(tilesetPath);
    mBackground.loadBMP("images/UIBackground.bmp");
    rebuildCanvas();
}

void MapEditor::rebuildCanvas()
{
    const Image* ground = mTileset.getTile(0, true);
    // Every cell of one tile number ends the same: tile 0 with the tile
    // blended over it. The first such cell is drawn so and the others copy
    // it, which spares a blend per cell.
    std::vector<int32_t> firstCell(mTileset.getMaxTileIndex(), -1);
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const int32_t x = column * TILEWIDTH;
            const int32_t y = row * TILEHEIGHT;
            const int32_t number = mCells[cellIndex(column, row)];
            if (number != 0 && namesTile(number) && ground && firstCell[size_t(number)] >= 0) {
                const int32_t first = firstCell[size_t(number)];
                const int32_t firstX = first % MAPCOLUMNS * TILEWIDTH;
                const int32_t firstY = first / MAPCOLUMNS * TILEHEIGHT;
                Rect cellRect(firstX, firstY, firstX + TILEWIDTH, firstY + TILEHEIGHT);
                mCanvas.blit(mCanvas, x, y, &cellRect);
                continue;
            }
            if (ground) {
                Rect tileRect(0, 0, TILEWIDTH, TILEHEIGHT);
                mCanvas.blit(*ground, x, y, &tileRect);
            }
            if (number == 0)
                continue;
            if (!namesTile(number)) {
                drawMissingMark(column, row);
                continue;
            }
            Rect tileRect(0, 0, TILEWIDTH, TILEHEIGHT);
            mCanvas.blitAlpha(*mTileset.getTile(uint32_t(number), true), x, y, &tileRect);
            if (ground)
                firstCell[size_t(number)] = row * MAPCOLUMNS + column;
        }
    }
}

// A cell whose number names no tile (from a file) shows the ground crossed by
// a red diagonal X with a white edge, so it stands out on any tileset.
void MapEditor::drawMissingMark(int32_t column, int32_t row)
{
    const int32_t left = column * TILEWIDTH;
    const int32_t top = row * TILEHEIGHT;
    for (int32_t i = 0; i < TILEHEIGHT; ++i) {
        const int32_t y = top + i;
        const int32_t down = left + i * TILEWIDTH / TILEHEIGHT;
        const int32_t up = left + TILEWIDTH - 1 - i * TILEWIDTH / TILEHEIGHT;
        for (int32_t x : {down, up}) {
            Rect red(x, y, x + 1, y + 1);
            mCanvas.fillRect(&red, 255, 0, 0);
        }
        for (int32_t x : {down + 1, up - 1}) {
            if (x < left || x >= left + TILEWIDTH)
                continue;
            Rect white(x, y, x + 1, y + 1);
            mCanvas.fillRect(&white, 255, 255, 255);
        }
    }
}

void MapEditor::draw()
{
    if (!mDirty)
        return;
    Image* back = gWindow->getBackBuffer();
    // The view and the preview are drawn over the background wherever they
    // are drawn whole, so the background is copied around them only.
    Rect holes[2];
    int32_t holeCount = 0;
    const bool viewWhole = mScrollX >= 0 && mScrollY >= 0 && mScrollX + VIEWWIDTH <= mCanvas.getWidth() &&
                           mScrollY + VIEWHEIGHT <= mCanvas.getHeight();
    if (viewWhole)
        holes[holeCount++] = Rect(mViewX, mViewY, mViewX + VIEWWIDTH, mViewY + VIEWHEIGHT);
    // A selection that names no tile leaves the background in the panel.
    const bool preview = namesTile(mCurrentTile);
    if (preview)
        holes[holeCount++] = Rect(mPanelX, mPanelY, mPanelX + Tileset::kPreviewSize, mPanelY + Tileset::kPreviewSize);
    if (mBackground.getWidth() > 0)
        blitAround(*back, mBackground, holes, holeCount);

    Rect mapRect(mScrollX, mScrollY, mScrollX + VIEWWIDTH, mScrollY + VIEWHEIGHT);
    back->blit(mCanvas, mViewX, mViewY, &mapRect);
    if (preview) {
        Rect texRect(0, 0, Tileset::kPreviewSize, Tileset::kPreviewSize);
        back->blit(*mTileset.getTile(uint32_t(mCurrentTile), false), mPanelX, mPanelY, &texRect);
    }

    plat::DeviceContext* dc = gWindow->getBackBufferDC();
    const plat::Box textRect{mPanelX, mPanelY + 120, mPanelX + 100, mPanelY + 200};
    plat::Box labelRect = textRect;
    plat::drawText(dc, "Tile Number ", -1, &labelRect, plat::kDrawTextLeft);
    // Every digit is shown, however many there are.
    const std::string number = std::to_string(mCurrentTile);
    plat::Box numberRect = textRect;
    plat::drawText(dc, number.c_str(), int(number.size()), &numberRect, plat::kDrawTextRight);

    gWindow->present();
    mDirty = false;
}

void MapEditor::update()
{
    const int32_t tileCount = int32_t(mTileset.getMaxTileIndex());
    if (leftButtonFired()) {
        // A selection that names no tile paints nothing.
        if (namesTile(mCurrentTile))
            placeTile(uint32_t(mCurrentTile));
        mDirty = true;
    } else if (rightButtonFired()) {
        if (namesTile(0))
            placeTile(0);
        mDirty = true;
    } else if (keyFired(plat::kVkSpace)) {
        if (keyFired(plat::kVkShift)) {
            if (--mCurrentTile < 0)
                mCurrentTile = tileCount - 1;
        } else {
            if (++mCurrentTile >= tileCount)
                mCurrentTile = 0;
        }
        mDirty = true;
    } else if (keyFired(plat::kVkUp)) {
        mScrollY -= kScrollStep;
        if (mScrollY < 0)
            mScrollY = 0;
        mDirty = true;
    } else if (keyFired(plat::kVkDown)) {
        mScrollY += kScrollStep;
        // One short of the last position: the bottom pixel row stays hidden.
        if (mScrollY > mCanvas.getHeight() - VIEWHEIGHT)
            mScrollY = mCanvas.getHeight() - VIEWHEIGHT - 1;
        mDirty = true;
    } else if (keyFired(plat::kVkLeft)) {
        mScrollX -= kScrollStep;
        if (mScrollX < 0)
            mScrollX = 0;
        mDirty = true;
    } else if (keyFired(plat::kVkRight)) {
        mScrollX += kScrollStep;
        if (mScrollX > mCanvas.getWidth() - VIEWWIDTH)
            mScrollX = mCanvas.getWidth() - VIEWWIDTH - 1;
        mDirty = true;
    } else if (keyFired(plat::kVkControl)) {
        // The commands mark the screen dirty themselves, once their dialogs close.
        if (keyFired('o'))
            openMap();
        else if (keyFired('s'))
            saveMap();
        else if (keyFired('e'))
            exportMap();
    }
}

void MapEditor::openMap()
{
    plat::FileDialog dialog = makeFileDialog(kMapFilter, "Open Brisoka Map", "bkm");
    if (plat::getOpenFileName(dialog))
        loadMap(gFilename);
    mDirty = true;
}

void MapEditor::loadMap(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return;
    std::vector<uint8_t> bytes(kMapFileSize);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    // A file that cannot be read is passed over like one that cannot be opened.
    if (readFailed)
        return;
    MapCells cells;
    if (!decodeMapFile(bytes.data(), size, cells)) {
        plat::messageBox(nullptr, "Invalid map data", "Map Load Error", plat::kMbIconError);
        return;
    }
    mCells = cells;
    rebuildCanvas();
}

void MapEditor::saveMap()
{
    plat::FileDialog dialog = makeFileDialog(kMapFilter, "Save Brisoka Map", "bkm");
    if (plat::getSaveFileName(dialog)) {
        const std::vector<uint8_t> bytes = encodeMapFile(mCells);
        writeOrReport(gFilename, bytes.data(), bytes.size(), "save the map", "Map Save Error");
    }
    mDirty = true;
}

void MapEditor::exportMap()
{
    plat::FileDialog dialog = makeFileDialog(kExportFilter, "Export Brisoka Map", "txt");
    if (plat::getSaveFileName(dialog)) {
        const std::string text = exportMapText(mCells);
        writeOrReport(gFilename, text.data(), text.size(), "export the map", "Map Export Error", true);
    }
    mDirty = true;
}

MapEditor* startEditor()
{
    constexpr uint32_t kStyle =
        plat::kStyleClipSiblings | plat::kStyleClipChildren | plat::kStyleCaption | plat::kStyleSysMenu;
    static_assert(kStyle == 0x06C80000, "a title bar with a close box, no sizing border");
    static_assert(plat::kExStyleAppWindow == 0x00040000, "an application window");

    WindowDesc winInfo;
    winInfo.title = "Brisoka Level Ed - v.1 (BETA)";
    winInfo.style = kStyle;
    winInfo.exStyle = plat::kExStyleAppWindow;
    winInfo.width = 1024;
    winInfo.height = 768;
    winInfo.x = -1;  // negative: the system places the window
    winInfo.y = -1;
    if (!gWindow->create(plat::getModuleInstance(), &winInfo))
        return nullptr;
    gWindow->setFPS(60);
    // Show the fresh back buffer before the slow loading below.
    gWindow->present();

    MapEditor* editor = MapEditor::getInstance();
    editor->init("tiles/worldtile.png");
    return editor;
}

bool runLoopStep(MapEditor& editor)
{
    plat::Message msg;
    if (plat::peekMessage(msg)) {
        if (msg.msg == plat::kMsgQuit)
            return false;
        plat::translateMessage(msg);
        plat::dispatchMessage(msg);
    } else if (gWindow->tick()) {
        benchNoteDueFrame();
        if (gWindow->isActive()) {
            editor.update();
            editor.draw();
        }
    } else {
#ifndef JOV_BUSY_LOOP
        // Nothing to do before the next frame: rest until it is due or a
        // message comes.
        plat::waitMessage(gWindow->getMicrosecondsToFrame());
#endif
    }
    return true;
}

int runMainLoop(MapEditor& editor)
{
    while (runLoopStep(editor)) {
    }
    benchReport(editor);
    return 0;
}

int runEditor()
{
    MapEditor* editor = startEditor();
    if (!editor)
        return 1;
    return runMainLoop(*editor);
}
