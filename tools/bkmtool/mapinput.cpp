/*
 * Turns a path or standard input into a map's cells, and tells whether an output path would
 * replace an input. A read starts with enough bytes to fill a map file and one more. From these,
 * the name and the caller's choice, the format is settled, and text formats then go on reading
 * from the same open stream up to a fixed limit. The parsing step takes bytes rather than a path,
 * and gets files a Tiled map names through a callback that also records them. Failures travel back
 * as false with a reason, which outer steps prefix with the layer or tileset concerned.
 */
#include "mapinput.h"

#include "formats/bkmformat.h"
#include "formats/csvformat.h"
#include "formats/jsonformat.h"
#include "formats/tmxformat.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

const char kStandardInput[] = "standard input";

namespace {

const char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr int32_t kTiledCsvEmpty = -1;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool isStandardInput(const std::string& path)
{
    return path == "-";
}

// Opens path for a bounded read; size: the file's length (0 for "-").
File openInput(const std::string& path, uint64_t& size, std::string& reason)
{
    size = 0;
    if (isStandardInput(path)) {
#ifdef _WIN32
        // Text mode on Windows would turn CR LF into LF and take a Ctrl-Z byte as the end, which
        // would damage a map file's binary cells.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        // The deleter does nothing, so stdin stays open when the File goes out of scope.
        return File(stdin, [](std::FILE*) { return 0; });
    }
    return File(plat::openRegularFile(path.c_str(), size, reason), std::fclose);
}

// Appends to bytes until it holds limit bytes or the file ends. Memory
// grows with what is read, never to the limit ahead of it.
bool readUpTo(std::FILE* file, size_t limit, std::string& bytes, std::string& reason)
{
    constexpr size_t kChunk = 64 * 1024;
    while (bytes.size() < limit) {
        const size_t have = bytes.size();
        // The request shrinks to what is left. With a limit of 100000 and empty bytes, the loop
        // asks for 65536 and then 34464. Bytes already held count towards the limit.
        const size_t want = std::min(kChunk, limit - have);
        bytes.resize(have + want);
        const size_t got = std::fread(&bytes[have], 1, want, file);
        // Drops the zero bytes that the resize added beyond what was read, so that the size is the
        // count of real bytes.
        bytes.resize(have + got);
        if (got < want)
            break;
    }
    // A short fread means either the end of the file or an error, and the loop stops the same way
    // for both. This check tells them apart.
    if (std::ferror(file)) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

std::string tooLarge(const std::string& size)
{
    return "a file of " + size + " bytes, larger than any map (the limit is 16 MiB)";
}

// The rest of a text input after its first bytes, to kMaxTextFileBytes.
bool readRestOfText(std::FILE* file, uint64_t size, std::string& text, std::string& reason)
{
    // Refuses by the reported length before reading on. Standard input reports 0 and passes here,
    // so the count after the read has to catch it, as it does a file that grew meanwhile.
    if (size > kMaxTextFileBytes) {
        reason = tooLarge(std::to_string(size));
        return false;
    }
    // The extra byte tells a text of just the limit from a longer one: 16777216 bytes are
    // accepted, 16777217 are refused.
    if (!readUpTo(file, kMaxTextFileBytes + 1, text, reason))
        return false;
    if (text.size() > kMaxTextFileBytes) {
        reason = tooLarge("more than " + std::to_string(kMaxTextFileBytes));
        return false;
    }
    return true;
}

bool isCsvByte(char c)
{
    // strchr also finds the terminating zero of its string, so a zero byte must be ruled out
    // first. The cast is needed because isdigit is undefined for negative values.
    return c != 0 && (std::isdigit(static_cast<unsigned char>(c)) || std::strchr(",+- \t\r\n", c) != nullptr);
}

}  // namespace

MapFormat formatOfContent(const std::string& start)
{
    const size_t bom = start.compare(0, 3, kUtf8Bom) == 0 ? 3 : 0;
    size_t i = bom;
    while (i < start.size() && std::isspace(static_cast<unsigned char>(start[i])))
        ++i;
    if (i < start.size() && start[i] == '<')
        return MapFormat::Tmx;
    if (i < start.size() && start[i] == '{')
        return MapFormat::Json;
    const std::string head = start.substr(bom, 256);
    // Something other than blanks must be present. Without that test an empty input would count as
    // CSV, since all_of is true for an empty range; it falls through to Bkm instead. A stray byte
    // beyond the first 256 is left for the CSV reader to judge.
    if (i < start.size() && std::all_of(head.begin(), head.end(), isCsvByte))
        return MapFormat::Csv;
    return MapFormat::Bkm;
}

namespace {

void mapEmpty(MapCells& cells, const MapReadOptions& options)
{
    if (options.empty)
        std::replace(cells.begin(), cells.end(), kTiledCsvEmpty, *options.empty);
}

bool readCsvCells(const std::string& text, const MapReadOptions& options, MapCells& cells, std::string& reason)
{
    // Parsing comes first because the replacement works on finished cells: with options.empty at
    // 5, a parsed -1 becomes 5.
    if (!readCsv(text, cells, reason))
        return false;
    mapEmpty(cells, options);
    return true;
}

bool readTextFile(const std::string& path, std::string& text, std::string& reason)
{
    uint64_t size = 0;
    // Kept apart from reason, so that the caller's reason is written only on failure.
    std::string why;
    File file = openInput(path, size, why);
    if (!file || !readRestOfText(file.get(), size, text, why)) {
        reason = why;
        return false;
    }
    return true;
}

bool readLayerPair(const std::string& path, const MapReadOptions& options, MapInput& map, std::string& reason)
{
    // Cutting four characters relies on isLayerPair having found a .csv extension in some letter
    // case: maps/a.CSV gives maps/a.
    const std::string stem = path.substr(0, path.size() - 4);
    const std::string layers[2] = {stem + "_ground.csv", stem + "_tiles.csv"};
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
        if (!readTextFile(layers[i], texts[i], reason)) {
            reason = layers[i] + ": " + reason;
            return false;
        }
        map.files.push_back(layers[i]);
    }
    map.format = MapFormat::Csv;
    return readLayerPairText(texts[0], texts[1], options, map.cells, reason);
}

bool isLayerPair(const std::string& path, const MapReadOptions& options)
{
    std::error_code error;
    // A file that exists under the given name wins over a pair beside it.
    if (isStandardInput(path) || formatOf(path) != MapFormat::Csv || fs::exists(path, error))
        return false;
    if (options.from != MapFormat::Unknown && options.from != MapFormat::Csv)
        return false;
    const std::string stem = path.substr(0, path.size() - 4);
    // Both halves must exist. With one missing, readMap goes on to open the path as given, and the
    // failure is reported for that name.
    return fs::exists(stem + "_ground.csv", error) && fs::exists(stem + "_tiles.csv", error);
}

// The reader of the files a Tiled map names: relative to the map's folder
// (standard input's is the working folder), each recorded in map.files.
FileReader namedFileReader(const std::string& path, MapInput& map)
{
    const fs::path folder = isStandardInput(path) ? fs::path() : fs::path(path).parent_path();
    // The folder is copied but map is held by reference, so the returned reader must not outlive
    // map.
    return [folder, &map](const std::string& name, std::string& content, std::string& why) {
        // With an empty folder the joined path would still be "-", which openInput takes as
        // standard input, the stream the map itself may be coming from.
        if (isStandardInput(name)) {
            why = "not a regular file (standard input)";
            return false;
        }
        const std::string file = (folder / name).string();
        if (!readTextFile(file, content, why))
            return false;
        map.files.push_back(file);
        return true;
    };
}

}  // namespace

