// Tiled's JSON map and tileset formats, through nlohmann-json.
#include "formats/jsonformat.h"

#include <nlohmann/json.hpp>

#include <limits>

using nlohmann::json;

namespace {

// Deeper nesting than any map has is refused before parsing, so neither the
// parser nor the value's destruction can run out of stack.
constexpr int kMaxDepth = 64;

// Scans the raw text once, counting open brackets and braces, so the depth is known before any
// parser recursion. Brackets within strings do not count. Unbalanced or otherwise malformed text
// may pass here; json::parse in parseJson refuses it afterwards.
bool nestingFits(const std::string& text, std::string& reason)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. Without this the scan would be out of step, and later brackets would be
            // counted as text or the reverse.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 64th open level still passes; the 65th raises depth to 65 and is refused at
            // once, without scanning the rest.
            if (++depth > kMaxDepth) {
                reason = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// Shared entry for map and tileset text. The depth check has to come before json::parse, since its
// purpose is to bound what the parser builds. On success value is an object, which is what the
// member lookups of the callers expect.
bool parseJson(const std::string& text, json& value, std::string& reason)
{
    if (!nestingFits(text, reason))
        return false;
    try {
        value = json::parse(text);
    } catch (const json::exception& error) {
        // "[json.exception.parse_error.101] parse error at ..." without the tag.
        std::string message = error.what();
        // Searching for the bracket with the space skips the library's tag; adding 2 steps over
        // both characters. A message without a tag is used whole.
        const size_t tagEnd = message.find("] ");
        reason = "not valid JSON: " + (tagEnd == std::string::npos ? message : message.substr(tagEnd + 2));
        return false;
    }
    if (!value.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    return true;
}

// A whole number member; an absent one gives fallback.
bool intMember(const json& object, const char* name, int64_t fallback, int64_t& value, std::string& reason)
{
    // Absent and malformed are kept apart: an absent member succeeds with the fallback, while one
    // of the wrong type fails, even null. A caller can therefore pass a fallback such as -1 to
    // recognise "not given" later.
    const auto found = object.find(name);
    if (found == object.end()) {
        value = fallback;
        return true;
    }
    // A number written as 64.0 is a float to the library and is refused. Unsigned values are
    // compared as uint64_t before the conversion below, because one above the int64_t range would
    // turn negative there. The limit of 2^40 on either side also keeps sums such as firstGid +
    // tileCount - 1 far from overflow.
    if (!found->is_number_integer() || (found->is_number_unsigned() && found->get<uint64_t>() > (uint64_t(1) << 40))) {
        reason = std::string("\"") + name + "\" is not a whole number in range";
        return false;
    }
    value = found->get<int64_t>();
    if (value < -(int64_t(1) << 40)) {
        reason = std::string("\"") + name + "\" is not a whole number in range";
        return false;
    }
    return true;
}

// A missing member and one that is not a string both give an empty string, so callers cannot tell
// the two apart and treat both as not given.
std::string stringMember(const json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// As lenient as stringMember: a member that is missing or not an array counts as 0 elements.
size_t arraySize(const json& object, const char* name)
{
    const auto found = object.find(name);
    return found != object.end() && found->is_array() ? found->size() : 0;
}

// Serves both a tileset embedded in a map and the text of an external one, so it leaves
// tileset.firstGid alone. A missing tilecount becomes -1, which lets countTilesOfImage fill it in
// from the image; a missing image size becomes 0, which makes that function skip its check.
bool readTilesetObject(const json& object, TiledTileset& tileset, std::string& reason)
{
    int64_t margin = 0, spacing = 0, imageWidth = 0, imageHeight = 0;
    if (!intMember(object, "tilewidth", 0, tileset.tileWidth, reason)
        || !intMember(object, "tileheight", 0, tileset.tileHeight, reason)
        || !intMember(object, "tilecount", -1, tileset.tileCount, reason)
        || !intMember(object, "margin", 0, margin, reason) || !intMember(object, "spacing", 0, spacing, reason)
        || !intMember(object, "imagewidth", 0, imageWidth, reason)
        || !intMember(object, "imageheight", 0, imageHeight, reason))
        return false;
    return countTilesOfImage(tileset, imageWidth, imageHeight, margin, spacing, reason);
}

bool readDataArray(const json& data, size_t count, Gids& gids, std::string& reason)
{
    // Comparing the size first means that nothing is reserved or copied for an array of the wrong
    // length.
    if (data.size() != count) {
        reason = std::to_string(data.size()) + " cells in the layer data, expected " + std::to_string(count);
        return false;
    }
    gids.clear();
    gids.reserve(count);
    for (const json& value : data) {
        // The parser stores non-negative whole numbers as unsigned and negative ones as signed.
        // Testing for negatives first gives them their own message; what the next test then
        // catches is fractions, strings, null and the like.
        if (value.is_number_integer() && !value.is_number_unsigned() && value.get<int64_t>() < 0) {
            reason = "a negative number in the layer data";
            return false;
        }
        if (!value.is_number_unsigned()) {
            reason = "a value that is not a whole number in the layer data";
            return false;
        }
        // 4294967295 still fits and 4294967296 does not. Flip bits lie within the 32 bits and are
        // kept, so that checkGids can name the flipped cell.
        if (value.get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
            reason = "a number past 32 bits in the layer data";
            return false;
        }
        gids.push_back(uint32_t(value.get<uint64_t>()));
    }
    return true;
}

// Fills one TiledLayer according to its type. For layers without tiles only the amount of contents
// is recorded, because cellsOfTiledMap needs no more than that to ignore an empty one or refuse a
// filled one.
bool readLayer(const json& object, TiledLayer& layer, std::string& reason)
{
    if (!object.is_object()) {
        reason = "a layer that is not a JSON object";
        return false;
    }
    layer.name = stringMember(object, "name");
    const std::string type = stringMember(object, "type");
    if (type == "objectgroup") {
        layer.kind = TiledLayer::Kind::Objects;
        layer.contents = arraySize(object, "objects");
        return true;
    }
    if (type == "imagelayer") {
        layer.kind = TiledLayer::Kind::Image;
        layer.contents = stringMember(object, "image").empty() ? 0 : 1;
        return true;
    }
    if (type == "group") {
        layer.kind = TiledLayer::Kind::Group;
        // The layers inside a group are counted, not read, so a tile layer in there never reaches
        // map.layers.
        layer.contents = arraySize(object, "layers");
        return true;
    }
    if (type != "tilelayer") {
        reason = "a layer of unknown type \"" + type + "\"";
        return false;
    }
    layer.kind = TiledLayer::Kind::Tiles;
    if (!intMember(object, "width", 0, layer.width, reason) || !intMember(object, "height", 0, layer.height, reason))
        return false;
    layer.chunked = object.contains("chunks");
    const auto data = object.find("data");
    // Returning true with no gids is deliberate: cellsOfTiledMap tests chunks, then size, then the
    // number of cells, and so refuses each of these layers with a message that fits. Decoding
    // first would report a mere count mismatch instead.
    if (layer.chunked || layer.width != MAPCOLUMNS || layer.height != MAPROWS || data == object.end())
        return true;
    const std::string encoding = stringMember(object, "encoding");
    const std::string compression = stringMember(object, "compression");
    bool read = false;
    // Only two forms are accepted: a plain array without compression, whose encoding is absent or
    // "csv", and a base64 string, whose compression is judged by decodeBase64Gids. An array marked
    // as base64 falls through to the refusal.
    if (data->is_array() && (encoding.empty() || encoding == "csv") && compression.empty()) {
        read = readDataArray(*data, size_t(kCellCount), layer.gids, reason);
    } else if (data->is_string() && encoding == "base64") {
        read = decodeBase64Gids(data->get<std::string>(), compression, size_t(kCellCount), layer.gids, reason);
    } else {
        reason = "layer data of an unknown form (encoding \"" + encoding + "\", compression \"" + compression + "\")";
    }
    // The decoders do not know which layer they work on, so its name is put in front of their
    // reason here.
    if (!read)
        reason = "layer \"" + layer.name + "\": " + reason;
    return read;
}

// No encoding or compression member is written, so readLayer takes the data as a plain array when
// the file is read back. The library's default object sorts its keys, so the order of the entries
// here does not affect the output.
json tileLayer(const TiledMapFields::Layer& layer, const TiledMapFields& fields)
{
    return json{{"data", layer.gids},
                {"height", fields.height},
                {"id", layer.id},
                {"name", layer.name},
                {"opacity", 1},
                {"type", "tilelayer"},
                {"visible", true},
                {"width", fields.width},
                {"x", 0},
                {"y", 0}};
}

}  // namespace

// The && matters: readTilesetObject runs only on a value that parseJson has accepted, and reason
// comes from whichever step failed.
bool readTiledJsonTileset(const std::string& text, TiledTileset& tileset, std::string& reason)
{
    json object;
    return parseJson(text, object, reason) && readTilesetObject(object, tileset, reason);
}

// Translates the file into a TiledMap without deciding whether it fits a bkm map; cellsOfTiledMap
// does that. Tilesets and layers are appended, so map should come in empty, and after a false
// return it may be partly filled.
bool readTiledJson(const std::string& text, const FileReader& readFile, const TilesetReader& readTileset, TiledMap& map,
                   std::string& reason)
{
    json root;
    if (!parseJson(text, root, reason))
        return false;
    // A file without a type is let through, but a type that is present and not a string reads as
    // empty and is refused.
    if (root.contains("type") && stringMember(root, "type") != "map") {
        reason = "a JSON file of type \"" + stringMember(root, "type") + "\", not a map";
        return false;
    }
    map.orientation = stringMember(root, "orientation");
    // Missing sizes become 0, which cellsOfTiledMap later refuses as a wrong size.
    if (!intMember(root, "width", 0, map.width, reason) || !intMember(root, "height", 0, map.height, reason)
        || !intMember(root, "tilewidth", 0, map.tileWidth, reason)
        || !intMember(root, "tileheight", 0, map.tileHeight, reason))
        return false;
    const auto infinite = root.find("infinite");
    // Anything but a boolean true counts as a finite map; the type test keeps get<bool> from
    // throwing.
    map.infinite = infinite != root.end() && infinite->is_boolean() && infinite->get<bool>();

    const auto tilesets = root.find("tilesets");
    if (tilesets != root.end() && tilesets->is_array()) {
        for (const json& object : *tilesets) {
            if (!object.is_object()) {
                reason = "a tileset that is not a JSON object";
                return false;
            }
            TiledTileset tileset;
            // The firstgid belongs to the map's entry, not to the tileset file, so it is read here
            // for both kinds and neither path below may overwrite it.
            if (!intMember(object, "firstgid", 0, tileset.firstGid, reason))
                return false;
            const std::string source = stringMember(object, "source");
            // A non-empty source marks an external tileset, whose format readTileset has to work
            // out; otherwise the entry itself holds the fields.
            if (!source.empty() ? !readTileset(source, readFile, tileset, reason)
                                : !readTilesetObject(object, tileset, reason))
                return false;
            map.tilesets.push_back(tileset);
        }
    }
    const auto layers = root.find("layers");
    if (layers != root.end() && layers->is_array()) {
        for (const json& object : *layers) {
            TiledLayer layer;
            if (!readLayer(object, layer, reason))
                return false;
            map.layers.push_back(std::move(layer));
        }
    }
    return true;
}

std::string writeTiledJson(const MapCells& cells, const TilesetImage& tileset)
{
    const TiledMapFields fields = tiledMapFields(cells, tileset);
    const TiledMapFields::Tileset& tiles = fields.tileset;
    const json set = {{"columns", tiles.columns},
                      {"firstgid", tiles.firstGid},
                      {"image", tiles.imageSource},
                      {"imageheight", tiles.imageHeight},
                      {"imagewidth", tiles.imageWidth},
                      {"margin", 0},
                      {"name", tiles.name},
                      {"spacing", 0},
                      {"tilecount", tiles.tileCount},
                      {"tileheight", tiles.tileHeight},
                      {"tilewidth", tiles.tileWidth}};
    // An explicit array, because a default json value is null and would be written so if there
    // were no layers.
    json layers = json::array();
    for (const TiledMapFields::Layer& layer : fields.layers)
        layers.push_back(tileLayer(layer, fields));
    // For the tilesets, json::array spells out the one-element array; bare braces around a single
    // json value can be taken as a copy of it.
    const json map = {{"compressionlevel", -1},
                      {"height", fields.height},
                      {"infinite", fields.infinite},
                      {"layers", std::move(layers)},
                      {"nextlayerid", fields.nextLayerId},
                      {"nextobjectid", fields.nextObjectId},
                      {"orientation", fields.orientation},
                      {"renderorder", fields.renderOrder},
                      {"tileheight", fields.tileHeight},
                      {"tilesets", json::array({set})},
                      {"tilewidth", fields.tileWidth},
                      {"type", "map"},
                      {"version", fields.version},
                      {"width", fields.width}};
    // Callers refuse a tileset path that is not UTF-8; should one slip by, a
    // stray byte becomes U+FFFD rather than an exception.
    return map.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}
