// bkmtool's subcommands over files, apart from their command line. Each
// failure is reported on standard error as "bkmtool: FILE: reason"; the
// result is the process exit code: 0 done, 1 a bad input or a failed write.
#pragma once

#include "formats/tiledmap.h"
#include "jovimage.h"
#include "mapfile.h"

#include <string>
#include <vector>

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The file formats, from a name's extension (any case).
enum class MapFormat { Unknown, Bkm, Tmx, Json, Csv };
MapFormat formatOf(const std::string& path);
const char* extensionOf(MapFormat format);  // ".bkm", ...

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
