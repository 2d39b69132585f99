// The map being edited: its cells, their undo history, and the file they
// came from or went to. Knows nothing of the screen.
#pragma once

#include "celltools.h"
#include "history.h"
#include "mapfile.h"

#include <cstdint>
#include <string>
#include <vector>

enum class MapRead { Unreadable, Invalid, Read };

// A map file's cells; cells are untouched unless the result is Read. For
// Invalid, reason says why ("short cell data: 9988 of 20736 bytes"); for
// Unreadable, what the system said.
MapRead readMapFile(const char* path, MapCells& cells, std::string& reason);

// The last component of a path, after the last '/' or '\'.
std::string baseName(const std::string& path);

class MapDocument {
public:
    MapDocument() { mCells.fill(0); }

    const MapCells& cells() const { return mCells; }
    int32_t cell(Cell cell) const { return mCells[cellIndex(cell.column, cell.row)]; }
    // Sets one cell of the grid, recorded in the open step of the history.
    void setCell(Cell cell, int32_t number);

    History& history() { return mHistory; }
    const History& history() const { return mHistory; }
    bool isModified() const { return mHistory.isModified(); }
    // Take back the last step or do it again; changed lists the cells.
    bool undo(std::vector<CellChange>& changed) { return mHistory.undo(mCells, changed); }
    bool redo(std::vector<CellChange>& changed) { return mHistory.redo(mCells, changed); }

    // The base name of the file last saved or loaded; "untitled" before.
    const std::string& fileName() const { return mFileName; }
    bool hasFile() const { return mHasFile; }

    // The file saved to or loaded from last, as given; empty before.
    const std::string& filePath() const { return mFilePath; }

    // Replaces the cells with a map file's; on Read the history starts anew.
    MapRead load(const char* path, std::string& reason);
    // Writes the map file in one step (the old file stays until the new one
    // is complete); false with reason when it could not.
    bool save(const std::string& path, std::string& reason);
    // Cells from elsewhere (a recovery file) that belong to the file at path
    // (empty: untitled): a new history that matches no saved file.
    void restore(const MapCells& cells, const std::string& path);
    // A new, empty map without a file: every cell 0, the history anew.
    void startNew();

private:
    MapCells mCells;
    History mHistory;
    std::string mFileName = "untitled";
    bool mHasFile = false;
    std::string mFilePath;
};
