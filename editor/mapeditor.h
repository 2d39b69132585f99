// The editor: the shell that owns the map document, the view, the tools,
// the palette and crash recovery, and turns each frame's input into at most
// one action.
#pragma once

#include "blocktools.h"
#include "canvases.h"
#include "datafolder.h"
#include "document.h"
#include "jovimage.h"
#include "mapfile.h"
#include "mapview.h"
#include "painttools.h"
#include "palette.h"
#include "recovery.h"
#include "tileset.h"
#include "tilesetreload.h"

#include <cstdint>
#include <string>
#include <vector>

class MapEditor {
public:
    // The window's title while the map has no file.
    static constexpr const char* kWindowTitle = "Brisoka Level Ed - v.1 (BETA)";
    // The desktop's name for the program (the menu entry's StartupWMClass)
    // and the side of the window's icon.
    static constexpr const char* kApplicationId = "brisoka-level-ed";
    static constexpr int32_t kIconSize = 64;

    // The program's one editor, built on the first call. Needs the window.
    static MapEditor* getInstance();

    // Tests build editors of their own; the program uses getInstance.
    MapEditor();
    ~MapEditor();
    MapEditor(const MapEditor&) = delete;
    MapEditor& operator=(const MapEditor&) = delete;

    // Loads the tileset and the background and draws the canvas: from the
    // data folder's paths, or the tileset from tilesetPath and the
    // background from the working folder.
    void init(const DataFolder& data);
    void init(const char* tilesetPath);
    // Draws every cell onto the canvas from the grid.
    void rebuildCanvas();
    // Composes the screen and presents it, when something changed.
    void draw();
    // One frame of commands: at most one action.
    void update();

    // Paints the tile into the cell under the cursor, grid and canvas.
    void placeTile(uint32_t newTileNumber);

    void openMap();
    void loadMap(const char* path);
    // Ctrl+N: a new, untitled, empty map (asking first when the map is
    // modified); undo does not go back past it.
    void newMap();
    // Each map opened or saved from now on is recorded in memoryFile (none
    // when empty), for the next start in this folder.
    void rememberMapsIn(const std::string& memoryFile) { mMemoryFile = memoryFile; }
    // At start-up: opens map, saying why when it does not load (the map
    // then stays empty and untitled); without one, the map the memory file
    // names if it still loads, passed over in silence otherwise. A map
    // restored from a recovery file is kept.
    void openAtStart(const std::string& map);
    void saveMap();
    // Saves to the map's own file without a dialog; the save command when
    // the map has none.
    void saveAgain();
    void exportMap();

    // Take back the last step (stroke or command) or do it again; the
    // changed cells are drawn again as a rebuild draws them.
    void undo();
    void redo();
    // The cells differ from the ones last loaded or saved.
    bool isModified() const { return mDocument.isModified(); }
    const History& getHistory() const { return mDocument.history(); }

    // With a modified map, asks whether to save it first. True when the
    // caller may go on (saved, or the user does not want to save).
    bool confirmDiscard();

    // Polled once a frame: when the tileset's picture changed on disk, loads
    // it again and, if it loads, draws the map from its tiles (cells,
    // history, selection and view kept). True when the screen changed.
    bool reloadTilesetIfChanged();
    // Why the last reload was refused; empty once a picture loaded.
    const std::string& getReloadProblem() const { return mReloadProblem; }

    // Crash recovery (RecoveryFile); the first failed write of a run of
    // them is told in a box.
    void writeRecoveryIfDue();
    // Before a modal: the map written when it changed since the last write.
    void writeRecoveryNow() { mRecovery.writeIfChanged(mDocument); }
    void removeRecovery() { mRecovery.remove(); }
    // At start-up: offers, one at a time and newest first, the maps of
    // editors that ended without saving; a restored one ends the offers (the
    // rest wait for the next start), a declined one is kept aside.
    void offerRecovery();
    const RecoveryFile& getRecovery() const { return mRecovery; }

    const MapCells& getCells() const { return mDocument.cells(); }
    int32_t getCurrentTile() const { return mCurrentTile; }
    int32_t getScrollX() const { return mView.scrollX(); }
    int32_t getScrollY() const { return mView.scrollY(); }
    bool isDirty() const { return mDirty; }
    const Image& getCanvas() const { return mCanvases.full(); }
    // The canvas a zoom out of 2^shift (0, -1, -2) is drawn from.
    const Image& getShrunkCanvas(int32_t shift) const { return mCanvases.shrunk(shift); }
    int32_t getZoomShift() const { return mView.zoomShift(); }
    const Tileset& getTileset() const { return mTileset; }
    bool isPaletteOpen() const { return mPalette.isOpen(); }
    bool isGridShown() const { return mGridShown; }
    const SelectTool& getSelection() const { return mBlocks.selection(); }
    const StampTool& getStamp() const { return mBlocks.stamp(); }
    bool isKeyHelpShown() const { return mKeyHelp == KeyHelp::Shown || mKeyHelp == KeyHelp::Armed; }
    int32_t getPaletteScrollX() const { return mPalette.scroll().x; }
    int32_t getPaletteScrollY() const { return mPalette.scroll().y; }
    // The base name of the map file last saved or loaded; "untitled" before.
    const std::string& getFileName() const { return mDocument.fileName(); }

private:
    // One entry of update's table: when test succeeds, act is the frame's
    // action and no later entry is tested; act says whether the screen
    // changed.
    struct Command {
        bool (*test)(MapEditor& editor);
        bool (*act)(MapEditor& editor);
        bool button;  // a mouse button's: the held button goes on acting
    };
    static const Command kCommands[];

