#include "mapeditor.h"

#include "atomicfile.h"
#include "fatalcheck.h"
#include "jovassert.h"
#include "jovinput.h"
#include "jovwindow.h"
#include "keyhelp.h"
#include "labels.h"
#include "lastmap.h"
#include "mapcanvas.h"
#include "overlay.h"
#include "platform/platform.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// Scroll step of the arrow keys: half a tile; the wheel scrolls three a notch.
constexpr int32_t kScrollStep = 16;
constexpr int32_t kWheelStep = 48;

// The file dialogs' name buffer; a chosen path always fits, terminator included.
char gFilename[256];
// Where the file dialogs start: the data folder's maps folder.
std::string gMapsFolder = kMapsFolder;

const char kMapFilter[] = "BrisokaMap\0*.bkm\0";  // the literal adds the list's final NUL
const char kExportFilter[] = "Ascii File\0*.txt\0";
const char kAppCaption[] = "Brisoka Level Ed";
constexpr uint8_t kBackdropGrey = 200;
constexpr OverlayColor kViewBackdrop = {40, 40, 46};

plat::FileDialog makeFileDialog(const char* filter, const char* title, const char* defExt)
{
    gFilename[0] = '\0';
    plat::FileDialog dialog{};
    dialog.owner = gWindow->getHwnd();
    dialog.filter = filter;
    dialog.filterIndex = 0;
    dialog.file = gFilename;
    dialog.maxFile = sizeof gFilename;
    dialog.initialDir = gMapsFolder.c_str();
    dialog.title = title;
    dialog.flags = plat::kDlgPathMustExist | plat::kDlgFileMustExist;
    dialog.defExt = defExt;
    return dialog;
}

void reportWriteError(const char* path, const char* what, const char* caption, const std::string& reason)
{
    const std::string text = std::string("Could not ") + what + " to " + path + ": " + reason;
    plat::messageBox(nullptr, text.c_str(), caption, plat::kMbIconError);
}

bool keyDown(int key)
{
    return gKeys[key];
}

plat::Point cursor()
{
    return getCursorClientPos(gWindow->getHwnd());
}

bool wheelTurned()
{
    return wheelNotches(true) != 0 || wheelNotches(false) != 0;
}

uint64_t gEditorsMade = 0;

}  // namespace

MapEditor* MapEditor::getInstance()
{
    static MapEditor editor;
    return &editor;
}

MapEditor::MapEditor()
    : mTools(mDocument, mView, mTileset, mCanvases), mPalette(mView, mTileset),
      mBlocks(mDocument, mView, mTileset, mTools), mCurrentTile(4), mDirty(true), mId(++gEditorsMade)
{
    const bool created = mCanvases.create();
    FATAL_CHECK("Could not create the map canvas - MapEditor::MapEditor()" && created);

    setKeyDelay(plat::kVkSpace, 0.3f);
    setKeyDelay(plat::kVkUp, 0.05f);
    setKeyDelay(plat::kVkDown, 0.05f);
    setKeyDelay(plat::kVkRight, 0.05f);
    setKeyDelay(plat::kVkLeft, 0.05f);
    setKeyDelay('o', 0.5f);
    setKeyDelay('n', 0.5f);
    setKeyDelay('s', 0.5f);
    // The tools' keys act once a press, and again only when held on.
    setKeyDelay(plat::kVkTab, 0.3f);
    setKeyDelay('f', 0.3f);
    setKeyDelay('g', 0.3f);
    setKeyDelay('a', 0.3f);
    setKeyDelay('c', 0.3f);
    setKeyDelay('x', 0.3f);
    setKeyDelay('v', 0.3f);
    setKeyDelay(plat::kVkDelete, 0.3f);
    setVirtualKeyDelay(plat::kVkF1, 0.3f);
    for (int key :
         {plat::kVkAdd, plat::kVkSubtract, plat::kVkOemPlus, plat::kVkOemMinus, plat::kVkNumpad0, int('0'), int('M')})
        setVirtualKeyDelay(key, 0.3f);
    setKeyDelay(plat::kVkZ, 0.3f);
    setKeyDelay(plat::kVkY, 0.3f);

    // The caption is drawn over the background, not in a box of its own.
    plat::setBkMode(gWindow->getBackBufferDC(), plat::kBkTransparent);
}

