// Writes fuzz_tiled's seeds: fuzz_tiled_seeds <folder> makes <folder>/tiled
// with maps in TMX (each layer data form), Tiled JSON and CSV, and broken
// ones, from the bkmtool tests' fixtures.
#include "bkmtool_fixtures.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace bkmtest;

// Returns 2 for a wrong argument count and 1 at the first file that cannot be written; seeds
// written before it stay.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_tiled_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "tiled";
    std::filesystem::create_directories(folder);
    const MapCells cells = cellsOf(sampleCell);
    const std::vector<uint32_t> gids = gidsOf(cells);
    const std::vector<uint32_t> ground(size_t(kCellCount), 1);
    Tmx csv;
    csv.layers = tmxCsvLayer("ground", ground) + tmxCsvLayer("tiles", gids);
    Tmx zlib;
    // 15 and 31 are zlib's window bits: 15 gives a zlib wrapper, 16 more a gzip one, so each
    // stream agrees with the compression its layer declares.
    zlib.layers =
        tmxLayer("tiles", "encoding=\"base64\" compression=\"zlib\"", base64(deflateBytes(littleEndian(gids), 15)));
    Tmx gzip;
    gzip.layers =
        tmxLayer("tiles", "encoding=\"base64\" compression=\"gzip\"", base64(deflateBytes(littleEndian(gids), 31)));
    Tmx raw;
    raw.layers = tmxLayer("tiles", "encoding=\"base64\"", base64(littleEndian(gids)));
    Tmx external;
    external.tilesets = " <tileset firstgid=\"1\" source=\"t.tsx\"/>\n";
    external.layers = tmxCsvLayer("tiles", gids);
    TiledJson json;
    json.layers = {jsonArrayLayer("ground", ground), jsonArrayLayer("tiles", gids)};
    TiledJson json64;
    json64.layers = {jsonLayer("tiles", "\"encoding\":\"base64\",\"compression\":\"zlib\",\"data\":\""
                                            + base64(deflateBytes(littleEndian(gids), 15)) + "\"")};
    const std::string text = csvText(cells);
    // Tiled's CSV export of both layers, as one input: its halves are the pair.
    MapCells tiledCells = cells;
    // Tiled's CSV export writes -1 for an empty cell and counts tiles from 0, so the ground, gid 1
    // in the maps, is all 0 here.
    std::replace(tiledCells.begin(), tiledCells.end(), 0, -1);
    const std::string groundCsv = csvText(cellsOf([](int32_t, int32_t) { return 0; }));
    std::string pair = groundCsv + csvText(tiledCells);
    // Spaces after the ground pad it to the length of the tile text, so the tiles start exactly at
    // the middle: with 10 and 14 bytes, 24 - 20 = 4 spaces go in and the split is at 14 of 28. The
    // ground must not be the longer text, or the unsigned count wraps.
    pair.insert(groundCsv.size(), pair.size() - 2 * groundCsv.size(), ' ');
    const std::vector<uint8_t> bkm = encodeMapFile(cells);
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"csv.tmx", csv.text()},
        {"zlib.tmx", zlib.text()},
        {"gzip.tmx", gzip.text()},
        {"raw.tmx", raw.text()},
        {"external.tmx", external.text()},
        {"laughs.tmx", "<?xml version=\"1.0\"?>\n" + billionLaughs() + "<map width=\"&lol9;\"/>"},
        {"map.json", json.text()},
        {"base64.json", json64.text()},
        {"map.csv", text},
        {"cut.csv", text.substr(0, text.size() / 3)},
        {"pair.csv", pair},
        {"bom.csv", "\xEF\xBB\xBF" + csvText(tiledCells) + "\n\n"},
        {"map.bkm", std::string(bkm.begin(), bkm.end())},
        {"tileset.tsx", "<tileset tilewidth=\"32\" tileheight=\"32\" tilecount=\"56\"/>"},
    };
    for (const auto& [name, content] : seeds) {
        // Binary mode keeps newlines and the .bkm bytes unchanged on Windows too. A failed open
        // also fails the stream, so the test below covers it.
        std::ofstream out(folder / name, std::ios::binary);
        out << content;
        if (!out) {
            std::fprintf(stderr, "fuzz_tiled_seeds: cannot write %s\n", name.c_str());
            return 1;
        }
    }
    return 0;
}
