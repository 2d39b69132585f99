/*
 * Prints facts about one map, and turns batches of maps into text, PNG pictures or other map
 * formats. Exporting, rendering and converting go through runBatch, each handing it a function
 * that makes the bytes of one output. The batch runs in two passes over forEachInput, reading
 * first and writing second, with the checks on output names between them on the calling thread.
 * The passes share a vector of failures with one slot per input, where an empty reason means that
 * the input is still good. A tileset is loaded once, before the batch starts, and the threads only
 * read it.
 */
#include "commands.h"

#include "atomicfile.h"
#include "formats/bkmformat.h"
#include "formats/csvformat.h"
#include "formats/jsonformat.h"
#include "formats/tmxformat.h"
#include "jovutf8.h"
#include "mapcanvas.h"
#include "picture.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The editor's loader takes files up to this size.
constexpr size_t kMaxTilesetBytes = 0x7FFFFFFF;

// The tileset picture cut into tiles, as the editor cuts it.
struct LoadedTileset {
    // Owned here: the destructor deletes each tile, so nothing else may.
    TileImages tiles;
    int32_t width = 0;
    int32_t height = 0;
    // Has to be spelled out, because declaring the deleted copy constructor takes away the
    // implicit default one.
    LoadedTileset() = default;
    // A copy would hold the same pointers, and each tile would be deleted twice.
    LoadedTileset(const LoadedTileset&) = delete;
    LoadedTileset& operator=(const LoadedTileset&) = delete;
    ~LoadedTileset()
    {
        for (Image* tile : tiles)
            delete tile;
    }
};

// The loader's reason for a PNG it refuses, as a person reads it: a
// picture of another kind than the editor's, or a damaged file (a header
// that promises 8-bit RGBA, then fails).
std::string tilesetRefusal(const std::string& bytes, const std::string& reason)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    constexpr size_t kDepthOffset = 24;  // signature, chunk length and type, width, height
    constexpr size_t kColourOffset = 25;
    constexpr char kRgba = 6;
    // These reasons already explain themselves. rfind with position 0 tests only the start of the
    // text.
    if (reason.rfind("truncated", 0) == 0 || reason == "empty file")
        return reason;
    // The size test comes first: with more than 25 bytes, every offset looked at here exists.
    const bool rgbaHeader = bytes.size() > kColourOffset && bytes.compare(0, 8, kSignature, 8) == 0
                            && bytes.compare(12, 4, "IHDR") == 0 && bytes[kDepthOffset] == 8
                            && bytes[kColourOffset] == kRgba;
    // A reason about a limit or about memory says nothing of damage, so it is not called corrupt
    // even when the header is right.
    if (rgbaHeader && reason.find("over the") == std::string::npos && reason.rfind("out of memory", 0) != 0)
        return "corrupt (" + reason + ")";
    return "not a tileset the editor loads (a PNG of 8-bit RGBA): " + reason;
}

bool loadTileset(const std::string& path, LoadedTileset& tileset, std::string& reason)
{
    std::string bytes;
    uint64_t size = 0;
    // The limit is one byte above the maximum, to leave room for a file that is just too large to
    // show up in the size check below.
    if (!readInputFile(path, kMaxTilesetBytes + 1, bytes, size, reason))
        return false;
    if (size > kMaxTilesetBytes) {
        reason = "a file of " + std::to_string(size) + " bytes, larger than any picture the editor loads";
        return false;
    }
    Image picture;
    if (!picture.decodePNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), reason)) {
        reason = tilesetRefusal(bytes, reason);
        return false;
    }
    // Without this check the divisions below would silently drop a partial row or column at the
    // edge.
    if (picture.getWidth() % TILEWIDTH != 0 || picture.getHeight() % TILEHEIGHT != 0) {
        reason = "a picture of " + std::to_string(picture.getWidth()) + " x " + std::to_string(picture.getHeight())
                 + " pixels, not whole tiles of " + std::to_string(TILEWIDTH) + " x " + std::to_string(TILEHEIGHT);
        return false;
    }
    tileset.width = picture.getWidth();
    tileset.height = picture.getHeight();
    // Tiles are stored row by row, so a tile's index is row * columns + column: in a picture 10
    // tiles wide, row 2, column 3 is tile 23.
    for (int32_t row = 0; row < picture.getHeight() / TILEHEIGHT; ++row) {
        for (int32_t column = 0; column < picture.getWidth() / TILEWIDTH; ++column) {
            // The tile goes into the list before it is cut, so that the destructor frees it even
            // when cutting fails.
            tileset.tiles.push_back(new Image);
            if (!cutTile(picture, column, row, *tileset.tiles.back())) {
                reason = "out of memory for the tiles";
                return false;
            }
        }
    }
    return true;
}