MapEditor::~MapEditor()
{
    // Canvas, then background, then (as a member) the tileset.
    mCanvases.release();
    mBackground.release();
}

bool MapEditor::namesTile(int32_t number) const
{
    return number >= 0 && uint32_t(number) < mTileset.getMaxTileIndex();
}

void MapEditor::placeTile(uint32_t newTileNumber)
{
    JOV_ASSERT(newTileNumber < mTileset.getMaxTileIndex());
    mTools.placeAt(cursor(), int32_t(newTileNumber));
}

void MapEditor::init(const char* tilesetPath)
{
    init(DataFolder{tilesetPath, kBackgroundPath, kMapsFolder, std::string()});
}

void MapEditor::init(const DataFolder& data)
{
    mTileset.init(data.tileset.c_str(), data.searched);
    mTilesetPath = data.tileset;
    mTilesetWatch.start(data.tileset.c_str());
    loadBackground(data.background);
    gMapsFolder = data.maps;
    rebuildCanvas();
}

bool MapEditor::reloadTilesetIfChanged()
{
    if (!mTilesetWatch.due(double(gWindow->getTimer()->getTotal())))
        return false;
    std::string reason;
    if (mTileset.reload(mTilesetPath.c_str(), reason)) {
        mReloadProblem.clear();
        tilesetChanged();
    } else {
        // The tiles shown stay; the strip says why until a picture loads.
        mReloadProblem = "Tileset not reloaded: " + reason;
    }
    requestRedraw();
    return true;
}

// The cells keep their numbers: those the new tileset lacks show the
// missing-tile mark. The selection keeps its number while the tileset has
// it, otherwise it becomes the last tile.
void MapEditor::tilesetChanged()
{
    if (!namesTile(mCurrentTile))
        mCurrentTile = std::max(int32_t(mTileset.getMaxTileIndex()) - 1, 0);
    mPalette.tilesetChanged();
    rebuildCanvas();
}

// Without its picture the screen gets a plain light backdrop, so that the
// caption and the status line (black text) stay readable.
void MapEditor::loadBackground(const std::string& path)
{
    std::string reason;
    if (mBackground.loadBMP(path.c_str(), reason))
        return;
    const std::string text = "Could not load " + path + ": " + reason + ". The editor goes on without it.";
    plat::messageBox(gWindow->getHwnd(), text.c_str(), kAppCaption, plat::kMbOk | plat::kMbIconWarning);
    if (mBackground.create(gWindow->getClientWidth(), gWindow->getClientHeight(), 4))
        mBackground.clear(kBackdropGrey, kBackdropGrey, kBackdropGrey);
}

void MapEditor::rebuildCanvas()
{
    mCanvases.rebuild(mDocument.cells(), mTileset.getTiles());
}

void MapEditor::drawChanges(const std::vector<CellChange>& changes)
{
    for (const CellChange& change : changes)
        mCanvases.drawCell(mDocument.cells(), mTileset.getTiles(), Cell{change.column, change.row});
}

