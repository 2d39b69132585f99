// Maps in Tiled's formats written by hand for the bkmtool tests, apart from
// bkmtool's own writers, with the parts a case changes as parameters.
#pragma once

#include "mapfile.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bkmtest {

// Every cell a different tile of a 56-tile set, some cells 0 (empty).
inline int32_t sampleCell(int32_t column, int32_t row)
{
    // The comparison gives 0 or 1 and so blanks every cell whose column + row is a multiple of 5.
    // Cell (1, 0) is 7 * 1 = 7; cell (2, 3) would be 23 but 2 + 3 = 5 makes it 0.
    return (column * 7 + row * 3) % 56 * ((column + row) % 5 != 0);
}

inline MapCells cellsOf(const std::function<int32_t(int32_t, int32_t)>& cell)
{
    // The array starts uninitialised; the two loops cover all 64 x 81 elements, so none is left
    // unset.
    MapCells cells;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            cells[cellIndex(column, row)] = cell(column, row);
    return cells;
}

// Gids row by row of a layer of the cells (gid = cell + 1, empty for 0).
inline std::vector<uint32_t> gidsOf(const MapCells& cells)
{
    std::vector<uint32_t> gids;
    for (int32_t row = 0; row < MAPROWS; ++row)
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const int32_t cell = cells[cellIndex(column, row)];
            // Gid 0 means an empty cell in Tiled and the tilesets below start at firstgid 1, so
            // tile 5 becomes gid 6. Tile 0 is written as empty, which means gid 1 does not occur
            // here.
            gids.push_back(cell == 0 ? 0 : uint32_t(cell) + 1);
        }
    return gids;
}

// The separator goes between numbers and not after the last, and an empty list gives an empty
// string.
inline std::string joinNumbers(const std::vector<uint32_t>& gids, const char* separator = ",")
{
    std::string text;
    for (size_t i = 0; i < gids.size(); ++i) {
        if (i > 0)
            text += separator;
        text += std::to_string(gids[i]);
    }
    return text;
}

// The lowest byte goes first, as Tiled's base64 layers hold their gids: 258 becomes 2, 1, 0, 0.
inline std::vector<uint8_t> littleEndian(const std::vector<uint32_t>& gids)
{
    std::vector<uint8_t> bytes;
    for (uint32_t gid : gids)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(uint8_t(gid >> shift));
    return bytes;
}

// zlib (windowBits 15) or gzip (31) at the default level.
inline std::vector<uint8_t> deflateBytes(const std::vector<uint8_t>& bytes, int windowBits)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // The bound depends on the stream's settings, so it is asked for after deflateInit2. It is
    // large enough for the whole input in one Z_FINISH call, which is why anything but
    // Z_STREAM_END below counts as an error.
    std::vector<uint8_t> out(deflateBound(&stream, uLong(bytes.size())));
    // zlib declares next_in without const by default, though deflate only reads from it.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    // avail_out now holds the unused rest of the bound, so the difference is the compressed
    // length.
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

inline std::string base64(const std::vector<uint8_t>& bytes)
{
    static const char kSymbols[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make 24 bits, read back as four 6-bit symbols. Bytes absent at the end count
        // as zero bits and their symbols become '=': the single byte 0x4D gives "TQ==".
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        text += kSymbols[group >> 18 & 63];
        text += kSymbols[group >> 12 & 63];
        text += i + 1 < bytes.size() ? kSymbols[group >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kSymbols[group & 63] : '=';
    }
    return text;
}

// A TMX map: the map element's attributes, one embedded tileset of 56
// tiles unless tilesets says otherwise, and the layers' XML.
struct Tmx {
    std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string mapAttributes = "version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" width=\"64\" "
                                "height=\"81\" tilewidth=\"32\" tileheight=\"32\" infinite=\"0\"";
    // The numbers agree with each other: 256 / 32 = 8 columns and 224 / 32 = 7 rows make the 56
    // tiles. A case that changes one of them has to change the rest or expect a refusal.
    std::string tilesets = " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"56\" "
                           "columns=\"8\">\n  <image source=\"t.png\" width=\"256\" height=\"224\"/>\n </tileset>\n";
    std::string layers;

    // Joins the parts as they stand at the call, without escaping, so a case changes its members
    // first and may put broken XML in them.
    std::string text() const { return prolog + "<map " + mapAttributes + ">\n" + tilesets + layers + "</map>\n"; }
};

inline std::string tmxLayer(const std::string& name, const std::string& dataAttributes, const std::string& data,
                            const std::string& size = "width=\"64\" height=\"81\"")
{
    // Name, attributes and data go in verbatim, which lets a case claim an encoding or size that
    // its data does not have.
    return " <layer name=\"" + name + "\" " + size + ">\n  <data " + dataAttributes + ">" + data
           + "</data>\n </layer>\n";
}

inline std::string tmxCsvLayer(const std::string& name, const std::vector<uint32_t>& gids)
{
    return tmxLayer(name, "encoding=\"csv\"", "\n" + joinNumbers(gids) + "\n");
}

// A Tiled JSON map with one 56-tile set and the layers' JSON.
struct TiledJson {
    std::string head = "\"type\":\"map\",\"orientation\":\"orthogonal\",\"width\":64,\"height\":81,"
                       "\"tilewidth\":32,\"tileheight\":32,\"infinite\":false";
    std::string tilesets = "[{\"firstgid\":1,\"name\":\"t\",\"image\":\"t.png\",\"imagewidth\":256,"
                           "\"imageheight\":224,\"tilewidth\":32,\"tileheight\":32,\"tilecount\":56,\"columns\":8}]";
    std::vector<std::string> layers;

    std::string text() const
    {
        // Commas go before each layer but the first, so an empty list still gives the valid
        // "layers":[].
        std::string list;
        for (size_t i = 0; i < layers.size(); ++i)
            list += (i ? "," : "") + layers[i];
        return "{" + head + ",\"tilesets\":" + tilesets + ",\"layers\":[" + list + "]}";
    }
};

inline std::string jsonLayer(const std::string& name, const std::string& dataMembers,
                             const std::string& size = "\"width\":64,\"height\":81")
{
    // dataMembers is raw JSON, one or more members without a trailing comma, so a case can add an
    // encoding beside its data.
    return "{\"type\":\"tilelayer\",\"name\":\"" + name + "\"," + size + "," + dataMembers + "}";
}

inline std::string jsonArrayLayer(const std::string& name, const std::vector<uint32_t>& gids)
{
    return jsonLayer(name, "\"data\":[" + joinNumbers(gids) + "]");
}

// Our own CSV grid: rows as seen, commas, LF.
inline std::string csvText(const MapCells& cells)
{
    // The grid is stored column by column but written row by row, so the column is the inner loop;
    // each row ends in LF without a trailing comma.
    std::string text;
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column)
            text += (column ? "," : "") + std::to_string(cells[cellIndex(column, row)]);
        text += "\n";
    }
    return text;
}

// The billion laughs: ten entities, each ten of the one before.
inline std::string billionLaughs()
{
    // Less than a kilobyte of text, yet &lol9; stands for 10^9 copies of "lol", about 3 GB. The
    // document around it has to refer to lol9 for that expansion to be asked for.
    std::string doctype = "<!DOCTYPE map [\n <!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        doctype += " <!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            doctype += "&lol" + std::to_string(i - 1) + ";";
        doctype += "\">\n";
    }
    return doctype + "]>\n";
}

}  // namespace bkmtest
