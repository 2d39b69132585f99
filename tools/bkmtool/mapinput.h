// Reading what bkmtool's subcommands take in: a map in any format from a
// path or "-" (standard input), the external tileset a Tiled map names, and
// any other input file. Every read is bounded and only from a regular file,
// or from standard input when "-" is given on purpose; nothing is read to
// its end just to learn its size.
#pragma once

#include "formats/tiledmap.h"
#include "mapfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The map formats, from a name's extension (any case).
enum class MapFormat { Unknown, Bkm, Tmx, Json, Csv };
MapFormat formatOf(const std::string& path);
const char* extensionOf(MapFormat format);  // ".bkm", ...

// Larger than any map in any of the formats: a TMX of 64 x 81 cells with
// every gid at ten digits is under 60 kB.
constexpr size_t kMaxTextFileBytes = size_t(16) << 20;

// The name standard input is reported by.
extern const char kStandardInput[];

struct MapReadOptions {
    // Unknown: a .tmx, .json, .tmj or .csv name says; a .bkm name or "-"
    // is told by the content (a Tiled map or a CSV grid is read as such).
    MapFormat from = MapFormat::Unknown;
    // The tile an empty cell reads as: a CSV's -1 (Tiled's CSV export) and
    // a Tiled map's empty cell (0 without it). A CSV keeps -1 without it.
    std::optional<int32_t> empty;
};

struct MapInput {
    std::string name;  // the path, or kStandardInput
    MapFormat format = MapFormat::Unknown;
    MapCells cells{};
    std::string header;              // a .bkm's header bytes
    uint64_t trailing = 0;           // a .bkm's bytes after the cells
    bool trailingExact = true;       // false: at least that many (a pipe is read no further)
    std::vector<std::string> files;  // every file read (the map, its tileset, a layer pair's two)
};

// The map at path ("-": standard input) by the editor's rules (a .bkm) or
// bkmtool's readers. A path NAME.csv that does not exist, beside a layer
// pair NAME_ground.csv and NAME_tiles.csv as Tiled's CSV export writes them,
// reads the pair: the ground all tile 0, the tiles the cells. False with
// reason set (the file is map.name).
bool readMap(const std::string& path, const MapReadOptions& options, MapInput& map, std::string& reason);

// The map in bytes, all of a file's (a .bkm's may be cut after the cells
// and one byte more) in that format; readFile reads the files a Tiled map
// names. map.name and map.files are left as they are.
bool readMapBytes(const std::string& bytes, MapFormat format, const MapReadOptions& options, const FileReader& readFile,
                  MapInput& map, std::string& reason);

// What a .bkm name or standard input holds, from its first bytes: a TMX
// map ('<' first, after a byte order mark and blanks), a Tiled JSON map
// ('{'), a CSV grid (only digits, signs, commas and blanks: a map file's
// header holds other bytes), otherwise a map file.
MapFormat formatOfContent(const std::string& start);

// A layer pair's two CSV texts as one map: the ground all tile 0 (after
// options.empty), the tiles the cells.
bool readLayerPairText(const std::string& ground, const std::string& tiles, const MapReadOptions& options,
                       MapCells& cells, std::string& reason);

// At most limit bytes of a regular file (or of standard input for "-");
// size receives the file's length (for standard input, what was read).
bool readInputFile(const std::string& path, size_t limit, std::string& bytes, uint64_t& size, std::string& reason);

// The files a command reads, to tell an output that would replace one:
// the same path, a link to it, or another name of it (a hard link).
class InputFiles {
public:
    void add(const std::string& path);
    void add(const std::vector<std::string>& paths);
    size_t size() const { return mPaths.size(); }
    // The input (as added) that writing output would replace, or null; the
    // one added at index except (from 0) does not count.
    const std::string* find(const std::string& output, size_t except = size_t(-1)) const;

private:
    std::vector<std::string> mPaths;
    std::vector<std::string> mNormal;                 // absolute, lexically normal
    std::vector<std::pair<uint64_t, uint64_t>> mIds;  // device and file number, where the system has them
};

// The external tileset a Tiled map names, in the format its name says: TSX
// when it ends in .tsx, otherwise Tiled's JSON tileset (.tsj, .json). The
// TilesetReader that the TMX and JSON map readers are given.
bool readExternalTileset(const std::string& source, const FileReader& readFile, TiledTileset& tileset,
                         std::string& reason);