void MapEditor::draw()
{
    if (!mDirty)
        return;
    Image* back = gWindow->getBackBuffer();
    // The view (the map, and a plain backdrop where a zoomed-out map leaves
    // room) and the preview are drawn whole over the background, so the
    // background is copied around them only.
    Window::ComposedFrame frame;
    frame.composer = mId;
    frame.holes[frame.holeCount++] = mView.screenRect();
    // A selection that names no tile leaves the background in the panel.
    const bool preview = namesTile(mCurrentTile);
    if (preview)
        frame.holes[frame.holeCount++] = mView.previewRect();
    // Between two frames of this editor the back buffer keeps the last one:
    // the background then needs copying only under the text, which is drawn
    // over it. Anything else (a first frame, another editor's, other holes)
    // takes the whole background.
    const bool backgroundShown = gWindow->holdsComposedFrame(frame);
    const Rect everything(0, 0, back->getWidth(), back->getHeight());
    if (mBackground.getWidth() > 0)
        gWindow->copyAround(mBackground, backgroundShown ? mView.labelRect() : everything, frame.holes,
                            frame.holeCount);

    const Rect view = mView.screenRect();
    Rect source;
    plat::Point at{};
    if (mView.shownPart(source, at)) {
        mCanvases.drawZoomed(*back, mView.zoomShift(), source, at);
        const Rect map(at.x, at.y, at.x + source.right - source.left, at.y + source.bottom - source.top);
        fillClipped(*back, Rect(view.left, view.top, view.right, map.top), view, kViewBackdrop);
        fillClipped(*back, Rect(view.left, map.bottom, view.right, view.bottom), view, kViewBackdrop);
        fillClipped(*back, Rect(view.left, map.top, map.left, map.bottom), view, kViewBackdrop);
        fillClipped(*back, Rect(map.right, map.top, view.right, map.bottom), view, kViewBackdrop);
    } else {
        fillClipped(*back, view, view, kViewBackdrop);
    }
    if (preview) {
        Rect texRect(0, 0, Tileset::kPreviewSize, Tileset::kPreviewSize);
        back->blit(*mTileset.getTile(uint32_t(mCurrentTile), false), MapView::kPanelX, MapView::kPanelY, &texRect);
    }

    if (mGridShown)
        drawGrid(*back);
    if (mHover.onMap)
        outlineClipped(*back, mView.cellOnScreen(mHover.cell), mView.screenRect());
    mTools.draw(*back);
    mBlocks.draw(*back, cursor());
    if (mPalette.isOpen())
        mPalette.draw(*back, mCurrentTile, mHover.paletteTile);
    drawReloadProblem(*back, gWindow->getBackBufferDC(), mView.screenRect(), mReloadProblem);
    if (isKeyHelpShown())
        drawKeyHelp(*back, gWindow->getBackBufferDC(), mView.screenRect());
    drawLabels();

    gWindow->noteComposedFrame(frame);
    gWindow->present();
    mDirty = false;
}

// One-pixel lines on the cells' left and top edges, over the view.
void MapEditor::drawGrid(Image& back) const
{
    const Rect first = mView.cellOnScreen(Cell{0, 0});
    contrastGrid(back, mView.screenRect(), first.left, first.top, first.right - first.left);
}

MapEditor::Hover MapEditor::hoverAt(plat::Point pos) const
{
    Hover hover;
    if (mPalette.isOpen()) {
        hover.paletteTile =
            mView.paletteTileAt(pos, mPalette.scroll(), mTileset.getColumns(), int32_t(mTileset.getMaxTileIndex()));
        return hover;
    }
    hover.onMap = mView.mapCellAt(pos, hover.cell);
    if (!hover.onMap)
        hover.cell = Cell{0, 0};
    return hover;
}

// The title names the map once it has a file, marked while modified; an
// untitled map keeps the program's own title.
void MapEditor::updateTitle()
{
    std::string title = kWindowTitle;
    if (mDocument.hasFile())
        title += " - " + mDocument.fileName() + (isModified() ? " *" : "");
    if (title == mTitle)
        return;
    if (gWindow->setTitle(title.c_str()))
        mTitle = title;
}

// The outline and the status line follow the cursor from cell to cell.
void MapEditor::trackCursor()
{
    const Hover hover = hoverAt(cursor());
    if (hover == mHover)
        return;
    mHover = hover;
    requestRedraw();
}

void MapEditor::drawLabels()
{
    const Rect area = mView.labelRect();
    const plat::Box textRect{area.left, area.top, area.right, area.bottom};
    // A notice stays until the cursor moves to another cell; a selection
    // being dragged shows its size, as does one the cursor is off the map of.
    std::string cursorLine;
    if (!mNotice.empty() && mHover == mNoticeHover)
        cursorLine = mNotice;
    else if (mBlocks.selection().isDragging() || (mBlocks.selection().hasSelection() && !mHover.onMap))
        cursorLine = mBlocks.selection().sizeText();
    else if (mHover.onMap)
        cursorLine = cellText(mHover.cell.column, mHover.cell.row, mDocument.cell(mHover.cell));
    else if (mHover.paletteTile >= 0)
        cursorLine = paletteTileText(mHover.paletteTile);
    else
        cursorLine = mLoadWarning;
    const char* warning = mRecovery.failure().empty() ? "" : "recovery off";
    drawLabelArea(gWindow->getBackBufferDC(), textRect, mCurrentTile, mDocument.fileName(), isModified(), cursorLine,
                  warning);
}

