#include "commands.h"

#include "atomicfile.h"
#include "formats/bkmformat.h"
#include "formats/csvformat.h"
#include "formats/jsonformat.h"
#include "formats/tmxformat.h"
#include "mapcanvas.h"
#include "mapfile.h"
#include "picture.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Larger than any map in any of the formats: a TMX of 64 x 81 cells with
// every gid at ten digits is under 60 kB.
constexpr size_t kMaxTextFileBytes = size_t(16) << 20;

// Reads at most limit bytes; size receives the whole file's size.
bool readFile(const std::string& path, size_t limit, std::string& bytes, uint64_t& size, std::string& reason)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(plat::openFile(path.c_str(), "rb"), std::fclose);
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.assign(limit, '\0');
    const size_t got = std::fread(bytes.data(), 1, limit, file.get());
    if (std::ferror(file.get())) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.resize(got);
    size = got;
    if (got == limit) {
        char more[4096];
        size_t extra;
        while ((extra = std::fread(more, 1, sizeof more, file.get())) > 0)
            size += extra;
    }
    return true;
}

bool readTextFile(const std::string& path, std::string& text, std::string& reason)
{
    uint64_t size = 0;
    if (!readFile(path, kMaxTextFileBytes + 1, text, size, reason))
        return false;
    if (size > kMaxTextFileBytes) {
        reason = "a file of " + std::to_string(size) + " bytes, larger than any map (the limit is 16 MiB)";
        return false;
    }
    return true;
}

// A map file by the editor's rules. bytes receives what a load reads (the
// header and cells), size the whole file's size.
bool readBkmFile(const std::string& path, MapCells& cells, std::string& bytes, uint64_t& size, std::string& reason)
{
    return readFile(path, kMapFileSize, bytes, size, reason) && readBkm(bytes, cells, reason);
}

bool readBkmFile(const std::string& path, MapCells& cells, std::string& reason)
{
    std::string bytes;
    uint64_t size = 0;
    return readBkmFile(path, cells, bytes, size, reason);
}

}  // namespace

void report(const Failure& failure)
{
    std::fprintf(stderr, "bkmtool: %s: %s\n", failure.file.c_str(), failure.reason.c_str());
}

bool readCells(const std::string& path, MapCells& cells, std::string& reason)
{
    const MapFormat format = formatOf(path);
    if (format == MapFormat::Bkm || format == MapFormat::Unknown)
        return readBkmFile(path, cells, reason);
    std::string text;
    if (!readTextFile(path, text, reason))
        return false;
    if (format == MapFormat::Csv)
        return readCsv(text, cells, reason);
    // An external tileset is named relative to the map's folder.
    const fs::path folder = fs::path(path).parent_path();
    const FileReader reader = [&](const std::string& name, std::string& content, std::string& why) {
        return readTextFile((folder / name).string(), content, why);
    };
    TiledMap map;
    const bool read = format == MapFormat::Tmx ? readTmx(text, reader, readExternalTileset, map, reason)
                                               : readTiledJson(text, reader, readExternalTileset, map, reason);
    return read && cellsOfTiledMap(map, cells, reason);
}

namespace {

bool isSameFile(const std::string& output, const std::string& input)
{
    std::error_code error;
    return fs::exists(output, error) && fs::equivalent(output, input, error);
}

}  // namespace

bool writeOutput(const std::string& path, const void* data, size_t size, const std::vector<std::string>& inputs,
                 Failure& failure, bool textMode)
{
    if (path == "-") {
#ifdef _WIN32
        std::fflush(stdout);
        _setmode(_fileno(stdout), textMode ? _O_TEXT : _O_BINARY);
#endif
        if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) {
            failure = {"standard output", std::strerror(errno)};
            return false;
        }
        return true;
    }
    for (const std::string& input : inputs) {
        if (isSameFile(path, input)) {
            failure = {path, "is an input; bkmtool never writes over its input"};
            return false;
        }
    }
    std::string reason;
    if (!writeFileAtomically(path, data, size, reason, textMode)) {
        failure = {path, reason};
        return false;
    }
    return true;
}

