// bkmtool's subcommands over files, apart from their command line. Each
// failure is reported on standard error as "bkmtool: FILE: reason"; the
// result is the process exit code: 0 done, 1 a bad input or a failed write.
#pragma once

#include "formats/tiledmap.h"
#include "jovimage.h"
#include "mapfile.h"

#include <functional>
#include <string>
#include <vector>

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The file formats, from a name's extension (any case).
enum class MapFormat { Unknown, Bkm, Tmx, Json, Csv };
MapFormat formatOf(const std::string& path);
const char* extensionOf(MapFormat format);  // ".bkm", ...

// A failure of one file, reported as "bkmtool: FILE: reason".
struct Failure {
    std::string file;
    std::string reason;
};
void report(const Failure& failure);

// A map in any input format, by its extension; a name without a known one
// (such as git's temporary files) is read as a map file.
bool readCells(const std::string& path, MapCells& cells, std::string& reason);

// Writes an output in one step, or to standard output for "-", refusing to
// replace any of inputs. textMode: line ends as the system writes text
// (CR LF on Windows), as the editor's export writes them; otherwise the
// bytes exactly.
bool writeOutput(const std::string& path, const void* data, size_t size, const std::vector<std::string>& inputs,
                 Failure& failure, bool textMode = false);

// The external tileset a Tiled map names, in the format its name says: TSX
// when it ends in .tsx, otherwise Tiled's JSON tileset. The TilesetReader
// that the TMX and JSON map readers are given.
bool readExternalTileset(const std::string& source, const FileReader& readFile, TiledTileset& tileset,
                         std::string& reason);

// Where outputs go: one named file (or "-" for standard output) for one
// input, or a folder for any number of them, named after each input.
struct Outputs {
    std::string file;
    std::string folder;
};

// Makes outputs.folder when one is given and missing; false, reported, when
// it cannot be made.
bool prepareFolder(const Outputs& outputs);

// Runs work(i) for every input over up to threads threads, then reports the
// failures in input order. The exit code.
int runAll(const std::vector<std::string>& inputs, std::vector<Failure>& failures, int threads,
           const std::function<bool(size_t, Failure&)>& work);

struct RenderOptions {
    std::string tileset;
    Rect cells;  // cells to draw, right and bottom exclusive
    double scale = 1.0;
};

int runInfo(const std::string& map, const std::string& tileset);
int runExport(const std::vector<std::string>& maps, const Outputs& outputs, int threads);
int runRender(const std::vector<std::string>& maps, const RenderOptions& options, const Outputs& outputs, int threads);
// The output format comes from outputs.file's extension, or is given for a
// folder.
int runConvert(const std::vector<std::string>& inputs, const Outputs& outputs, MapFormat folderFormat,
               const std::string& tileset, int threads);