// The order of the entries is the order of the tests: the key overlay,
// while shown, takes every frame; then the classic editor's commands, then
// the tools'. Entries that test the palette come before the map's own use
// of the same input.
const MapEditor::Command MapEditor::kCommands[] = {
    {[](MapEditor& e) { return e.mKeyHelp != KeyHelp::Hidden; }, [](MapEditor& e) { return e.keyHelpInput(); }, false},
    {[](MapEditor&) { return leftButtonFired(); },
     [](MapEditor& e) {
         e.pressButton(plat::kVkLButton, e.mCurrentTile);
         return true;
     },
     true},
    {[](MapEditor&) { return rightButtonFired(); },
     [](MapEditor& e) {
         e.pressButton(plat::kVkRButton, 0);
         return true;
     },
     true},
    {[](MapEditor&) { return keyFired(plat::kVkSpace); }, [](MapEditor& e) { return e.stepSelection(); }, false},
    {[](MapEditor& e) { return e.mPalette.isOpen() && keyFired(plat::kVkUp); },
     [](MapEditor& e) {
         e.mPalette.scrollBy(0, -kScrollStep);
         return true;
     },
     false},
    {[](MapEditor&) { return keyFired(plat::kVkUp); },
     [](MapEditor& e) {
         e.mView.scrollBy(0, -kScrollStep);
         return true;
     },
     false},
    {[](MapEditor& e) { return e.mPalette.isOpen() && keyFired(plat::kVkDown); },
     [](MapEditor& e) {
         e.mPalette.scrollBy(0, kScrollStep);
         return true;
     },
     false},
    {[](MapEditor&) { return keyFired(plat::kVkDown); },
     [](MapEditor& e) {
         e.mView.scrollBy(0, kScrollStep);
         return true;
     },
     false},
    {[](MapEditor& e) { return e.mPalette.isOpen() && keyFired(plat::kVkLeft); },
     [](MapEditor& e) {
         e.mPalette.scrollBy(-kScrollStep, 0);
         return true;
     },
     false},
    {[](MapEditor&) { return keyFired(plat::kVkLeft); },
     [](MapEditor& e) {
         e.mView.scrollBy(-kScrollStep, 0);
         return true;
     },
     false},
    {[](MapEditor& e) { return e.mPalette.isOpen() && keyFired(plat::kVkRight); },
     [](MapEditor& e) {
         e.mPalette.scrollBy(kScrollStep, 0);
         return true;
     },
     false},
    {[](MapEditor&) { return keyFired(plat::kVkRight); },
     [](MapEditor& e) {
         e.mView.scrollBy(kScrollStep, 0);
         return true;
     },
     false},
    {[](MapEditor&) { return keyFired(plat::kVkControl); }, [](MapEditor& e) { return e.fileCommand(); }, false},
    {[](MapEditor& e) { return e.mTools.drag() == PaintTools::Drag::Rectangle; },
     [](MapEditor& e) { return e.mTools.finishRectangle(); }, false},
    {[](MapEditor&) { return keyFired(plat::kVkTab); },
     [](MapEditor& e) {
         e.mPalette.toggle();
         return true;
     },
     false},
    {[](MapEditor&) { return keyFired('g'); },
     [](MapEditor& e) {
         e.mGridShown = !e.mGridShown;
         return true;
     },
     false},
    {[](MapEditor&) { return virtualKeyFired(plat::kVkF1); },
     [](MapEditor& e) {
         e.mKeyHelp = KeyHelp::Shown;
         return true;
     },
     false},
    {[](MapEditor& e) { return e.mPalette.isOpen() && keyFired(plat::kVkEscape); },
     [](MapEditor& e) {
         e.mPalette.close();
         return true;
     },
     false},
    {[](MapEditor& e) { return e.mBlocks.takesEscape() && keyFired(plat::kVkEscape); },
     [](MapEditor& e) { return e.mBlocks.escape(); }, false},
    {[](MapEditor& e) { return e.mBlocks.selection().hasSelection() && keyFired(plat::kVkDelete); },
     [](MapEditor& e) { return e.mBlocks.deleteSelection(); }, false},
    {[](MapEditor& e) { return e.mPalette.isOpen() && wheelTurned(); },
     [](MapEditor& e) { return e.scrollPaletteByWheel(); }, false},
    // While the palette is open the map's tools below do nothing.
    {[](MapEditor& e) { return e.mPalette.isOpen(); }, [](MapEditor&) { return false; }, false},
    {[](MapEditor&) { return virtualKeyFired(plat::kVkOemPlus) || virtualKeyFired(plat::kVkAdd); },
     [](MapEditor& e) { return e.zoomBy(1, e.mView.centre()); }, false},
    {[](MapEditor&) { return virtualKeyFired(plat::kVkOemMinus) || virtualKeyFired(plat::kVkSubtract); },
     [](MapEditor& e) { return e.zoomBy(-1, e.mView.centre()); }, false},
    {[](MapEditor&) { return virtualKeyFired('0') || virtualKeyFired(plat::kVkNumpad0); },
     [](MapEditor& e) { return e.zoomBy(-e.mView.zoomShift(), e.mView.centre()); }, false},
    {[](MapEditor&) { return keyFired('m'); },
     [](MapEditor& e) {
         e.mView.toggleWholeMap();
         return true;
     },
     false},
    {[](MapEditor&) { return middleButtonFired(); }, [](MapEditor& e) { return e.pick(); }, false},
    {[](MapEditor&) { return keyFired('f'); },
     [](MapEditor& e) { return keyDown(plat::kVkShift) ? e.replaceAll() : e.fill(); }, false},
    {[](MapEditor&) { return wheelTurned(); }, [](MapEditor& e) { return e.scrollByWheel(); }, false},
};