namespace {

// The tileset picture cut into tiles, as the editor cuts it.
struct LoadedTileset {
    TileImages tiles;
    int32_t width = 0;
    int32_t height = 0;
    LoadedTileset() = default;
    LoadedTileset(const LoadedTileset&) = delete;
    LoadedTileset& operator=(const LoadedTileset&) = delete;
    ~LoadedTileset()
    {
        for (Image* tile : tiles)
            delete tile;
    }
};

bool loadTileset(const std::string& path, LoadedTileset& tileset, std::string& reason)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(plat::openFile(path.c_str(), "rb"), std::fclose);
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    file.reset();
    Image picture;
    if (!picture.loadPNG(path.c_str(), reason)) {
        reason = "not a tileset the editor loads (a PNG of 8-bit RGBA): " + reason;
        return false;
    }
    if (picture.getWidth() % TILEWIDTH != 0 || picture.getHeight() % TILEHEIGHT != 0) {
        reason = "a picture of " + std::to_string(picture.getWidth()) + " x " + std::to_string(picture.getHeight())
                 + " pixels, not whole tiles of " + std::to_string(TILEWIDTH) + " x " + std::to_string(TILEHEIGHT);
        return false;
    }
    tileset.width = picture.getWidth();
    tileset.height = picture.getHeight();
    for (int32_t row = 0; row < picture.getHeight() / TILEHEIGHT; ++row) {
        for (int32_t column = 0; column < picture.getWidth() / TILEWIDTH; ++column) {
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
std::string outputIn(const std::string& folder, const std::string& input, const char* extension)
{
    return (fs::path(folder) / fs::path(input).filename().replace_extension(extension)).string();
}

// The output of each input; a later input whose name collides with an
// earlier one's is a failure of its own.
std::vector<std::string> outputNames(const std::vector<std::string>& inputs, const Outputs& outputs,
                                     const char* extension, std::vector<Failure>& failures)
{
    std::vector<std::string> names;
    if (outputs.folder.empty()) {
        names.push_back(outputs.file.empty() ? "-" : outputs.file);
        return names;
    }
    std::map<std::string, size_t> taken;
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::string name = outputIn(outputs.folder, inputs[i], extension);
        if (!taken.emplace(name, i).second) {
            failures[i] = {inputs[i], "its output " + name + " is also that of " + inputs[taken[name]]};
            name.clear();
        }
        names.push_back(name);
    }
    return names;
}

}  // namespace

int runAll(const std::vector<std::string>& inputs, std::vector<Failure>& failures, int threads,
           const std::function<bool(size_t, Failure&)>& work)
{
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < inputs.size(); i = next++) {
            if (!failures[i].reason.empty())
                continue;
            Failure failure;
            if (!work(i, failure))
                failures[i] = failure.reason.empty() ? Failure{inputs[i], "failed"} : failure;
        }
    };
    const size_t count = std::min(inputs.size(), size_t(std::max(threads, 1)));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < count; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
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
    if (error) {
        report({outputs.folder, error.message()});
        return false;
    }
    return true;
}

bool readExternalTileset(const std::string& source, const FileReader& readFile, TiledTileset& tileset,
                         std::string& reason)
{
    std::string text;
    bool read = readFile(source, text, reason);
    if (read && source.size() > 4 && source.compare(source.size() - 4, 4, ".tsx") == 0)
        read = readTsx(text, tileset, reason);
    else if (read)
        read = readTiledJsonTileset(text, tileset, reason);
    if (!read)
        reason = "tileset " + source + ": " + reason;
    return read;
}

MapFormat formatOf(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".bkm")
        return MapFormat::Bkm;
    if (extension == ".tmx")
        return MapFormat::Tmx;
    if (extension == ".json" || extension == ".tmj")
        return MapFormat::Json;
    if (extension == ".csv")
        return MapFormat::Csv;
    return MapFormat::Unknown;
}

const char* extensionOf(MapFormat format)
{
    switch (format) {
    case MapFormat::Bkm: return ".bkm";
    case MapFormat::Tmx: return ".tmx";
    case MapFormat::Json: return ".json";
    case MapFormat::Csv: return ".csv";
    case MapFormat::Unknown: break;
    }
    return "";
}

int runInfo(const std::string& path, const std::string& tilesetPath)
{
    MapCells cells;
    std::string bytes;
    uint64_t size = 0;
    std::string reason;
    if (!readBkmFile(path, cells, bytes, size, reason)) {
        report({path, reason});
        return kExitFailed;
    }
    LoadedTileset tileset;
    if (!tilesetPath.empty() && !loadTileset(tilesetPath, tileset, reason)) {
        report({tilesetPath, reason});
        return kExitFailed;
    }
    auto byteAt = [&](size_t i) { return unsigned(uint8_t(bytes[i])); };

    std::printf("file: %s\n", path.c_str());
    std::printf("version: %u\n", kMapVersion);
    std::printf("block info: %u %u %u %u\n", byteAt(4), byteAt(5), byteAt(6), byteAt(7));
    std::printf("data size: %u\n", kMapDataSize);
    std::printf("cells: %d (%d columns x %d rows)\n", kCellCount, MAPCOLUMNS, MAPROWS);
    if (size > kMapFileSize)
        std::printf("bytes after the cells: %llu (ignored)\n", (unsigned long long)(size - kMapFileSize));
    std::map<int32_t, int32_t> counts;
    for (int32_t cell : cells)
        ++counts[cell];
    std::printf("tile numbers: %zu\n", counts.size());
    for (const auto& [number, count] : counts)
        std::printf("  tile %d: %d cells\n", number, count);
    if (!tilesetPath.empty()) {
        const int32_t tileCount = int32_t(tileset.tiles.size());
        std::printf("tileset: %s, %d tiles (%d x %d)\n", tilesetPath.c_str(), tileCount, tileset.width / TILEWIDTH,
                    tileset.height / TILEHEIGHT);
        std::vector<std::string> missing;
        for (int32_t row = 0; row < MAPROWS; ++row)
            for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
                const int32_t number = cells[cellIndex(column, row)];
                if (number < 0 || number >= tileCount)
                    missing.push_back("  column " + std::to_string(column) + ", row " + std::to_string(row) + ": "
                                      + std::to_string(number));
            }
        std::printf("cells naming no tile: %zu\n", missing.size());
        for (const std::string& line : missing)
            std::printf("%s\n", line.c_str());
    }
    if (std::fflush(stdout) != 0) {
        report({"standard output", std::strerror(errno)});
        return kExitFailed;
    }
    return kExitDone;
}

