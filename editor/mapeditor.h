// The editor: the map being edited, its canvas and the screen around it.
#pragma once

#include "jovimage.h"
#include "mapfile.h"
#include "tileset.h"

#include <cstdint>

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

    const MapCells& getCells() const { return mCells; }
    int32_t getCurrentTile() const { return mCurrentTile; }
    int32_t getScrollX() const { return mScrollX; }
    int32_t getScrollY() const { return mScrollY; }
    bool isDirty() const { return mDirty; }
    const Image& getCanvas() const { return mCanvas; }
    const Tileset& getTileset() const { return mTileset; }

private:
    bool namesTile(int32_t number) const;
    void drawMissingMark(int32_t column, int32_t row);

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