void MapEditor::update()
{
    mTools.endStepIfReleased();
    bool buttonActed = false;
    for (const Command& command : kCommands) {
        if (command.test(*this)) {
            if (command.act(*this))
                requestRedraw();
            buttonActed = command.button;
            break;
        }
    }
    endOfFrame(buttonActed);
}

// The left button paints the selection, the right one tile 0; a selection
// that names no tile paints nothing. With the palette open the left button
// picks from it instead.
void MapEditor::pressButton(int button, int32_t number)
{
    mTools.beginStepFor(button);
    if (mPalette.isOpen()) {
        if (button == plat::kVkLButton)
            mPalette.press(cursor(), mCurrentTile);
        return;
    }
    if (mPalette.ignoresButtons())
        return;
    const bool escape = keyFired(plat::kVkEscape);
    if (mBlocks.pressFloating(button, cursor(), escape)) {
        if (mBlocks.isMoving())
            scrollWhileHeld();
        return;
    }
    if (escape && mTools.cancelRectangle())
        return;
    if (button == plat::kVkLButton && mBlocks.pressSelection(cursor(), keyDown(plat::kVkControl))) {
        if (mBlocks.selection().isDragging())
            scrollWhileHeld();
        return;
    }
    mTools.dragTo(cursor(), namesTile(number) ? number : -1, keyDown(plat::kVkShift));
    scrollWhileHeld();
}

void MapEditor::floatPaletteBlock(const Rect& tiles)
{
    CellBlock block;
    block.columns = tiles.right - tiles.left;
    block.rows = tiles.bottom - tiles.top;
    for (int32_t row = tiles.top; row < tiles.bottom; ++row)
        for (int32_t column = tiles.left; column < tiles.right; ++column)
            block.numbers.push_back(std::max(mPalette.tileAt(column, row), 0));
    mBlocks.floatBlock(block);
    requestRedraw();
}

