#include "mapeditor.h"

#include "atomicfile.h"
#include "fatalcheck.h"
#include "mapcanvas.h"
#include "jovassert.h"
#include "jovinput.h"
#include "jovwindow.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <limits>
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
// as it was. True when the file was written. Text files get the system's
// line ends.
bool writeOrReport(const char* path, const void* data, size_t size, const char* what, const char* caption,
                   bool textMode = false)
{
    std::string reason;
    if (writeFileAtomically(path, data, size, reason, textMode))
        return true;
    const std::string text = std::string("Could not ") + what + " to " + path + ": " + reason;
    plat::messageBox(nullptr, text.c_str(), caption, plat::kMbIconError);
    return false;
}

// The last component of a path.
std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

enum class MapRead { Unreadable, Invalid, Read };

// A map file's cells; cells are untouched unless the result is Read.
MapRead readMapFile(const char* path, MapCells& cells)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return MapRead::Unreadable;
    std::vector<uint8_t> bytes(kMapFileSize);
    const size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (readFailed)
        return MapRead::Unreadable;
    return decodeMapFile(bytes.data(), size, cells) ? MapRead::Read : MapRead::Invalid;
}

double secondsNow()
{
    int64_t frequency = 0;
    int64_t count = 0;
    if (!plat::queryPerformanceFrequency(frequency) || frequency <= 0 || !plat::queryPerformanceCounter(count))
        return 0.0;
    return double(count) / double(frequency);
}

const char kAppCaption[] = "Brisoka Level Ed";

// Copies src onto dst at (0, 0) inside area but outside the holes (dst
// coordinates), band by band between the holes' top and bottom edges and,
// in each band, span by span between the holes that cross it, left to right.
void blitAround(Image& dst, const Image& src, const Rect& area, const Rect* holes, int32_t holeCount)
{
    const int32_t areaTop = std::clamp(area.top, 0, src.getHeight());
    const int32_t areaBottom = std::clamp(area.bottom, areaTop, src.getHeight());
    const int32_t areaLeft = std::clamp(area.left, 0, src.getWidth());
    const int32_t areaRight = std::clamp(area.right, areaLeft, src.getWidth());
    std::vector<int32_t> edges = {areaTop, areaBottom};
    for (int32_t i = 0; i < holeCount; ++i) {
        edges.push_back(std::clamp(holes[i].top, areaTop, areaBottom));
        edges.push_back(std::clamp(holes[i].bottom, areaTop, areaBottom));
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
        int32_t x = areaLeft;
        for (const Rect& hole : crossing) {
            if (hole.left > x) {
                Rect span(x, top, std::min(hole.left, areaRight), bottom);
                if (span.left < span.right)
                    dst.blit(src, x, top, &span);
            }
            x = std::max(x, hole.right);
        }
        if (x < areaRight) {
            Rect span(x, top, areaRight, bottom);
            dst.blit(src, x, top, &span);
        }
    }
}

bool sameRect(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The back buffer as the last frame left it: which editor composed it, into
// which pixels, and where that frame's holes in the background lay.
struct ShownFrame {
    uint64_t composer = 0;
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    Rect holes[2];
    int32_t holeCount = 0;

    bool holds(uint64_t editor, const Image& back, const Rect* newHoles, int32_t newHoleCount) const
    {
        if (composer != editor || pixels != back.getLinePtr(0) || width != back.getWidth() ||
            height != back.getHeight() || holeCount != newHoleCount)
            return false;
        for (int32_t i = 0; i < holeCount; ++i)
            if (!sameRect(holes[i], newHoles[i]))
                return false;
        return true;
    }
};

ShownFrame gShownFrame;
uint64_t gEditorsMade = 0;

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
      mDirty(true),
      mStrokeButton(0),
      mLastRecoveryWrite(-std::numeric_limits<double>::infinity()),
      mRecoveryRevision(0),
      mRecoveryWritten(false),
      mId(++gEditorsMade)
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
    // The tools' keys act once a press, and again only when held on.
    setKeyDelay(plat::kVkTab, 0.3f);
    setKeyDelay('f', 0.3f);
    setKeyDelay(plat::kVkZ, 0.3f);
    setKeyDelay(plat::kVkY, 0.3f);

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
    paintCell(Cell{int32_t(column), int32_t(row)}, int32_t(newTileNumber));
}

void MapEditor::init(const char* tilesetPath)
{
    mTileset.init(tilesetPath);
    mBackground.loadBMP("images/UIBackground.bmp");
    rebuildCanvas();
}

void MapEditor::rebuildCanvas()
{
    drawMapCanvas(mCanvas, mCells, mTileset.getTiles());
}

