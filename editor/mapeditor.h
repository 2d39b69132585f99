// The editor: the map being edited, its canvas and the screen around it.
#pragma once

#include "history.h"
#include "jovimage.h"
#include "mapfile.h"
#include "tileset.h"

#include <cstdint>
#include <vector>

// The part of the canvas the map view shows, in pixels.
constexpr int32_t VIEWWIDTH = 594;
constexpr int32_t VIEWHEIGHT = 668;

class MapEditor {
public:
    // The program's one editor, built on the first call. Needs the window.
    static MapEditor* getInstance();

    // Tests build editors of their own; the program uses getInstance.
    MapEditor();
    ~MapEditor();
    MapEditor(const MapEditor&) = delete;
    MapEditor& operator=(const MapEditor&) = delete;

    // Loads the tileset and the background and draws the canvas.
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
    void saveMap();
    void exportMap();

    // Take back the last step (stroke or command) or do it again; the
    // changed cells are drawn again as a rebuild draws them.
    void undo();
    void redo();
    // The cells differ from the ones last loaded or saved.
    bool isModified() const { return mHistory.isModified(); }
    const History& getHistory() const { return mHistory; }

    // With a modified map, asks whether to save it first. True when the
    // caller may go on (saved, or the user does not want to save).
    bool confirmDiscard();

    // Crash recovery: the map is written to kRecoveryPath now and then while
    // it is modified; the file goes away once the map is saved, loaded or
    // left unmodified, and at a normal exit (only a file this session wrote
    // or found at start-up).
    static constexpr const char* kRecoveryPath = ".recovery.bkm";
    static constexpr double kRecoveryInterval = 10.0;  // seconds between two writes at most this often
    void writeRecoveryIfDue();
    void removeRecovery();
    // At start-up: offers to restore a map left by a session that ended
    // without saving; a recovery file that is not a map is removed.
    void offerRecovery();

    const MapCells& getCells() const { return mCells; }
    int32_t getCurrentTile() const { return mCurrentTile; }
    int32_t getScrollX() const { return mScrollX; }
    int32_t getScrollY() const { return mScrollY; }
    bool isDirty() const { return mDirty; }
    const Image& getCanvas() const { return mCanvas; }
    const Tileset& getTileset() const { return mTileset; }

private:
    bool namesTile(int32_t number) const;
    // Draws one cell as rebuildCanvas draws it: tile 0, then the cell's tile.
    void drawCell(int32_t column, int32_t row);
    void drawChanges(const std::vector<CellChange>& changes);
    // A stroke is one step: it lasts while the button that began it is down.
    void continueStroke(int button);
    void endStrokeIfReleased();
    // The save command; true when the map was written.
    bool saveWithDialog();
    // The map now matches a file: nothing to undo, no recovery needed.
    void startHistory();

    Tileset mTileset;
    Image mCanvas;
    Image mBackground;
    MapCells mCells;
    int32_t mCurrentTile;
    int32_t mPanelX;
    int32_t mPanelY;
    int32_t mScrollX;
    int32_t mScrollY;
    int32_t mViewX;
    int32_t mViewY;
    int32_t mCanvasWidth;
    int32_t mCanvasHeight;
    bool mDirty;
    History mHistory;
    int mStrokeButton;          // the virtual key of the open stroke, 0 for none
    double mLastRecoveryWrite;  // seconds on the performance counter
    uint64_t mRecoveryRevision; // the history revision the recovery file holds
    bool mRecoveryWritten;
};

// The program: opens the window, starts the editor and runs the frame loop
// until the window is closed. The process exit code: 1 when the window
// cannot be created, otherwise 0.
int runEditor();

// runEditor in its parts, for tests that drive the program themselves.
// startEditor: the window and the editor, or null when the window cannot be
// created (then nothing is loaded).
MapEditor* startEditor();
// One pass of the main loop: one waiting message, or else a frame when one
// is due and the window is active. False once the quit message is taken.
bool runLoopStep(MapEditor& editor);
// The loop until the quit message; the exit code, 0.
int runMainLoop(MapEditor& editor);