// Shift+F: every cell holding the number of the cell under the cursor gets
// the selected tile, one step; the label area says how many.
bool MapEditor::replaceAll()
{
    Cell under{};
    if (!namesTile(mCurrentTile) || !mView.mapCellAt(cursor(), under))
        return false;
    const int32_t from = mDocument.cell(under);
    std::vector<std::pair<Cell, int32_t>> cells;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            if (from != mCurrentTile && mDocument.cell(Cell{column, row}) == from)
                cells.push_back({Cell{column, row}, mCurrentTile});
    mTools.applyStep(cells);
    mNotice = std::to_string(cells.size()) + (cells.size() == 1 ? " cell replaced" : " cells replaced");
    mNoticeHover = hoverAt(cursor());
    return true;
}

// While a button is held the arrows and the wheel still scroll, and a drag
// near an edge of the view scrolls towards it. The cell shown under the
// cursor is painted first; the drag goes on from the new position on the
// next frame.
void MapEditor::scrollWhileHeld()
{
    plat::Point step{-wheelNotches(true) * kWheelStep, -wheelNotches(false) * kWheelStep};
    const std::pair<int, plat::Point> arrows[] = {{plat::kVkUp, {0, -kScrollStep}},
                                                  {plat::kVkDown, {0, kScrollStep}},
                                                  {plat::kVkLeft, {-kScrollStep, 0}},
                                                  {plat::kVkRight, {kScrollStep, 0}}};
    for (const auto& [key, delta] : arrows) {
        if (keyFired(key)) {
            step.x += delta.x;
            step.y += delta.y;
        }
    }
    const plat::Point pos = cursor();
    if (mTools.scrollsAtEdges(pos)) {
        const plat::Point edge = mView.edgeScroll(pos);
        step.x += edge.x;
        step.y += edge.y;
    }
    if (step.x != 0 || step.y != 0)
        mView.scrollBy(step.x, step.y);
}

bool MapEditor::keyHelpInput()
{
    const bool down = anyKeyDown();
    switch (mKeyHelp) {
    case KeyHelp::Shown:
        if (!down)
            mKeyHelp = KeyHelp::Armed;
        return false;
    case KeyHelp::Armed:
        if (!down)
            return false;
        mKeyHelp = KeyHelp::Closing;
        return true;
    case KeyHelp::Closing:
        if (!down)
            mKeyHelp = KeyHelp::Hidden;
        return false;
    case KeyHelp::Hidden: break;
    }
    return false;
}

bool MapEditor::stepSelection()
{
    const int32_t tileCount = int32_t(mTileset.getMaxTileIndex());
    if (keyFired(plat::kVkShift)) {
        if (--mCurrentTile < 0)
            mCurrentTile = tileCount - 1;
    } else {
        if (++mCurrentTile >= tileCount)
            mCurrentTile = 0;
    }
    return true;
}

// The commands ask for a redraw themselves, once their dialogs close.
bool MapEditor::fileCommand()
{
    if (keyFired('o'))
        openMap();
    else if (keyFired('n'))
        newMap();
    else if (keyDown(plat::kVkShift) && keyFired('s'))
        saveAgain();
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
    else if (keyFired('a')) {
        mBlocks.selectAll();
        requestRedraw();
    } else if (keyFired('c')) {
        mBlocks.copy();
    } else if (keyFired('x')) {
        mBlocks.cut();
        requestRedraw();
    } else if (keyFired('v')) {
        std::string refusal;
        if (!mBlocks.paste(refusal))
            plat::messageBox(gWindow->getHwnd(), refusal.c_str(), kAppCaption, plat::kMbOk | plat::kMbIconWarning);
        requestRedraw();
    } else if (!mPalette.isOpen() && wheelNotches(false) != 0) {
        // Ctrl+wheel: a notch away from the user zooms in, about the point
        // under the cursor.
        const plat::Point pos = cursor();
        return zoomBy(wheelNotches(false), mView.contains(pos) ? pos : mView.centre());
    }
    return false;
}

bool MapEditor::zoomBy(int32_t steps, plat::Point about)
{
    const int32_t before = mView.zoomShift();
    mView.zoomAt(before + steps, about);
    return mView.zoomShift() != before;
}

