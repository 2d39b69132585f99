// bkmtool's subcommands over files, apart from their command line. Each
// failure is reported on standard error as "bkmtool: FILE: reason"; the
// result is the process exit code: 0 done, 1 a bad input or a failed write.
#pragma once

#include "jovimage.h"
#include "mapfile.h"
#include "mapinput.h"
#include "picture.h"

#include <optional>
#include <string>
#include <vector>

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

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
    std::optional<ScaleFilter> filter;  // default: box below 1, nearest above
};

int runInfo(const std::string& map, const MapReadOptions& read, const std::string& tileset);
int runExport(const std::vector<std::string>& maps, const MapReadOptions& read, const Outputs& outputs, int threads);
int runRender(const std::vector<std::string>& maps, const MapReadOptions& read, const RenderOptions& options,
              const Outputs& outputs, int threads);
// The output format comes from outputs.file's extension, or for a folder
// from folderExtension (".tmx", ".tmj", ...).
int runConvert(const std::vector<std::string>& inputs, const MapReadOptions& read, const Outputs& outputs,
               const std::string& folderExtension, const std::string& tileset, int threads);