// The folder's file for an input: its name with the extension replaced.
std::string outputIn(const std::string& folder, const std::string& input, const std::string& extension)
{
    // Only the file name survives: maps/a.bkm with ".txt" becomes a.txt in the folder. Inputs from
    // different folders can therefore end up with the same output.
    return (fs::path(folder) / fs::path(input).filename().replace_extension(extension)).string();
}

// The output of each input; a later input whose name collides with an
// earlier one's is a failure of its own.
std::vector<std::string> outputNames(const std::vector<std::string>& inputs, const Outputs& outputs,
                                     const std::string& extension, std::vector<Failure>& failures)
{
    std::vector<std::string> names;
    // Without a folder there is one name, whatever the number of inputs. runBatch looks up
    // names[i] for each input, so several inputs need a folder.
    if (outputs.folder.empty()) {
        names.push_back(outputs.file.empty() ? "-" : outputs.file);
        return names;
    }
    std::map<std::string, size_t> taken;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string name = outputIn(outputs.folder, inputs[i], extension);
        // emplace leaves an existing entry alone, so on a collision taken[name] still gives the
        // index of the first input with that name.
        if (!taken.emplace(name, i).second) {
            failures[i] = {inputs[i], "its output " + name + " is also that of " + inputs[taken[name]]};
            // The empty name keeps names in step with inputs; the failure just recorded keeps it
            // from being written to.
            name.clear();
        }
        names.push_back(name);
    }
    return names;
}

// What a batch makes of one map: the output's bytes, or false with reason.
using MakeOutput =
    std::function<bool(const MapInput& map, const std::string& output, std::string& bytes, std::string& reason)>;

// A subcommand over many maps: every map is read, every output is checked
// against every file read (the maps, the files they name, and others), and
// only then is each output made and written. Each failure is the input's
// own; the others are still done. The exit code.
int runBatch(const std::vector<std::string>& inputs, const MapReadOptions& read, const Outputs& outputs,
             const std::string& extension, const std::vector<std::string>& otherInputs, int threads, bool textMode,
             const MakeOutput& make)
{
    // Failures, maps and names share the input's index. Each worker writes only the slots of the
    // index it took, so the vectors need no lock but must not be resized while workers run.
    std::vector<Failure> failures(inputs.size());
    std::vector<MapInput> maps(inputs.size());
    forEachInput(inputs.size(), failures, threads, [&](size_t i, Failure& failure) {
        failure.file = inputs[i] == "-" ? kStandardInput : inputs[i];
        return readMap(inputs[i], read, maps[i], failure.reason);
    });
    // All reading has ended by now, so the set covers the files of every map. Checking map by map
    // could let an early output destroy a later input.
    InputFiles readFiles;
    readFiles.add(otherInputs);
    for (const MapInput& map : maps)
        readFiles.add(map.files);
    const std::vector<std::string> names = outputNames(inputs, outputs, extension, failures);
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Standard output has no file to compare with.
        if (!failures[i].reason.empty() || names[i] == "-")
            continue;
        if (const std::string* input = readFiles.find(names[i]))
            failures[i] = {names[i], "would write over its input " + *input};
    }
    if (!prepareFolder(outputs))
        return kExitFailed;
    // The second pass skips whatever failed in reading, by a name collision or by the check
    // against the inputs.
    forEachInput(inputs.size(), failures, threads, [&](size_t i, Failure& failure) {
        std::string bytes;
        failure.file = maps[i].name;
        // Nothing is written when make returns false. The failure then carries the map's name,
        // while a failed write replaces it with the name of the output.
        return make(maps[i], names[i], bytes, failure.reason) && writeOutput(names[i], bytes, failure, textMode);
    });
    return reportAll(failures);
}