// A notch away from the user scrolls up (with Shift: left).
bool MapEditor::scrollPaletteByWheel()
{
    mPalette.scrollBy(-wheelNotches(true) * kWheelStep, -wheelNotches(false) * kWheelStep);
    return true;
}

bool MapEditor::scrollByWheel()
{
    mView.scrollBy(-wheelNotches(true) * kWheelStep, -wheelNotches(false) * kWheelStep);
    return true;
}

bool MapEditor::pick()
{
    return mTools.pick(cursor(), mCurrentTile);
}

bool MapEditor::fill()
{
    return mTools.fill(cursor(), mCurrentTile);
}

void MapEditor::endOfFrame(bool buttonActed)
{
    trackCursor();
    updateTitle();
    if (!buttonActed) {
        mTools.buttonsReleased();
        Rect tiles;
        if (mPalette.release(tiles))
            floatPaletteBlock(tiles);
        if (mBlocks.released(cursor()))
            requestRedraw();
    }
    // Escape is the palette's, the key overlay's, a dragged rectangle's or
    // the selection's while there is one; otherwise it closes the window,
    // once the key that shut or dropped them is up.
    const bool escapeTaken = mPalette.isOpen() || mTools.drag() == PaintTools::Drag::Rectangle
                             || mKeyHelp != KeyHelp::Hidden || mBlocks.takesEscape();
    if (escapeTaken)
        gWindow->setCloseOnEscape(false);
    else if (!keyDown(plat::kVkEscape))
        gWindow->setCloseOnEscape(true);
}

void MapEditor::undo()
{
    mTools.forgetButton();
    std::vector<CellChange> changes;
    if (mDocument.undo(changes))
        drawChanges(changes);
    requestRedraw();
}

void MapEditor::redo()
{
    mTools.forgetButton();
    std::vector<CellChange> changes;
    if (mDocument.redo(changes))
        drawChanges(changes);
    requestRedraw();
}

bool MapEditor::confirmDiscard()
{
    mTools.forgetButton();
    mDocument.history().endStep();
    if (!isModified())
        return true;
    const int answer = plat::messageBox(gWindow->getHwnd(), "Save changes to the map?", kAppCaption,
                                        plat::kMbYesNoCancel | plat::kMbIconWarning);
    requestRedraw();
    if (answer == plat::kIdYes)
        return saveWithDialog();
    // Anything else (Cancel, a box that could not be shown) keeps the map.
    return answer == plat::kIdNo;
}

void MapEditor::openMap()
{
    if (!confirmDiscard()) {
        requestRedraw();
        return;
    }
    plat::FileDialog dialog = makeFileDialog(kMapFilter, "Open Brisoka Map", "bkm");
    if (plat::getOpenFileName(dialog))
        loadMap(gFilename);
    requestRedraw();
}

void MapEditor::loadMap(const char* path)
{
    loadMapFile(path, LoadReport::Invalid);
}

bool MapEditor::loadMapFile(const char* path, LoadReport report)
{
    std::string reason;
    const MapRead read = mDocument.load(path, reason);
    if (read == MapRead::Read) {
        rebuildCanvas();
        mTools.forgetButton();
        countMissingTiles();
        fileChanged();
        requestRedraw();
        return true;
    }
    // A file that cannot be read is passed over like one that cannot be
    // opened, unless the user named it outside the editor.
    if (report == LoadReport::Quiet || (read == MapRead::Unreadable && report != LoadReport::Every))
        return false;
    const std::string first = read == MapRead::Invalid ? "Invalid map data" : "Could not open the map";
    const std::string text = first + "\n\n" + baseName(path) + ": " + reason;
    plat::messageBox(nullptr, text.c_str(), "Map Load Error", plat::kMbIconError);
    requestRedraw();
    return false;
}

void MapEditor::countMissingTiles()
{
    // Said at once, wherever the cursor is, and again whenever the cursor
    // leaves the map.
    size_t missing = 0;
    for (int32_t number : mDocument.cells())
        missing += namesTile(number) ? 0 : 1;
    mLoadWarning = missingTilesText(missing);
    mNotice = mLoadWarning;
    mNoticeHover = hoverAt(cursor());
}