int runExport(const std::vector<std::string>& maps, const Outputs& outputs, int threads)
{
    if (!prepareFolder(outputs))
        return kExitFailed;
    std::vector<Failure> failures(maps.size());
    const std::vector<std::string> names = outputNames(maps, outputs, ".txt", failures);
    return runAll(maps, failures, threads, [&](size_t i, Failure& failure) {
        MapCells cells;
        if (!readBkmFile(maps[i], cells, failure.reason)) {
            failure.file = maps[i];
            return false;
        }
        const std::string text = exportMapText(cells);
        return writeOutput(names[i], text.data(), text.size(), maps, failure, true);
    });
}

int runRender(const std::vector<std::string>& maps, const RenderOptions& options, const Outputs& outputs, int threads)
{
    LoadedTileset tileset;
    std::string reason;
    if (!loadTileset(options.tileset, tileset, reason)) {
        report({options.tileset, reason});
        return kExitFailed;
    }
    if (!prepareFolder(outputs))
        return kExitFailed;
    std::vector<Failure> failures(maps.size());
    const std::vector<std::string> names = outputNames(maps, outputs, ".png", failures);
    const int32_t width = (options.cells.right - options.cells.left) * TILEWIDTH;
    const int32_t height = (options.cells.bottom - options.cells.top) * TILEHEIGHT;
    return runAll(maps, failures, threads, [&](size_t i, Failure& failure) {
        MapCells cells;
        failure.file = maps[i];
        if (!readBkmFile(maps[i], cells, failure.reason))
            return false;
        Image canvas;
        Image thumbnail;
        if (!canvas.create(width, height, 4)) {
            failure.reason = "out of memory for the canvas";
            return false;
        }
        drawCells(canvas, cells, tileset.tiles, options.cells);
        const Image* picture = &canvas;
        if (options.scale < 1.0) {
            if (!thumbnail.create(scaledSide(width, options.scale), scaledSide(height, options.scale), 4)) {
                failure.reason = "out of memory for the thumbnail";
                return false;
            }
            scaleAreaAverage(canvas, thumbnail);
            picture = &thumbnail;
        }
        std::vector<uint8_t> png;
        if (!encodePng(*picture, png, failure.reason))
            return false;
        return writeOutput(names[i], png.data(), png.size(), maps, failure);
    });
}

int runConvert(const std::vector<std::string>& inputs, const Outputs& outputs, MapFormat folderFormat,
               const std::string& tilesetPath, int threads)
{
    const MapFormat format = outputs.folder.empty() ? formatOf(outputs.file) : folderFormat;
    // A Tiled map refers to its tileset image, which gives the tile count.
    const bool needsTileset = format == MapFormat::Tmx || format == MapFormat::Json;
    LoadedTileset tileset;
    std::string reason;
    if (needsTileset && !loadTileset(tilesetPath, tileset, reason)) {
        report({tilesetPath, reason + " (the tileset; name it with -t)"});
        return kExitFailed;
    }
    if (!prepareFolder(outputs))
        return kExitFailed;
    std::vector<Failure> failures(inputs.size());
    const std::vector<std::string> names = outputNames(inputs, outputs, extensionOf(format), failures);
    return runAll(inputs, failures, threads, [&](size_t i, Failure& failure) {
        MapCells cells;
        failure.file = inputs[i];
        if (!readCells(inputs[i], cells, failure.reason))
            return false;
        std::string text;
        if (needsTileset) {
            if (!cellsFitTileset(cells, int32_t(tileset.tiles.size()), failure.reason))
                return false;
            TilesetImage image;
            const fs::path outputFolder = fs::absolute(names[i]).lexically_normal().parent_path();
            const fs::path tilesetFile = fs::absolute(tilesetPath).lexically_normal();
            image.source = tilesetFile.lexically_proximate(outputFolder).generic_string();
            image.name = fs::path(tilesetPath).stem().string();
            image.width = tileset.width;
            image.height = tileset.height;
            text = format == MapFormat::Tmx ? writeTmx(cells, image) : writeTiledJson(cells, image);
        } else if (format == MapFormat::Csv) {
            text = writeCsv(cells);
        } else {
            text = writeBkm(cells);
        }
        return writeOutput(names[i], text.data(), text.size(), inputs, failure);
    });
}
