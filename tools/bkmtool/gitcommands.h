// bkmtool's subcommands for maps kept in git: the cells two maps differ in,
// a text form for git diff's textconv, and a three-way merge cell by cell
// that works as a git merge driver. A map has one tile number per cell, so
// a cell is named by its column and row alone.
#pragma once

#include "mapfile.h"
#include "mapinput.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// diff and merge exit as diff(1) does: 0 the same (merged cleanly), 1
// different (conflicts), 2 trouble (an input that cannot be read, an
// output that cannot be written).
constexpr int kExitSame = 0;
constexpr int kExitDifferent = 1;
constexpr int kExitTrouble = 2;

struct CellChange {
    int32_t column = 0;
    int32_t row = 0;
    int32_t from = 0;
    int32_t to = 0;
};

// The cells that differ, row by row (top to bottom, left to right).
std::vector<CellChange> diffCells(const MapCells& a, const MapCells& b);

// One line per row, top to bottom: "row 40:" and the row's tile numbers,
// each right-aligned in three places after a space, so that a column lines
// up from row to row and git diff --word-diff shows each changed cell.
std::string textForm(const MapCells& cells);

struct CellConflict {
    int32_t column = 0;
    int32_t row = 0;
    int32_t base = 0;
    int32_t ours = 0;
    int32_t theirs = 0;
};

// The three-way merge: a cell changed on one side takes that side, changed
// the same way on both that value; changed differently it is a conflict
// (row by row into conflicts) and takes conflictTile, or ours without one.
MapCells mergeCells(const MapCells& base, const MapCells& ours, const MapCells& theirs,
                    std::optional<int32_t> conflictTile, std::vector<CellConflict>& conflicts);

struct MergeJob {
    std::string base;
    std::string ours;
    std::string theirs;
    std::string output;  // may be ours (the merge driver's case), never base or theirs
};

// False for an output named as a Tiled map, which merge does not write.
bool mergeOutputFormatKnown(const std::string& output);

// The merged map's format: .csv a CSV grid, .bkm a map file; a name
// without either (git's temporary files have none) takes OURS' format, a
// CSV grid or a map file. Unknown for a Tiled OURS there.
MapFormat mergeOutputFormat(const std::string& output, MapFormat ours);

// The maps are read by read's rules; "-" is standard input.
int runDiff(const std::string& a, const std::string& b, const MapReadOptions& read);
int runTextconv(const std::string& map, const MapReadOptions& read);
// The jobs over up to threads threads, their outputs in folder when one is
// given (made if missing). Every triple is read before anything is written;
// an output that is a file some job reads (other than its own OURS) fails
// its job. With several jobs each conflict line starts with its output's
// name.
int runMerge(const std::vector<MergeJob>& jobs, const std::string& folder, const MapReadOptions& read,
             std::optional<int32_t> conflictTile, int threads);
