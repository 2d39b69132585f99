// The editor: the map being edited, its canvas and the screen around it.
#pragma once

#include "celltools.h"
#include "history.h"
#include "jovimage.h"
#include "mapfile.h"
#include "tileset.h"

#include <cstdint>
#include <string>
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
    bool isPaletteOpen() const { return mPaletteOpen; }
    int32_t getPaletteScrollX() const { return mPaletteScrollX; }
    int32_t getPaletteScrollY() const { return mPaletteScrollY; }
    // The base name of the map file last saved or loaded; "untitled" before.
    const std::string& getFileName() const { return mFileName; }

    // The palette's layout: tiles in the tileset picture's order, each in a
    // cell of kPalettePitch pixels with a kPaletteGap border around it.
    static constexpr int32_t kPaletteGap = 2;
    static constexpr int32_t kPalettePitch = TILEWIDTH + kPaletteGap;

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

    // Painting tools (tools.cpp).
    // The grid cell under a client position, or false when the position is
    // left of or above the view (where nothing paints).
    bool cellAt(plat::Point pos, Cell& cell) const;
    bool cursorOverView(plat::Point pos) const;
    void paintCell(Cell cell, int32_t number);
    void leftButton();
    void rightButton();
    void strokeTo(int32_t number);
    void dragRectangle(int32_t number);
    bool finishRectangle();
    bool toolCommands();
    void endOfFrame(bool buttonActed);
    void pickTile();
    void fillRegionUnderCursor();
    void scrollWheel(int32_t notchesX, int32_t notchesY);
    void scrollMap(int32_t dx, int32_t dy);
    void openPalette();
    void closePalette();
    void scrollPalette(int32_t dx, int32_t dy);
    void clickPalette();
    int32_t paletteWidth() const;
    int32_t paletteHeight() const;
    void drawPalette(Image& back) const;
    void drawRectangleOutline(Image& back) const;
    // The box the caption and the status line are drawn in.
    Rect labelArea() const;
    void drawLabels();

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

    // A stroke: the cell the held button painted on the previous frame.
    bool mStroking = false;
    Cell mStrokeCell{0, 0};
    int32_t mStrokeNumber = 0;
    // A rectangle being dragged with Shift: press cell, current cell, number.
    bool mRectDragging = false;
    Cell mRectStart{0, 0};
    Cell mRectEnd{0, 0};
    int32_t mRectNumber = 0;
    // After a click into the palette the buttons do nothing until let go.
    bool mButtonsIgnored = false;
    bool mPaletteOpen = false;
    int32_t mPaletteScrollX = 0;
    int32_t mPaletteScrollY = 0;
    std::string mFileName = "untitled";
    History mHistory;
    int mStrokeButton;          // the virtual key of the open stroke, 0 for none
    double mLastRecoveryWrite;  // seconds on the performance counter
    uint64_t mRecoveryRevision; // the history revision the recovery file holds
    bool mRecoveryWritten;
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
// One pass of the main loop: one waiting message, or else a frame when one
// is due (drawn when the window is active), or else a rest until the next
// frame is due or a message comes. False once the quit message is taken.
bool runLoopStep(MapEditor& editor);
// The loop until the quit message; the exit code, 0.
int runMainLoop(MapEditor& editor);