const char* formatName(MapFormat format)
{
    switch (format) {
    case MapFormat::Bkm: return "bkm";
    case MapFormat::Tmx: return "tmx";
    case MapFormat::Json: return "json";
    case MapFormat::Csv: return "csv";
    // Leaves the switch for the "?" below.
    case MapFormat::Unknown: break;
    }
    return "?";
}

// A Tiled map names its tileset by a path inside its text: UTF-8 (XML and
// JSON hold nothing else) and, in XML, no control characters, which XML 1.0
// cannot hold even escaped. Anything else would change the path, so it is
// refused rather than written otherwise.
bool pathFitsTiledMap(const std::string& path, MapFormat format, std::string& reason)
{
    // The repaired copy differs from the path only when there was something to repair. The message
    // shows the copy, not the raw bytes.
    const std::string shown = utf8::repaired(path.data(), path.size());
    if (shown != path) {
        reason = "the tileset's path " + shown + " is not UTF-8, which a Tiled map cannot hold; rename the file";
        return false;
    }
    // The cast matters where char is signed: the byte 0xC3 of a UTF-8 letter would be -61, below
    // 0x20, and pass for a control character. Tab and line feed are let through; a carriage return
    // is not.
    const bool control =
        std::any_of(path.begin(), path.end(), [](char c) { return uint8_t(c) < 0x20 && c != '\t' && c != '\n'; });
    if (format == MapFormat::Tmx && control) {
        reason = "the tileset's path holds a control character, which a .tmx cannot hold; rename the file";
        return false;
    }
    return true;
}

}  // namespace

void report(const Failure& failure)
{
    std::fprintf(stderr, "bkmtool: %s: %s\n", failure.file.c_str(), failure.reason.c_str());
}

bool writeOutput(const std::string& path, const std::string& bytes, Failure& failure, bool textMode,
                 std::string* unsyncedFolder)
{
    if (path == "-") {
#ifdef _WIN32
        // What is already buffered has to leave under the old mode before the mode changes.
        std::fflush(stdout);
        _setmode(_fileno(stdout), textMode ? _O_TEXT : _O_BINARY);
#endif
        // fwrite may only fill the buffer, so a full disk can show up as late as the flush. Both
        // must succeed.
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
            failure = {"standard output", std::strerror(errno)};
            return false;
        }
        return true;
    }
    std::string reason;
    const bool written = unsyncedFolder ? plat::replaceFileInBatch(path.c_str(), bytes.data(), bytes.size(), textMode,
                                                                   *unsyncedFolder, reason)
                                        : writeFileAtomically(path, bytes.data(), bytes.size(), reason, textMode);
    if (!written) {
        failure = {path, reason};
        return false;
    }
    return true;
}

// The vector must already hold count entries. Work may run on several threads at once, though
// never twice for the same index, so whatever else it shares must stand concurrent use.
void forEachInput(size_t count, std::vector<Failure>& failures, int threads,
                  const std::function<bool(size_t, Failure&)>& work)
{
    // Hands each index to exactly one worker; a slow input holds up only the thread that took it.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // Each worker stops at the first index past the end, so 3 inputs on 2 threads leave the
        // counter at 5. With no inputs the loop ends at once.
        for (size_t i = next++; i < count; i = next++) {
            if (!failures[i].reason.empty())
                continue;
            // Kept local and copied out only on failure, so a reason left behind by work that
            // succeeded is dropped.
            Failure failure;
            // An empty reason would read as success in the vector, hence the placeholder.
            if (!work(i, failure))
                failures[i] = failure.reason.empty() ? Failure{"?", "failed"} : failure;
        }
    };
    // The calling thread counts as one of the pool: 10 inputs on 4 threads start 3 helpers, 2
    // inputs on 8 threads start one. Zero or a negative number means one thread.
    const size_t pool = std::min(count, size_t(std::max(threads, 1)));
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < pool; ++t)
        helpers.emplace_back(worker);
    worker();
    // The helpers use this function's local variables by reference, so they must end before it
    // returns. The caller may then read the failures without a lock.
    for (std::thread& helper : helpers)
        helper.join();
}

int reportAll(const std::vector<Failure>& failures)
{
    int code = kExitDone;
    for (const Failure& failure : failures) {
        if (!failure.reason.empty()) {
            report(failure);
            code = kExitFailed;
        }
    }
    return code;
}