MapFormat formatOf(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    // Lower-casing lets .TMX match .tmx. The lambda takes an unsigned char because tolower is
    // undefined for negative values.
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

bool readLayerPairText(const std::string& ground, const std::string& tiles, const MapReadOptions& options,
                       MapCells& cells, std::string& reason)
{
    // Both layers are parsed into locals, so the caller's cells change only once both have passed.
    MapCells groundCells;
    MapCells tileCells;
    if (!readCsvCells(ground, options, groundCells, reason)) {
        reason = "the ground layer: " + reason;
        return false;
    }
    if (!readCsvCells(tiles, options, tileCells, reason)) {
        reason = "the tiles layer: " + reason;
        return false;
    }
    // Empty ground cells were mapped before this check: a -1 passes when options.empty is 0 and is
    // refused when it is unset. The scan goes row by row, so the cell reported is the first one in
    // the topmost faulty row.
    for (int32_t row = 0; row < MAPROWS; ++row)
        for (int32_t column = 0; column < MAPCOLUMNS; ++column)
            if (const int32_t cell = groundCells[cellIndex(column, row)]; cell != 0) {
                reason = "the ground layer must hold tile 0 in every cell, but cell (" + std::to_string(column) + ", "
                         + std::to_string(row) + ") holds " + std::to_string(cell);
                return false;
            }
    cells = tileCells;
    return true;
}

bool readInputFile(const std::string& path, size_t limit, std::string& bytes, uint64_t& size, std::string& reason)
{
    File file = openInput(path, size, reason);
    bytes.clear();
    // The reserve is capped by limit, so a huge file read for a few bytes does not claim its whole
    // length in memory.
    if (file && size > 0)
        bytes.reserve(size_t(std::min<uint64_t>(size, limit)));
    if (!file || !readUpTo(file.get(), limit, bytes, reason))
        return false;
    // For a regular file size keeps the full length even when bytes stops at limit, so comparing
    // the two shows a cut. For standard input they are equal, and a cut does not show.
    if (isStandardInput(path))
        size = bytes.size();
    return true;
}

bool readMap(const std::string& path, const MapReadOptions& options, MapInput& map, std::string& reason)
{
    // Clears what an earlier read left, since files is appended to below.
    map = MapInput();
    map.name = isStandardInput(path) ? kStandardInput : path;
    if (isLayerPair(path, options))
        return readLayerPair(path, options, map, reason);
    uint64_t size = 0;
    File file = openInput(path, size, reason);
    // A map file's cells and one byte more, which tells that more follow.
    std::string bytes;
    if (!file || !readUpTo(file.get(), kMapFileSize + 1, bytes, reason))
        return false;
    if (!isStandardInput(path))
        map.files.push_back(path);
    const MapFormat byName = isStandardInput(path) ? MapFormat::Bkm : formatOf(path);
    // The caller's choice comes first, then the content for a .bkm, an unknown extension or
    // standard input, then the name. So level.bkm starting with '<' is read as TMX, while
    // level.csv stays CSV whatever it holds.
    map.format = options.from != MapFormat::Unknown                         ? options.from
                 : byName == MapFormat::Bkm || byName == MapFormat::Unknown ? formatOfContent(bytes)
                                                                            : byName;
    if (map.format == MapFormat::Bkm) {
        // No file reader is needed, as the Bkm branch never calls it. That branch sets trailing
        // from the bytes given, at most one here, so the file's real length must be put in
        // afterwards.
        if (!readMapBytes(bytes, map.format, options, nullptr, map, reason))
            return false;
        // The length is the file system's; a pipe is read no further.
        if (!isStandardInput(path))
            map.trailing = std::max<uint64_t>(size, bytes.size()) - kMapFileSize;
        // Standard input holding one byte beyond kMapFileSize gives trailing 1 and inexact,
        // meaning at least one.
        map.trailingExact = !isStandardInput(path) || bytes.size() <= kMapFileSize;
        return true;
    }
    // bytes already holds the start of the text and the stream stands just behind it, so the rest
    // is appended without reopening or seeking, which a pipe could not do.
    if (!readRestOfText(file.get(), isStandardInput(path) ? 0 : size, bytes, reason))
        return false;
    return readMapBytes(bytes, map.format, options, namedFileReader(path, map), map, reason);
}

bool readMapBytes(const std::string& bytes, MapFormat format, const MapReadOptions& options, const FileReader& readFile,
                  MapInput& map, std::string& reason)
{
    map.format = format;
    if (format == MapFormat::Bkm) {
        if (!readBkm(bytes, map.cells, reason))
            return false;
        map.header = bytes.substr(0, kMapHeaderSize);
        // The unsigned subtraction needs at least kMapFileSize bytes, so it comes only after
        // readBkm has accepted them.
        map.trailing = bytes.size() - kMapFileSize;
        return true;
    }
    if (format == MapFormat::Csv)
        return readCsvCells(bytes, options, map.cells, reason);
    TiledMap tiled;
    const bool read = format == MapFormat::Tmx ? readTmx(bytes, readFile, readExternalTileset, tiled, reason)
                                               : readTiledJson(bytes, readFile, readExternalTileset, tiled, reason);
    // An unset options.empty becomes 0 here, whereas the CSV path leaves -1 in the cells.
    return read && cellsOfTiledMap(tiled, map.cells, reason, options.empty.value_or(0));
}

namespace {

// The file a path names, links followed, as the system tells files apart;
// false where it cannot (Windows, or no such file).
bool fileId(const std::string& path, std::pair<uint64_t, uint64_t>& id)
{
#ifdef _WIN32
    (void)path;
    (void)id;
    return false;
#else
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
#endif
}

}  // namespace

void InputFiles::add(const std::string& path)
{
    std::error_code error;
    mPaths.push_back(path);
    // Stays index for index with mPaths, which find relies on. Normalising is by text alone:
    // maps/../a.bkm and a.bkm become equal, but links are not resolved.
    mNormal.push_back(fs::absolute(path, error).lexically_normal().string());
    std::pair<uint64_t, uint64_t> id;
    // A path without an id adds nothing, so positions in mIds do not match those in mPaths.
    if (fileId(path, id))
        mIds.push_back(id);
}

void InputFiles::add(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        add(path);
}

// The pointer returned points into mPaths, so a later add may invalidate it.
const std::string* InputFiles::find(const std::string& output, size_t except) const
{
    std::error_code error;
    const std::string normal = fs::absolute(output, error).lexically_normal().string();
    // Comparing names first also catches an input that does not exist on disk, which the later
    // tests cannot.
    for (size_t i = 0; i < mPaths.size(); ++i)
        if (i != except && mNormal[i] == normal)
            return &mPaths[i];
    // Only an output that exists can be an input under another name.
    if (!fs::exists(output, error))
        return nullptr;
    std::pair<uint64_t, uint64_t> id;
    const bool known = fileId(output, id);
    // A known id that no input shares settles the matter without asking the file system about each
    // input. Where ids are not available, the loop below decides.
    if (known && std::find(mIds.begin(), mIds.end(), id) == mIds.end())
        return nullptr;
    for (size_t i = 0; i < mPaths.size(); ++i)
        if (i != except && fs::equivalent(output, mPaths[i], error))
            return &mPaths[i];
    return nullptr;
}

bool readExternalTileset(const std::string& source, const FileReader& readFile, TiledTileset& tileset,
                         std::string& reason)
{
    std::string text;
    bool read = readFile(source, text, reason);
    // The length test keeps the position passed to compare from wrapping below zero on short
    // names.
    if (read && source.size() > 4 && source.compare(source.size() - 4, 4, ".tsx") == 0)
        read = readTsx(text, tileset, reason);
    else if (read)
        read = readTiledJsonTileset(text, tileset, reason);
    // One prefix serves both a failed read and a failed parse, so the message names the tileset
    // rather than the map.
    if (!read)
        reason = "tileset " + source + ": " + reason;
    return read;
}