void MapEditor::drawCell(int32_t column, int32_t row)
{
    ::drawCell(mCanvas, mCells, mTileset.getTiles(), column, row);
}

void MapEditor::drawChanges(const std::vector<CellChange>& changes)
{
    for (const CellChange& change : changes)
        drawCell(change.column, change.row);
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
    // Between two frames of this editor the back buffer keeps the last one:
    // the background then needs copying only under the text, which is drawn
    // over it. Anything else (a first frame, another editor's, other holes,
    // a view not drawn whole, over which the palette may have been drawn)
    // takes the whole background.
    const Rect labels = labelArea();
    const bool backgroundShown = viewWhole && gShownFrame.holds(mId, *back, holes, holeCount);
    const Rect everything(0, 0, back->getWidth(), back->getHeight());
    if (mBackground.getWidth() > 0)
        blitAround(*back, mBackground, backgroundShown ? labels : everything, holes, holeCount);

    Rect mapRect(mScrollX, mScrollY, mScrollX + VIEWWIDTH, mScrollY + VIEWHEIGHT);
    back->blit(mCanvas, mViewX, mViewY, &mapRect);
    if (preview) {
        Rect texRect(0, 0, Tileset::kPreviewSize, Tileset::kPreviewSize);
        back->blit(*mTileset.getTile(uint32_t(mCurrentTile), false), mPanelX, mPanelY, &texRect);
    }

    if (mRectDragging)
        drawRectangleOutline(*back);
    if (mPaletteOpen)
        drawPalette(*back);
    drawLabels();

    gShownFrame = ShownFrame{mId, back->getLinePtr(0), back->getWidth(), back->getHeight(), {holes[0], holes[1]},
                             holeCount};
    gWindow->present();
    mDirty = false;
}

void MapEditor::update()
{
    const int32_t tileCount = int32_t(mTileset.getMaxTileIndex());
    bool buttonActed = false;
    endStrokeIfReleased();
    if (leftButtonFired()) {
        continueStroke(plat::kVkLButton);
        leftButton();
        buttonActed = true;
        mDirty = true;
    } else if (rightButtonFired()) {
        continueStroke(plat::kVkRButton);
        rightButton();
        buttonActed = true;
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
    } else if (mPaletteOpen && keyFired(plat::kVkUp)) {
        scrollPalette(0, -kScrollStep);
        mDirty = true;
    } else if (keyFired(plat::kVkUp)) {
        mScrollY -= kScrollStep;
        if (mScrollY < 0)
            mScrollY = 0;
        mDirty = true;
    } else if (mPaletteOpen && keyFired(plat::kVkDown)) {
        scrollPalette(0, kScrollStep);
        mDirty = true;
    } else if (keyFired(plat::kVkDown)) {
        mScrollY += kScrollStep;
        // One short of the last position: the bottom pixel row stays hidden.
        if (mScrollY > mCanvas.getHeight() - VIEWHEIGHT)
            mScrollY = mCanvas.getHeight() - VIEWHEIGHT - 1;
        mDirty = true;
    } else if (mPaletteOpen && keyFired(plat::kVkLeft)) {
        scrollPalette(-kScrollStep, 0);
        mDirty = true;
    } else if (keyFired(plat::kVkLeft)) {
        mScrollX -= kScrollStep;
        if (mScrollX < 0)
            mScrollX = 0;
        mDirty = true;
    } else if (mPaletteOpen && keyFired(plat::kVkRight)) {
        scrollPalette(kScrollStep, 0);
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
        else if (keyFired(plat::kVkZ)) {
            if (keyFired(plat::kVkShift))
                redo();
            else
                undo();
        } else if (keyFired(plat::kVkY))
            redo();
    } else {
        toolCommands();
    }
    endOfFrame(buttonActed);
}

void MapEditor::continueStroke(int button)
{
    if (mStrokeButton == button)
        return;
    mHistory.endStep();
    mHistory.beginStep();
    mStrokeButton = button;
}

void MapEditor::endStrokeIfReleased()
{
    if (mStrokeButton != 0 && !gKeys[mStrokeButton]) {
        mHistory.endStep();
        mStrokeButton = 0;
    }
}

void MapEditor::undo()
{
    mStrokeButton = 0;
    std::vector<CellChange> changes;
    if (mHistory.undo(mCells, changes))
        drawChanges(changes);
    mDirty = true;
}

void MapEditor::redo()
{
    mStrokeButton = 0;
    std::vector<CellChange> changes;
    if (mHistory.redo(mCells, changes))
        drawChanges(changes);
    mDirty = true;
}

void MapEditor::startHistory()
{
    mStrokeButton = 0;
    mHistory.clear();
    removeRecovery();
}