bool prepareFolder(const Outputs& outputs)
{
    if (outputs.folder.empty())
        return true;
    std::error_code error;
    fs::create_directories(outputs.folder, error);
    // The error is tested instead of the return value, which is also false when the folder already
    // exists.
    if (error) {
        report({outputs.folder, error.message()});
        return false;
    }
    return true;
}

int runInfo(const std::string& path, const MapReadOptions& read, const std::string& tilesetPath)
{
    MapInput map;
    std::string reason;
    if (!readMap(path, read, map, reason)) {
        report({map.name, reason});
        return kExitFailed;
    }
    LoadedTileset tileset;
    // Loaded before the first line is printed, so a bad tileset leaves no half report on standard
    // output.
    if (!tilesetPath.empty() && !loadTileset(tilesetPath, tileset, reason)) {
        report({tilesetPath, reason});
        return kExitFailed;
    }
    std::printf("file: %s\n", map.name.c_str());
    std::printf("format: %s\n", formatName(map.format));
    if (map.format == MapFormat::Bkm) {
        // Without the cast to uint8_t, a byte of 0xFF would print as 4294967295 where char is
        // signed.
        auto byteAt = [&](size_t i) { return unsigned(uint8_t(map.header[i])); };
        std::printf("version: %u\n", kMapVersion);
        std::printf("block info: %u %u %u %u\n", byteAt(4), byteAt(5), byteAt(6), byteAt(7));
        std::printf("data size: %u\n", kMapDataSize);
    }
    std::printf("cells: %d (%d columns x %d rows)\n", kCellCount, MAPCOLUMNS, MAPROWS);
    // When the count is not exact it is a lower bound, and is printed as one.
    if (map.trailing > 0)
        std::printf("bytes after the cells: %s%llu (ignored)\n", map.trailingExact ? "" : "at least ",
                    (unsigned long long)map.trailing);
    // An ordered map, so the tile numbers are listed in ascending order. A number seen for the
    // first time starts at 0.
    std::map<int32_t, int32_t> counts;
    for (int32_t cell : map.cells)
        ++counts[cell];
    std::printf("tile numbers: %zu\n", counts.size());
    for (const auto& [number, count] : counts)
        std::printf("  tile %d: %d cells\n", number, count);
    if (!tilesetPath.empty()) {
        const int32_t tileCount = int32_t(tileset.tiles.size());
        std::printf("tileset: %s, %d tiles (%d x %d)\n", tilesetPath.c_str(), tileCount, tileset.width / TILEWIDTH,
                    tileset.height / TILEHEIGHT);
        // Gathered first because the total is printed ahead of the list.
        std::vector<std::string> missing;
        for (int32_t row = 0; row < MAPROWS; ++row)
            for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
                const int32_t number = map.cells[cellIndex(column, row)];
                // Valid numbers run from 0 to tileCount - 1: with 100 tiles, 99 is the last and
                // 100 is reported.
                if (number < 0 || number >= tileCount)
                    missing.push_back("  column " + std::to_string(column) + ", row " + std::to_string(row) + ": "
                                      + std::to_string(number));
            }
        std::printf("cells naming no tile: %zu\n", missing.size());
        for (const std::string& line : missing)
            std::printf("%s\n", line.c_str());
    }
    // The results of printf are not looked at; a failure to write what is still buffered turns
    // into the exit code here.
    if (std::fflush(stdout) != 0) {
        report({"standard output", std::strerror(errno)});
        return kExitFailed;
    }
    return kExitDone;
}

int runExport(const std::vector<std::string>& maps, const MapReadOptions& read, const Outputs& outputs, int threads)
{
    // The true asks for text mode, which gives the system's own line ends. Making the text reports
    // no failure, so only reading and writing can fail an input.
    return runBatch(maps, read, outputs, ".txt", {}, threads, true,
                    [](const MapInput& map, const std::string&, std::string& bytes, std::string&) {
                        bytes = exportMapText(map.cells);
                        return true;
                    });
}

