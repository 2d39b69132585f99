// bkmtool's subcommands over files, apart from their command line. Each
// failure is reported on standard error as "bkmtool: FILE: reason"; the
// result is the process exit code: 0 done, 1 a bad input or a failed write.
#pragma once

#include "jovimage.h"
#include "mapfile.h"
#include "mapinput.h"
#include "picture.h"

#include <functional>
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

// A failure of one file, reported as "bkmtool: FILE: reason".
struct Failure {
    std::string file;
    std::string reason;
};
void report(const Failure& failure);

// Writes an output in one step, or to standard output for "-". textMode:
// line ends as the system writes text (CR LF on Windows), as the editor's
// export writes them; otherwise the bytes exactly. With unsyncedFolder the
// folder is not flushed: it receives the folder that syncFolder must flush
// before the output lasts (empty when none).
bool writeOutput(const std::string& path, const std::string& bytes, Failure& failure, bool textMode,
                 std::string* unsyncedFolder = nullptr);

// Makes outputs.folder when one is given and missing; false, reported, when
// it cannot be made.
bool prepareFolder(const Outputs& outputs);

// Runs work(i) for every input without a failure yet over up to threads
// threads.
void forEachInput(size_t count, std::vector<Failure>& failures, int threads,
                  const std::function<bool(size_t, Failure&)>& work);

// Reports the failures in input order; kExitFailed when there is one.
int reportAll(const std::vector<Failure>& failures);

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