void MapEditor::fileChanged()
{
    removeRecovery();
    updateTitle();
    if (mMemoryFile.empty())
        return;
    // The memory is a convenience: a folder that cannot keep it costs
    // nothing but the reopening.
    std::string reason;
    writeLastMap(mMemoryFile, mDocument.filePath(), reason);
}

void MapEditor::openAtStart(const std::string& map)
{
    if (isModified())
        return;
    if (!map.empty()) {
        loadMapFile(map.c_str(), LoadReport::Every);
        return;
    }
    if (mMemoryFile.empty())
        return;
    const std::string last = readLastMap(mMemoryFile);
    if (!last.empty())
        loadMapFile(last.c_str(), LoadReport::Quiet);
}

void MapEditor::newMap()
{
    if (!confirmDiscard()) {
        requestRedraw();
        return;
    }
    mDocument.startNew();
    rebuildCanvas();
    mTools.forgetButton();
    removeRecovery();
    updateTitle();
    countMissingTiles();
    requestRedraw();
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
        std::string reason;
        saved = mDocument.save(gFilename, reason);
        if (saved)
            fileChanged();
        else
            reportWriteError(gFilename, "save the map", "Map Save Error", reason);
    }
    requestRedraw();
    return saved;
}

// Ctrl+Shift+S: the map straight to the file it was last saved to or
// loaded from (no dialog, no question: it is the same file); without one,
// the save command.
void MapEditor::saveAgain()
{
    if (!mDocument.hasFile()) {
        saveWithDialog();
        return;
    }
    std::string reason;
    if (mDocument.save(mDocument.filePath(), reason)) {
        fileChanged();
    } else {
        reportWriteError(mDocument.filePath().c_str(), "save the map", "Map Save Error", reason);
    }
    requestRedraw();
}

void MapEditor::exportMap()
{
    plat::FileDialog dialog = makeFileDialog(kExportFilter, "Export Brisoka Map", "txt");
    dialog.flags |= plat::kDlgOverwritePrompt;
    if (plat::getSaveFileName(dialog)) {
        const std::string text = exportMapText(mDocument.cells());
        std::string reason;
        if (!writeFileAtomically(gFilename, text.data(), text.size(), reason, true))
            reportWriteError(gFilename, "export the map", "Map Export Error", reason);
    }
    requestRedraw();
}

void MapEditor::writeRecoveryIfDue()
{
    const bool wasOff = !mRecovery.failure().empty();
    mRecovery.writeIfDue(mDocument);
    if (wasOff != !mRecovery.failure().empty())
        requestRedraw();  // the status line's "recovery off" comes or goes
    if (!mRecovery.takeFailureNews())
        return;
    const std::string text = "Recovery is off: the map cannot be written to " + mRecovery.folder() + ": "
                             + mRecovery.failure()
                             + ".\n\nA crash would lose the unsaved changes; save the map to keep them.";
    plat::messageBox(gWindow->getHwnd(), text.c_str(), kAppCaption, plat::kMbOk | plat::kMbIconWarning);
    requestRedraw();
}

void MapEditor::offerRecovery()
{
    std::vector<LeftMap> left = mRecovery.findLeft();
    const std::string home = plat::userHomeFolder();
    for (LeftMap& map : left) {
        const std::string text = "The last session ended without saving. Restore its map?\n\n" + leftMapText(map, home);
        const int answer =
            plat::messageBox(gWindow->getHwnd(), text.c_str(), kAppCaption, plat::kMbYesNo | plat::kMbIconWarning);
        requestRedraw();
        if (answer == plat::kIdYes) {
            mDocument.restore(map.cells, map.info.filePath);
            rebuildCanvas();
            mTools.forgetButton();
            updateTitle();
            mRecovery.adopt(map, mDocument);
            return;
        }
        // A box that could not be shown leaves the map for the next start.
        if (answer == plat::kIdNo)
            mRecovery.decline(map);
    }
}
