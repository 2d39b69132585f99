// bkmtool's readers and writers in process: every form of layer data Tiled
// writes, the rules from a Tiled map to cells, and a table of hostile and
// wrong inputs, each with its reason.
#include "bkmtool_fixtures.h"
#include "commands.h"
#include "formats/csvformat.h"
#include "formats/jsonformat.h"
#include "formats/tmxformat.h"
#include "mapinput.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#ifdef BKMTOOL_TEST_ZSTD
#include <zstd.h>
#endif

#include <algorithm>
#include <map>

#ifndef _WIN32
#include <sched.h>
#endif

using namespace bkmtest;

namespace {

enum class Format { Tmx, Json, Csv };

// Reads text as the format; files are the other files the map may name.
bool readCells(Format format, const std::string& text, MapCells& cells, std::string& reason,
               const std::map<std::string, std::string>& files = {})
{
    const FileReader reader = [&](const std::string& name, std::string& content, std::string& why) {
        const auto found = files.find(name);
        if (found == files.end()) {
            why = "No such file or directory";
            return false;
        }
        content = found->second;
        return true;
    };
    TiledMap map;
    switch (format) {
    case Format::Tmx:
        return readTmx(text, reader, readExternalTileset, map, reason) && cellsOfTiledMap(map, cells, reason);
    case Format::Json:
        return readTiledJson(text, reader, readExternalTileset, map, reason) && cellsOfTiledMap(map, cells, reason);
    case Format::Csv: return readCsv(text, cells, reason);
    }
    return false;
}

const MapCells kSample = cellsOf(sampleCell);
const std::vector<uint32_t> kGids = gidsOf(kSample);
const std::vector<uint32_t> kGround(size_t(kCellCount), 1);

#ifdef BKMTOOL_TEST_ZSTD
std::vector<uint8_t> zstdBytes(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(ZSTD_compressBound(bytes.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
    return out;
}
#else
// A zstd frame (magic number and a header); a build without zstd refuses it
// before reading on.
std::vector<uint8_t> zstdBytes(const std::vector<uint8_t>&)
{
    return {0x28, 0xB5, 0x2F, 0xFD, 0x00, 0x00};
}
#endif

std::string base64Data(const std::vector<uint32_t>& gids, const std::string& compression)
{
    const std::vector<uint8_t> raw = littleEndian(gids);
    if (compression == "zlib")
        return base64(deflateBytes(raw, 15));
    if (compression == "gzip")
        return base64(deflateBytes(raw, 31));
    if (compression == "zstd")
        return base64(zstdBytes(raw));
    return base64(raw);
}

std::string tmxOneLayer(const std::string& layer)
{
    Tmx tmx;
    tmx.layers = layer;
    return tmx.text();
}

std::string tmxTwoLayers(const std::vector<uint32_t>& ground, const std::vector<uint32_t>& tiles)
{
    Tmx tmx;
    tmx.layers = tmxCsvLayer("ground", ground) + tmxCsvLayer("tiles", tiles);
    return tmx.text();
}

std::string jsonOneLayer(const std::string& layer)
{
    TiledJson json;
    json.layers = {layer};
    return json.text();
}

std::vector<uint32_t> with(std::vector<uint32_t> gids, size_t index, uint32_t gid)
{
    gids[index] = gid;
    return gids;
}

}  // namespace

TEST(BkmtoolReaders, EveryFormOfLayerDataGivesTheCells)
{
    struct Case {
        const char* name;
        Format format;
        std::string text;
    };
    const std::string rowsCsv = [] {
        // Tiled's TMX layout: a comma ends every row but the last.
        std::string text = "\n";
        for (int32_t row = 0; row < MAPROWS; ++row) {
            std::vector<uint32_t> line(kGids.begin() + row * MAPCOLUMNS, kGids.begin() + (row + 1) * MAPCOLUMNS);
            text += joinNumbers(line) + (row + 1 < MAPROWS ? ",\n" : "\n");
        }
        return text;
    }();
    std::string xmlTiles;
    for (uint32_t gid : kGids)
        xmlTiles += gid ? "<tile gid=\"" + std::to_string(gid) + "\"/>" : "<tile/>";
    std::vector<Case> cases = {
        {"TMX csv, rows ended by commas", Format::Tmx, tmxOneLayer(tmxLayer("tiles", "encoding=\"csv\"", rowsCsv))},
        {"TMX csv, two layers", Format::Tmx, tmxTwoLayers(kGround, kGids)},
        {"TMX old XML tiles", Format::Tmx, tmxOneLayer(tmxLayer("tiles", "", xmlTiles))},
        {"TMX external tileset", Format::Tmx,
         [] {
             Tmx tmx;
             tmx.tilesets = " <tileset firstgid=\"1\" source=\"t.tsx\"/>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }()},
        {"TMX external JSON tileset", Format::Tmx,
         [] {
             Tmx tmx;
             tmx.tilesets = " <tileset firstgid=\"1\" source=\"t.tsj\"/>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }()},
        {"TMX firstgid 10", Format::Tmx,
         [] {
             Tmx tmx;
             tmx.tilesets =
                 " <tileset firstgid=\"10\" name=\"t\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"56\"/>\n";
             std::vector<uint32_t> gids = kGids;
             for (uint32_t& gid : gids)
                 gid = gid ? gid + 9 : 0;
             tmx.layers = tmxCsvLayer("tiles", gids);
             return tmx.text();
         }()},
        {"TMX tile count from the image size", Format::Tmx,
         [] {
             Tmx tmx;
             tmx.tilesets = " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">\n"
                            "  <image source=\"t.png\" width=\"256\" height=\"224\"/>\n </tileset>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }()},
        {"TMX empty object, image and group layers are ignored", Format::Tmx,
         [] {
             Tmx tmx;
             tmx.layers = " <objectgroup name=\"o\"/>\n <imagelayer name=\"i\"><image source=\"\"/></imagelayer>\n"
                          " <group name=\"g\"/>\n"
                          + tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }()},
        {"JSON array, two layers", Format::Json,
         [] {
             TiledJson json;
             json.layers = {jsonArrayLayer("ground", kGround), jsonArrayLayer("tiles", kGids)};
             return json.text();
         }()},
        {"JSON external JSON tileset", Format::Json,
         [] {
             TiledJson json;
             json.tilesets = "[{\"firstgid\":1,\"source\":\"t.tsj\"}]";
             json.layers = {jsonArrayLayer("tiles", kGids)};
             return json.text();
         }()},
        {"JSON external TSX tileset", Format::Json,
         [] {
             TiledJson json;
             json.tilesets = "[{\"firstgid\":1,\"source\":\"t.tsx\"}]";
             json.layers = {jsonArrayLayer("tiles", kGids)};
             return json.text();
         }()},
        {"our CSV", Format::Csv, csvText(kSample)},
        {"our CSV, CR LF and no last line end", Format::Csv,
         [] {
             std::string text;
             for (char c : csvText(kSample))
                 text += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return text.substr(0, text.size() - 2);
         }()},
    };
#ifdef BKMTOOL_TEST_ZSTD
    const std::vector<const char*> compressions = {"", "zlib", "gzip", "zstd"};
#else
    const std::vector<const char*> compressions = {"", "zlib", "gzip"};
#endif
    for (const char* compression : compressions) {
        const std::string attributes = std::string("encoding=\"base64\"")
                                       + (*compression ? " compression=\"" + std::string(compression) + "\"" : "");
        cases.push_back(
            {"TMX base64", Format::Tmx,
             tmxOneLayer(tmxLayer("tiles", attributes, "\n   " + base64Data(kGids, compression) + "\n  "))});
        cases.push_back(
            {"JSON base64", Format::Json,
             jsonOneLayer(jsonLayer("tiles", "\"encoding\":\"base64\",\"compression\":\"" + std::string(compression)
                                                 + "\",\"data\":\"" + base64Data(kGids, compression) + "\""))});
    }
    const std::map<std::string, std::string> files = {
        {"t.tsx", "<?xml version=\"1.0\"?>\n<tileset name=\"t\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"56\" "
                  "columns=\"8\"><image source=\"t.png\" width=\"256\" height=\"224\"/></tileset>\n"},
        {"t.tsj", "{\"name\":\"t\",\"tilewidth\":32,\"tileheight\":32,\"tilecount\":56,\"type\":\"tileset\"}"},
    };
    for (const Case& c : cases) {
        MapCells cells;
        cells.fill(-99);
        std::string reason;
        EXPECT_TRUE(readCells(c.format, c.text, cells, reason, files)) << c.name << ": " << reason;
        EXPECT_EQ(cells, kSample) << c.name;
    }
}

TEST(BkmtoolReaders, WrongAndHostileInputsAreRefusedWithTheirReason)
{
    struct Case {
        const char* name;
        Format format;
        std::string text;
        const char* reason;  // a part of the reason
    };
    const std::vector<uint8_t> bomb(size_t(100) << 20, 0);  // 100 MiB of zeros
    const std::string bombZlib = base64(deflateBytes(bomb, 15));
    const std::string bombGzip = base64(deflateBytes(bomb, 31));
    const std::string bombZstd = base64(zstdBytes(bomb));
    const std::string goodTmx = tmxTwoLayers(kGround, kGids);
    const std::string goodJson = jsonOneLayer(jsonArrayLayer("tiles", kGids));
    const std::string csv = csvText(kSample);
    const std::vector<Case> cases = {
        // XML that tries to make the reader expand or fetch.
        {"billion laughs", Format::Tmx,
         "<?xml version=\"1.0\"?>\n" + billionLaughs() +
             "<map orientation=\"orthogonal\" width=\"&lol9;\" height=\"81\"/>\n",
         "DOCTYPE"},
        {"external entity", Format::Tmx,
         "<?xml version=\"1.0\"?>\n<!DOCTYPE map [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
         "<map orientation=\"orthogonal\" width=\"&x;\"/>\n",
         "DOCTYPE"},
        {"entity without a DOCTYPE stays unexpanded", Format::Tmx,
         "<map orientation=\"orthogonal\" width=\"&x;\" height=\"81\"/>", "width=\"&x;\" is not a whole number"},
        {"DOCTYPE in an external tileset", Format::Tmx, [] {
             Tmx tmx;
             tmx.tilesets = " <tileset firstgid=\"1\" source=\"evil.tsx\"/>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }(),
         "tileset evil.tsx: a DOCTYPE"},
        {"missing external tileset", Format::Json, [] {
             TiledJson json;
             json.tilesets = "[{\"firstgid\":1,\"source\":\"gone.tsj\"}]";
             json.layers = {jsonArrayLayer("tiles", kGids)};
             return json.text();
         }(),
         "tileset gone.tsj: No such file"},
        // Compressed data that inflates past the map.
        {"zlib bomb", Format::Tmx,
         tmxOneLayer(tmxLayer("tiles", "encoding=\"base64\" compression=\"zlib\"", bombZlib)), "inflates past"},
        {"gzip bomb", Format::Json,
         jsonOneLayer(jsonLayer("tiles", "\"encoding\":\"base64\",\"compression\":\"gzip\",\"data\":\"" + bombGzip + "\"")),
         "inflates past"},
        {"zstd bomb", Format::Tmx,
         tmxOneLayer(tmxLayer("tiles", "encoding=\"base64\" compression=\"zstd\"", bombZstd)),
#ifdef BKMTOOL_TEST_ZSTD
         "inflates past"},
#else
         "zstd-compressed layer data, which this build does not read"},
#endif
        {"base64 short of the map", Format::Tmx,
         tmxOneLayer(tmxLayer("tiles", "encoding=\"base64\"",
                              base64(std::vector<uint8_t>(size_t(kCellCount) * 4 - 4, 0)))),
         "20732 bytes of layer data, expected 20736"},
        {"zlib cut short", Format::Tmx, [] {
             std::vector<uint8_t> packed = deflateBytes(littleEndian(kGids), 15);
             packed.resize(packed.size() / 2);
             return tmxOneLayer(tmxLayer("tiles", "encoding=\"base64\" compression=\"zlib\"", base64(packed)));
         }(),
         "damaged or cut"},
        {"not base64", Format::Tmx, tmxOneLayer(tmxLayer("tiles", "encoding=\"base64\"", "AAAA*AAA")), "not base64"},
        {"unknown compression", Format::Tmx,
         tmxOneLayer(tmxLayer("tiles", "encoding=\"base64\" compression=\"lzma\"", "AAAA")), "unknown compression"},
        // Numbers a gid or a cell cannot be.
        {"TMX csv gid 2^32", Format::Tmx,
         tmxOneLayer(tmxLayer("tiles", "encoding=\"csv\"", "4294967296," + joinNumbers(kGids))), "past 32 bits"},
        {"TMX csv negative gid", Format::Tmx,
         tmxOneLayer(tmxLayer("tiles", "encoding=\"csv\"", "-1," + joinNumbers(kGids))), "negative"},
        {"JSON data gid 2^32 in place", Format::Json,
         jsonOneLayer(jsonLayer("tiles", "\"data\":[4294967296" + joinNumbers(kGids).substr(joinNumbers(kGids).find(',')) + "]")),
         "past 32 bits"},
        {"JSON negative gid", Format::Json,
         jsonOneLayer(jsonLayer("tiles", "\"data\":[-1" + joinNumbers(kGids).substr(joinNumbers(kGids).find(',')) + "]")),
         "negative"},
        {"JSON fractional gid", Format::Json,
         jsonOneLayer(jsonLayer("tiles", "\"data\":[1.5" + joinNumbers(kGids).substr(joinNumbers(kGids).find(',')) + "]")),
         "not a whole number"},
        {"JSON width past 2^40", Format::Json, "{\"orientation\":\"orthogonal\",\"width\":18446744073709551615}",
         "\"width\" is not a whole number in range"},
        {"CSV 2^31", Format::Csv, "2147483648" + csv.substr(csv.find(',')), "line 1, number 1: 2147483648 is past 32 bits"},
        {"CSV -2^31-1", Format::Csv, "-2147483649" + csv.substr(csv.find(',')), "past 32 bits"},
        {"CSV a word", Format::Csv, "grass" + csv.substr(csv.find(',')), "line 1, number 1: not a number"},
        // Sizes and shapes a bkm map cannot take.
        {"map 65 wide", Format::Tmx, [] {
             Tmx tmx;
             tmx.mapAttributes = "orientation=\"orthogonal\" width=\"65\" height=\"81\" tilewidth=\"32\" tileheight=\"32\"";
             return tmx.text();
         }(),
         "size 65 x 81 cells, expected 64 x 81"},
        {"tiles of 16", Format::Json, [] {
             TiledJson json;
             json.head = "\"orientation\":\"orthogonal\",\"width\":64,\"height\":81,\"tilewidth\":16,\"tileheight\":16";
             json.layers = {jsonArrayLayer("tiles", kGids)};
             return json.text();
         }(),
         "tiles of 16 x 16 pixels, expected 32 x 32"},
        {"layer 64 x 80", Format::Tmx,
         tmxOneLayer(tmxLayer("tiles", "encoding=\"csv\"", joinNumbers(kGids), "width=\"64\" height=\"80\"")),
         "layer \"tiles\" is 64 x 80 cells"},
        {"layer one cell short", Format::Tmx,
         tmxOneLayer(tmxCsvLayer("tiles", std::vector<uint32_t>(kGids.begin(), kGids.end() - 1))),
         "5183 cells in the layer data, expected 5184"},
        {"JSON layer one cell long", Format::Json,
         jsonOneLayer(jsonLayer("tiles", "\"data\":[1," + joinNumbers(kGids) + "]")), "5185 cells"},
        {"isometric", Format::Tmx, [] {
             Tmx tmx;
             tmx.mapAttributes = "orientation=\"isometric\" width=\"64\" height=\"81\" tilewidth=\"32\" tileheight=\"32\"";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }(),
         "orientation \"isometric\", expected orthogonal"},
        {"infinite", Format::Tmx, [] {
             Tmx tmx;
             tmx.mapAttributes = "orientation=\"orthogonal\" width=\"64\" height=\"81\" tilewidth=\"32\" "
                                 "tileheight=\"32\" infinite=\"1\"";
             tmx.layers = " <layer name=\"tiles\" width=\"64\" height=\"81\"><data encoding=\"csv\">"
                          "<chunk x=\"0\" y=\"0\" width=\"16\" height=\"16\">1</chunk></data></layer>\n";
             return tmx.text();
         }(),
         "an infinite map"},
        {"JSON infinite", Format::Json, [] {
             TiledJson json;
             json.head += ",\"infinite\":true";
             json.head.replace(json.head.find("\"infinite\":false"), 17, "");
             json.layers = {"{\"type\":\"tilelayer\",\"name\":\"tiles\",\"width\":64,\"height\":81,\"chunks\":[]}"};
             return json.text();
         }(),
         "an infinite map"},
        {"two tilesets", Format::Tmx, [] {
             Tmx tmx;
             tmx.tilesets += " <tileset firstgid=\"57\" name=\"u\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"4\"/>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }(),
         "2 tilesets, expected exactly one"},
        {"no tileset", Format::Json, [] {
             TiledJson json;
             json.tilesets = "[]";
             json.layers = {jsonArrayLayer("tiles", kGids)};
             return json.text();
         }(),
         "0 tilesets"},
        {"tileset without a count", Format::Tmx, [] {
             Tmx tmx;
             tmx.tilesets = " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\"/>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }(),
         "does not say how many tiles"},
        {"gid past the tileset", Format::Tmx, tmxTwoLayers(kGround, with(kGids, 5 * 64 + 3, 57)),
         "layer \"tiles\", cell (3, 5): gid 57 outside the tileset (gids 1 to 56)"},
        {"flipped tile", Format::Json, jsonOneLayer(jsonArrayLayer("tiles", with(kGids, 7, 0x80000002u))),
         "cell (7, 0): a flipped or rotated tile"},
        {"rotated tile", Format::Tmx, tmxTwoLayers(kGround, with(kGids, 64, 0x20000003u)), "flipped or rotated"},
        {"ground not all tile 0", Format::Tmx, tmxTwoLayers(with(kGround, 66, 5), kGids),
         "the first of two tile layers (layer \"ground\") must hold tile 0 in every cell, but cell (2, 1) holds gid 5"},
        {"ground with an empty cell", Format::Tmx, tmxTwoLayers(with(kGround, 0, 0), kGids), "cell (0, 0) is empty"},
        {"three tile layers", Format::Tmx, [] {
             Tmx tmx;
             tmx.layers = tmxCsvLayer("a", kGround) + tmxCsvLayer("b", kGids) + tmxCsvLayer("c", kGids);
             return tmx.text();
         }(),
         "3 tile layers"},
        {"no tile layer", Format::Json, jsonOneLayer("{\"type\":\"objectgroup\",\"name\":\"o\",\"objects\":[]}"),
         "0 tile layers"},
        {"objects", Format::Tmx, [] {
             Tmx tmx;
             tmx.layers = tmxCsvLayer("tiles", kGids) +
                          " <objectgroup name=\"spawns\"><object id=\"1\" x=\"3\" y=\"4\"/><object id=\"2\"/></objectgroup>\n";
             return tmx.text();
         }(),
         "object layer \"spawns\" holds 2 object(s)"},
        {"an image layer's image", Format::Json, [] {
             TiledJson json;
             json.layers = {jsonArrayLayer("tiles", kGids), "{\"type\":\"imagelayer\",\"name\":\"sky\",\"image\":\"sky.png\"}"};
             return json.text();
         }(),
         "image layer \"sky\" holds an image"},
        {"a group with layers", Format::Tmx, [] {
             Tmx tmx;
             tmx.layers = " <group name=\"g\">\n" + tmxCsvLayer("tiles", kGids) + " </group>\n";
             return tmx.text();
         }(),
         "group layer \"g\" holds 1 layer(s)"},
        // Truncated and broken files.
        {"TMX cut in half", Format::Tmx, goodTmx.substr(0, goodTmx.size() / 2), "not valid XML"},
        {"JSON cut in half", Format::Json, goodJson.substr(0, goodJson.size() / 2), "not valid JSON"},
        {"CSV cut in half", Format::Csv, csv.substr(0, csv.size() / 2), "line 41"},
        {"CSV 80 lines", Format::Csv, csv.substr(0, csv.rfind('\n', csv.size() - 2) + 1), "80 lines, expected 81"},
        {"CSV 82 lines", Format::Csv, csv + csv.substr(0, csv.find('\n') + 1), "more than 81 lines"},
        {"CSV empty", Format::Csv, "", "0 lines, expected 81"},
        {"TMX empty", Format::Tmx, "", "not valid XML"},
        {"not a map element", Format::Tmx, "<tileset/>", "no <map> element"},
        {"JSON deeply nested", Format::Json, std::string(100000, '[') + std::string(100000, ']'), "nested deeper"},
        {"JSON not an object", Format::Json, "[1,2,3]", "not a JSON object"},
        {"JSON tileset file as a map", Format::Json, "{\"type\":\"tileset\"}", "not a map"},
        {"CSV numbers after blank lines at the end", Format::Csv, csv + "\n\n" + csv.substr(0, csv.find('\n') + 1),
         "more than 81 lines"},
        // A tile count the tileset's image cannot hold (gid 200 would become tile 199).
        {"TMX tilecount past its image", Format::Tmx, [] {
             Tmx tmx;
             tmx.tilesets = " <tileset firstgid=\"1\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"200\">\n"
                            "  <image source=\"t.png\" width=\"256\" height=\"224\"/>\n </tileset>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }(),
         "the tileset says 200 tiles, but its image of 256 x 224 pixels holds 56"},
        {"JSON tilecount past its image", Format::Json, [] {
             TiledJson json;
             json.tilesets = "[{\"firstgid\":1,\"image\":\"t.png\",\"imagewidth\":256,\"imageheight\":224,"
                             "\"tilewidth\":32,\"tileheight\":32,\"tilecount\":57}]";
             json.layers = {jsonArrayLayer("tiles", kGids)};
             return json.text();
         }(),
         "the tileset says 57 tiles, but its image of 256 x 224 pixels holds 56"},
        {"TSX tilecount past its image with margin and spacing", Format::Tmx, [] {
             Tmx tmx;
             tmx.tilesets = " <tileset firstgid=\"1\" source=\"spaced.tsx\"/>\n";
             tmx.layers = tmxCsvLayer("tiles", kGids);
             return tmx.text();
         }(),
         "tileset spaced.tsx: the tileset says 56 tiles, but its image of 256 x 224 pixels holds 42"},
        {"JSON tileset file tilecount past its image", Format::Json, [] {
             TiledJson json;
             json.tilesets = "[{\"firstgid\":1,\"source\":\"big.tsj\"}]";
             json.layers = {jsonArrayLayer("tiles", kGids)};
             return json.text();
         }(),
         "tileset big.tsj: the tileset says 300 tiles"},
    };
    const std::map<std::string, std::string> files = {
        {"evil.tsx", "<?xml version=\"1.0\"?>\n" + billionLaughs() + "<tileset tilecount=\"&lol9;\"/>"},
        // 2 + 7 * (32 + 2) = 240 across, 2 + 6 * 34 = 206 down: 7 x 6 tiles.
        {"spaced.tsx", "<tileset tilewidth=\"32\" tileheight=\"32\" tilecount=\"56\" margin=\"2\" spacing=\"2\">"
                       "<image source=\"t.png\" width=\"256\" height=\"224\"/></tileset>"},
        {"big.tsj", "{\"type\":\"tileset\",\"tilewidth\":32,\"tileheight\":32,\"tilecount\":300,"
                    "\"image\":\"t.png\",\"imagewidth\":256,\"imageheight\":224}"},
    };
    for (const Case& c : cases) {
        MapCells cells;
        cells.fill(-99);
        std::string reason;
        EXPECT_FALSE(readCells(c.format, c.text, cells, reason, files)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": \"" << reason << "\"";
        EXPECT_EQ(cells[0], -99) << c.name << ": a refused file changes no cell";
    }
}

TEST(BkmtoolWriters, TiledMapsRoundTripAndRefuseCellsNamingNoTile)
{
    const TilesetImage tileset{"../tiles/t.png", "t", 256, 224};
    const MapCells every = cellsOf([](int32_t column, int32_t row) { return (column + row * MAPCOLUMNS) % 56; });
    for (const MapCells& cells : {kSample, every}) {
        for (Format format : {Format::Tmx, Format::Json}) {
            const std::string text = format == Format::Tmx ? writeTmx(cells, tileset) : writeTiledJson(cells, tileset);
            MapCells back;
            std::string reason;
            EXPECT_TRUE(readCells(format, text, back, reason)) << reason;
            EXPECT_EQ(back, cells);
            EXPECT_NE(text.find("../tiles/t.png"), std::string::npos) << "the tileset image as given";
        }
    }
    std::string reason;
    EXPECT_TRUE(cellsFitTileset(every, 56, reason));
    struct Case {
        int32_t value;
        const char* reason;
    } cases[] = {
        {56, "cell (9, 4) holds 56, which names no tile of the tileset's 56"},
        {9999, "holds 9999"},
        {-1, "holds -1, which names no tile of the tileset's 56 (a Tiled map has no negative tiles)"},
        {INT32_MIN, "holds -2147483648"},
    };
    for (const Case& c : cases) {
        MapCells cells = kSample;
        cells[cellIndex(9, 4)] = c.value;
        EXPECT_FALSE(cellsFitTileset(cells, 56, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(BkmtoolWriters, CsvHoldsAnySigned32BitCell)
{
    const MapCells odd = cellsOf([](int32_t column, int32_t row) {
        const int32_t values[] = {-1, 9999, 0, INT32_MIN, INT32_MAX, 55, 56};
        return values[(column + row) % 7];
    });
    const std::string text = writeCsv(odd);
    EXPECT_EQ(text, csvText(odd));
    MapCells back;
    std::string reason;
    ASSERT_TRUE(readCsv(text, back, reason)) << reason;
    EXPECT_EQ(back, odd);
}

TEST(BkmtoolReaders, CsvTakesAByteOrderMarkAndBlankLinesAfterTheGrid)
{
    const std::string csv = csvText(kSample);
    std::string crlf;
    for (char c : csv)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text :
         {"\xEF\xBB\xBF" + csv, csv + "\n", csv + "\n\n \t\n", crlf + "\r\n\r\n", "\xEF\xBB\xBF" + crlf + "\r\n"}) {
        MapCells cells;
        std::string reason;
        EXPECT_TRUE(readCsv(text, cells, reason)) << reason;
        EXPECT_EQ(cells, kSample);
    }
}

TEST(BkmtoolReaders, TheContentTellsTheFormatOfABkmNameOrStandardInput)
{
    const std::vector<uint8_t> bkm = encodeMapFile(kSample);
    struct Case {
        const char* name;
        std::string start;
        MapFormat format;
    } cases[] = {
        {"a map file", std::string(bkm.begin(), bkm.end()), MapFormat::Bkm},
        {"a map file of version 45 ('-')", std::string("-\0\0\0\x08\x09\x08\x09", 8), MapFormat::Bkm},
        {"zeros", std::string(64, '\0'), MapFormat::Bkm},
        {"nothing", "", MapFormat::Bkm},
        {"TMX", "<?xml version=\"1.0\"?><map/>", MapFormat::Tmx},
        {"TMX after a byte order mark and blanks", "\xEF\xBB\xBF \r\n<map/>", MapFormat::Tmx},
        {"JSON", "{\"type\":\"map\"}", MapFormat::Json},
        {"JSON after a line end", "\n {}", MapFormat::Json},
        {"CSV", csvText(kSample), MapFormat::Csv},
        {"Tiled's CSV after a byte order mark", "\xEF\xBB\xBF-1,-1,3\r\n", MapFormat::Csv},
        {"text", "hello", MapFormat::Bkm},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatOfContent(c.start), c.format) << c.name;
}

// Tiled's CSV export of our two layers, and what --empty makes of -1.
TEST(BkmtoolReaders, ALayerPairIsOneMapAndEmptyCellsTakeTheTileGiven)
{
    MapCells tiled = kSample;
    std::replace(tiled.begin(), tiled.end(), 0, -1);
    const std::string ground = csvText(cellsOf([](int32_t, int32_t) { return 0; }));
    MapReadOptions tiledCsv;
    tiledCsv.empty = 0;
    MapCells cells;
    std::string reason;
    ASSERT_TRUE(readLayerPairText(ground, csvText(tiled), tiledCsv, cells, reason)) << reason;
    EXPECT_EQ(cells, kSample);
    ASSERT_TRUE(readLayerPairText(ground, csvText(tiled), MapReadOptions(), cells, reason)) << reason;
    EXPECT_EQ(cells, tiled) << "without --empty, -1 stays";
    struct Case {
        const char* name;
        std::string ground;
        std::string tiles;
        const char* reason;
    } cases[] = {
        {"ground not all 0", csvText(kSample), csvText(tiled),
         "the ground layer must hold tile 0 in every cell, but cell (1, 0) holds 7"},
        {"ground empty without --empty", csvText(cellsOf([](int32_t, int32_t) { return -1; })), csvText(tiled),
         "the ground layer must hold tile 0 in every cell, but cell (0, 0) holds -1"},
        {"ground cut", ground.substr(0, 40), csvText(tiled), "the ground layer: line 1, number 21: not a number"},
        {"tiles cut", ground, "1,2\n", "the tiles layer: line 1: 2 numbers, expected 64"},
    };
    for (const Case& c : cases) {
        cells.fill(-99);
        EXPECT_FALSE(readLayerPairText(c.ground, c.tiles, MapReadOptions(), cells, reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
        EXPECT_EQ(cells[0], -99) << c.name;
    }
    // An empty cell of a Tiled map takes the tile given too.
    TiledMap map;
    ASSERT_TRUE(readTmx(tmxOneLayer(tmxCsvLayer("tiles", kGids)), nullptr, readExternalTileset, map, reason)) << reason;
    ASSERT_TRUE(cellsOfTiledMap(map, cells, reason, 9)) << reason;
    EXPECT_EQ(cells, cellsOf([](int32_t column, int32_t row) {
                  return sampleCell(column, row) == 0 ? 9 : sampleCell(column, row);
              }));
}

#ifndef _WIN32
// The default job count: the processors the process may run on.
TEST(BkmtoolJobs, TheProcessorsTheProcessMayRunOn)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(plat::usableProcessors(), CPU_COUNT(&all));
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &all))
            allowed.push_back(cpu);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu : allowed)
        CPU_SET(cpu, &two);
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const int usable = plat::usableProcessors();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable, int(allowed.size()));
}
#endif