    void requestRedraw() { mDirty = true; }
    void loadBackground(const std::string& path);
    bool namesTile(int32_t number) const;
    void drawChanges(const std::vector<CellChange>& changes);
    // The save command; true when the map was written.
    bool saveWithDialog();
    // What a load tells the user: only a file that is no map (as Ctrl+O),
    // also one that cannot be read, or nothing.
    enum class LoadReport { Invalid, Every, Quiet };
    bool loadMapFile(const char* path, LoadReport report);
    // After a load or a save: the map's file is the document's now.
    // The status line's "N cells name no tile" for the map just loaded.
    void countMissingTiles();
    void fileChanged();

    // The actions of update's table.
    void pressButton(int button, int32_t number);
    void scrollWhileHeld();
    bool replaceAll();
    void floatPaletteBlock(const Rect& tiles);
    bool stepSelection();
    bool fileCommand();
    bool scrollPaletteByWheel();
    bool pick();
    bool fill();
    bool scrollByWheel();
    // Steps the zoom by this many levels about a point of the view; false
    // when it was at its end already.
    bool zoomBy(int32_t steps, plat::Point about);
    void endOfFrame(bool buttonActed);

    // What lies under the cursor: a cell of the map, or a tile of the open
    // palette; outlined on the view and named on the status line.
    struct Hover {
        bool onMap = false;
        Cell cell{0, 0};
        int32_t paletteTile = -1;
        bool operator==(const Hover& other) const
        {
            return onMap == other.onMap && cell == other.cell && paletteTile == other.paletteTile;
        }
    };
    // The key overlay (F1) stays until a key is pressed after the one that
    // showed it is up; that key, or button, then does nothing else until
    // every key is up.
    enum class KeyHelp { Hidden, Shown, Armed, Closing };
    bool keyHelpInput();
    Hover hoverAt(plat::Point pos) const;
    void trackCursor();
    void updateTitle();
    void drawGrid(Image& back) const;
    void drawLabels();
    void tilesetChanged();

    Tileset mTileset;
    MapCanvases mCanvases;
    Image mBackground;
    MapDocument mDocument;
    MapView mView;
    PaintTools mTools;
    Palette mPalette;
    BlockTools mBlocks;
    RecoveryFile mRecovery;
    TilesetWatch mTilesetWatch;
    std::string mTilesetPath;
    std::string mReloadProblem;
    int32_t mCurrentTile;
    Hover mHover;
    bool mGridShown = false;
    KeyHelp mKeyHelp = KeyHelp::Hidden;
    std::string mNotice;  // what the last command did, shown while the cursor stays
    // How many cells of the map last loaded name no tile, shown whenever
    // the cursor's line has nothing else to say, until the next load.
    std::string mLoadWarning;
    Hover mNoticeHover;
    std::string mTitle = kWindowTitle;  // the title last set
    std::string mMemoryFile;            // where the map last opened or saved is recorded
    bool mDirty;
    uint64_t mId;  // tells this editor's frames from another's in the back buffer
};

// The program: opens the window, starts the editor and runs the frame loop
// until the window is closed. The process exit code: 1 when the window
// cannot be created, otherwise 0.
int runEditor();

// runEditor in its parts, for tests that drive the program themselves.
// startEditor: the window and the editor, or null when the window cannot be
// created (then nothing is loaded).
MapEditor* startEditor();
// Watches the main loop from outside the program (the benchmarks). Every
// hook may be null and is given context.
struct LoopObserver {
    // A frame came due, before its work (whether the window is active or not).
    void (*dueFrame)(void* context) = nullptr;
    // Right before and right after an active window's frame draws (after its
    // update).
    void (*beforeDraw)(void* context) = nullptr;
    void (*afterDraw)(void* context) = nullptr;
    // False: the loop never rests between frames.
    bool mayRest = true;
    void* context = nullptr;
};

// One pass of the main loop: one waiting message, or else a frame when one
// is due (drawn when the window is active), or else a rest until the next
// frame is due or a message comes. False once the quit message is taken.
bool runLoopStep(MapEditor& editor, const LoopObserver* observer = nullptr);
// The loop until the quit message; the exit code, 0.
int runMainLoop(MapEditor& editor, const LoopObserver* observer = nullptr);