bool MapEditor::confirmDiscard()
{
    mStrokeButton = 0;
    mHistory.endStep();
    if (!isModified())
        return true;
    const int answer = plat::messageBox(gWindow->getHwnd(), "Save changes to the map?", kAppCaption,
                                        plat::kMbYesNoCancel | plat::kMbIconWarning);
    mDirty = true;
    if (answer == plat::kIdYes)
        return saveWithDialog();
    // Anything else (Cancel, a box that could not be shown) keeps the map.
    return answer == plat::kIdNo;
}

void MapEditor::openMap()
{
    if (!confirmDiscard()) {
        mDirty = true;
        return;
    }
    plat::FileDialog dialog = makeFileDialog(kMapFilter, "Open Brisoka Map", "bkm");
    if (plat::getOpenFileName(dialog))
        loadMap(gFilename);
    mDirty = true;
}

void MapEditor::loadMap(const char* path)
{
    MapCells cells;
    const MapRead read = readMapFile(path, cells);
    // A file that cannot be read is passed over like one that cannot be opened.
    if (read == MapRead::Unreadable)
        return;
    if (read == MapRead::Invalid) {
        plat::messageBox(nullptr, "Invalid map data", "Map Load Error", plat::kMbIconError);
        return;
    }
    mCells = cells;
    mFileName = baseName(path);
    rebuildCanvas();
    startHistory();
}

void MapEditor::saveMap()
{
    saveWithDialog();
}

bool MapEditor::saveWithDialog()
{
    plat::FileDialog dialog = makeFileDialog(kMapFilter, "Save Brisoka Map", "bkm");
    dialog.flags |= plat::kDlgOverwritePrompt;
    bool saved = false;
    if (plat::getSaveFileName(dialog)) {
        mHistory.endStep();
        const std::vector<uint8_t> bytes = encodeMapFile(mCells);
        saved = writeOrReport(gFilename, bytes.data(), bytes.size(), "save the map", "Map Save Error");
        if (saved) {
            mHistory.markSaved();
            removeRecovery();
            mFileName = baseName(gFilename);
        }
    }
    mDirty = true;
    return saved;
}

void MapEditor::exportMap()
{
    plat::FileDialog dialog = makeFileDialog(kExportFilter, "Export Brisoka Map", "txt");
    dialog.flags |= plat::kDlgOverwritePrompt;
    if (plat::getSaveFileName(dialog)) {
        const std::string text = exportMapText(mCells);
        writeOrReport(gFilename, text.data(), text.size(), "export the map", "Map Export Error", true);
    }
    mDirty = true;
}

void MapEditor::writeRecoveryIfDue()
{
    if (!mHistory.isModified()) {
        if (mRecoveryWritten)
            removeRecovery();
        return;
    }
    if (mRecoveryWritten && mHistory.revision() == mRecoveryRevision)
        return;
    const double now = secondsNow();
    if (now - mLastRecoveryWrite < kRecoveryInterval)
        return;
    mLastRecoveryWrite = now;
    const std::vector<uint8_t> bytes = encodeMapFile(mCells);
    std::string reason;
    if (!writeFileAtomically(kRecoveryPath, bytes.data(), bytes.size(), reason)) {
        // Tried again at the next interval; a box every ten seconds would help nobody.
        plat::debugOutput(("Could not write " + std::string(kRecoveryPath) + ": " + reason + "\n").c_str());
        return;
    }
    mRecoveryWritten = true;
    mRecoveryRevision = mHistory.revision();
}

// Only a file of this session's: a load or an exit elsewhere (another
// working folder, a tool driving the editor) leaves the folder alone.
void MapEditor::removeRecovery()
{
    if (!mRecoveryWritten)
        return;
    std::remove(kRecoveryPath);
    mRecoveryWritten = false;
}

void MapEditor::offerRecovery()
{
    MapCells cells;
    const MapRead read = readMapFile(kRecoveryPath, cells);
    if (read == MapRead::Unreadable)
        return;
    // Found at start-up, the file is this session's to keep or remove.
    mRecoveryWritten = true;
    if (read == MapRead::Invalid) {
        removeRecovery();
        return;
    }
    const int answer = plat::messageBox(gWindow->getHwnd(), "The last session ended without saving. Restore its map?",
                                        kAppCaption, plat::kMbYesNo | plat::kMbIconWarning);
    mDirty = true;
    if (answer != plat::kIdYes) {
        removeRecovery();
        return;
    }
    mCells = cells;
    rebuildCanvas();
    mStrokeButton = 0;
    mHistory.clear();
    // Not the content of any file the user has: modified until saved.
    mHistory.markNeverSaved();
    mRecoveryRevision = mHistory.revision();
}