int runRender(const std::vector<std::string>& maps, const MapReadOptions& read, const RenderOptions& options,
              const Outputs& outputs, int threads)
{
    LoadedTileset tileset;
    std::string reason;
    if (!loadTileset(options.tileset, tileset, reason)) {
        report({options.tileset, reason});
        return kExitFailed;
    }
    // Right and bottom are exclusive, so columns 2 to 5 are 3 tiles wide.
    const int32_t width = (options.cells.right - options.cells.left) * TILEWIDTH;
    const int32_t height = (options.cells.bottom - options.cells.top) * TILEHEIGHT;
    // An explicit filter wins. A scale of exactly 1 counts as not shrinking and gets Nearest.
    const ScaleFilter filter = options.filter.value_or(options.scale < 1.0 ? ScaleFilter::Box : ScaleFilter::Nearest);
    // The tileset is passed as a further input so that no picture can be written over it.
    // Capturing by reference is sound because runBatch joins its threads before it returns.
    return runBatch(maps, read, outputs, ".png", {options.tileset}, threads, false,
                    [&](const MapInput& map, const std::string&, std::string& png, std::string& why) {
                        // Each call has its own canvas, since several maps may be drawn at once.
                        Image canvas;
                        if (!canvas.create(width, height, 4)) {
                            why = "out of memory for the canvas";
                            return false;
                        }
                        // Cells are drawn at full size; the scaled width and height come in only
                        // when the PNG is encoded.
                        drawCells(canvas, map.cells, tileset.tiles, options.cells);
                        return encodeScaledPng(canvas, scaledSide(width, options.scale),
                                               scaledSide(height, options.scale), filter, png, why);
                    });
}

int runConvert(const std::vector<std::string>& inputs, const MapReadOptions& read, const Outputs& outputs,
               const std::string& folderExtension, const std::string& tilesetPath, int threads)
{
    const std::string extension =
        outputs.folder.empty() ? fs::path(outputs.file).extension().string() : folderExtension;
    // The "x" turns the extension into a file name: for std::filesystem a bare ".tmx" is a name
    // with no extension.
    const MapFormat format = formatOf("x" + extension);
    // A Tiled map refers to its tileset image, which gives the tile count.
    const bool needsTileset = format == MapFormat::Tmx || format == MapFormat::Json;
    LoadedTileset tileset;
    std::string reason;
    if (needsTileset && !loadTileset(tilesetPath, tileset, reason)) {
        report({tilesetPath, reason + " (the tileset; name it with -t)"});
        return kExitFailed;
    }
    // Listed only when it is read, so that the check against overwriting covers it.
    std::vector<std::string> otherInputs;
    if (needsTileset)
        otherInputs.push_back(tilesetPath);
    return runBatch(
        inputs, read, outputs, extension, otherInputs, threads, false,
        [&](const MapInput& map, const std::string& output, std::string& text, std::string& why) {
            if (format == MapFormat::Csv) {
                text = writeCsv(map.cells);
                return true;
            }
            if (format == MapFormat::Bkm) {
                text = writeBkm(map.cells);
                return true;
            }
            // Only the Tiled formats get this far, and for them the tileset has been loaded, so
            // the tile count is real.
            if (!cellsFitTileset(map.cells, int32_t(tileset.tiles.size()), why))
                return false;
            TilesetImage image;
            // The image path is written relative to the folder of the output, so it is worked out
            // for each map. Standard output has no folder; the made-up name "x" stands for a file
            // in the current one.
            const fs::path outputFolder =
                fs::absolute(output == "-" ? fs::path("x") : fs::path(output)).lexically_normal().parent_path();
            const fs::path tilesetFile = fs::absolute(tilesetPath).lexically_normal();
            // For an output /work/out/a.tmx and a tileset /work/art/t.png this gives ../art/t.png.
            // Where no relative path exists, as between two Windows drives, the absolute one is
            // kept. generic_string writes forward slashes on every system.
            image.source = tilesetFile.lexically_proximate(outputFolder).generic_string();
            image.name = fs::path(tilesetPath).stem().string();
            image.width = tileset.width;
            image.height = tileset.height;
            // Checks the path as it will be written, so odd characters in a parent folder matter
            // only if they end up in it.
            if (!pathFitsTiledMap(image.source, format, why))
                return false;
            text = format == MapFormat::Tmx ? writeTmx(map.cells, image) : writeTiledJson(map.cells, image);
            return true;
        });
}
