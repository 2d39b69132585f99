// TMX and TSX through pugixml. pugixml expands only the five predefined
// entities and character references; a document with a DOCTYPE is refused
// outright, so neither its entities nor an external one can come into play.
#include "formats/tmxformat.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Shared entrance of readTsx and readTmx. On false, reason holds the message and neither caller
// looks at document again.
bool parseDocument(const std::string& text, pugi::xml_document& document, std::string& reason)
{
    // parse_default drops a DOCTYPE from the tree without an error, so parse_doctype has to be
    // added: without it the loop below would find nothing to refuse.
    const pugi::xml_parse_result result =
        document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype);
    if (!result) {
        reason = std::string("not valid XML: ") + result.description() + " at byte " + std::to_string(result.offset);
        return false;
    }
    // A DOCTYPE stands outside the root element, so looking at the document's direct children is
    // enough.
    for (pugi::xml_node node : document.children()) {
        if (node.type() == pugi::node_doctype) {
            reason = "a DOCTYPE, which a map never needs (its entities are not expanded)";
            return false;
        }
    }
    return true;
}

// A whole number in decimal; absent attributes give fallback.
bool intAttribute(pugi::xml_node node, const char* name, int64_t fallback, int64_t& value, std::string& reason)
{
    // On a null node pugixml hands back a null attribute, so callers may pass a missing child,
    // such as a tileset's absent <image>, and get the fallback.
    const pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        value = fallback;
        return true;
    }
    const char* text = attribute.value();
    char* end = nullptr;
    // strtoll sets errno on overflow but leaves it alone on success, so an ERANGE left by an
    // earlier call would refuse a good number.
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    // The empty text needs its own test, since strtoll reads it as 0 and stops at its end just as
    // after a full number. "12px" stops at the p and is refused. The limit of 2^40 either way
    // (1099511627776) is far wider than a gid, so callers with a narrower range test it
    // themselves.
    if (*text == '\0' || *end != '\0' || errno == ERANGE || parsed < -(int64_t(1) << 40)
        || parsed > (int64_t(1) << 40)) {
        reason = std::string("<") + node.name() + "> " + name + "=\"" + text + "\" is not a whole number in range";
        return false;
    }
    value = parsed;
    return true;
}

// Reads both a <tileset> inside a map and the root of a TSX. It leaves firstGid alone, since that
// number belongs to the map and readTmx has set it before the call.
bool readTilesetElement(pugi::xml_node node, TiledTileset& tileset, std::string& reason)
{
    int64_t margin = 0, spacing = 0, imageWidth = 0, imageHeight = 0;
    const pugi::xml_node image = node.child("image");
    // An absent tilecount is passed on as -1, which keeps it apart from a written 0. The chain
    // stops at the first bad attribute, so reason names that one and the later fields stay as they
    // were.
    if (!intAttribute(node, "tilewidth", 0, tileset.tileWidth, reason)
        || !intAttribute(node, "tileheight", 0, tileset.tileHeight, reason)
        || !intAttribute(node, "tilecount", -1, tileset.tileCount, reason)
        || !intAttribute(node, "margin", 0, margin, reason) || !intAttribute(node, "spacing", 0, spacing, reason)
        || !intAttribute(image, "width", 0, imageWidth, reason)
        || !intAttribute(image, "height", 0, imageHeight, reason))
        return false;
    return countTilesOfImage(tileset, imageWidth, imageHeight, margin, spacing, reason);
}

// Fills gids with exactly count entries, or fails with reason. The encoding attribute picks the
// form: csv, base64, or none for <tile> elements; compression is accepted only with base64.
bool readLayerData(pugi::xml_node data, size_t count, Gids& gids, std::string& reason)
{
    // value() of an absent attribute is an empty string, not null, so no encoding at all leads to
    // the XML form further down.
    const std::string encoding = data.attribute("encoding").value();
    const std::string compression = data.attribute("compression").value();
    if (encoding == "csv") {
        if (!compression.empty()) {
            reason = "compressed CSV layer data";
            return false;
        }
        return parseCsvGids(data.text().get(), count, gids, reason);
    }
    if (encoding == "base64")
        return decodeBase64Gids(data.text().get(), compression, count, gids, reason);
    if (!encoding.empty()) {
        reason = "unknown layer data encoding \"" + encoding + "\"";
        return false;
    }
    // The old XML form: one <tile gid="..."/> per cell.
    gids.clear();
    // The size is tested before each element is read, so the list never grows past count however
    // long the document is: with count 4, the fifth <tile> ends the loop with an error.
    for (pugi::xml_node tile : data.children("tile")) {
        if (gids.size() == count) {
            reason = "more than " + std::to_string(count) + " cells in the layer data";
            return false;
        }
        // A <tile> without a gid counts as a cell with gid 0.
        int64_t gid = 0;
        if (!intAttribute(tile, "gid", 0, gid, reason))
            return false;
        // The range is tested on the 64-bit value because the cast would wrap: 4294967295 still
        // fits, while 4294967296 would turn into 0, another gid altogether.
        if (gid < 0 || gid > int64_t(UINT32_MAX)) {
            reason = "gid " + std::to_string(gid) + (gid < 0 ? " is negative" : " is past 32 bits");
            return false;
        }
        gids.push_back(uint32_t(gid));
    }
    // Too many cells were refused in the loop, so a difference here means too few.
    if (gids.size() != count) {
        reason = std::to_string(gids.size()) + " cells in the layer data, expected " + std::to_string(count);
        return false;
    }
    return true;
}

// Counts direct children only. A group holding a tile layer and another group of three layers
// gives 2, as the inner group counts once. Properties and other elements are passed over.
size_t countLayers(pugi::xml_node group)
{
    size_t count = 0;
    for (pugi::xml_node child : group.children()) {
        const char* name = child.name();
        if (!std::strcmp(name, "layer") || !std::strcmp(name, "objectgroup") || !std::strcmp(name, "imagelayer")
            || !std::strcmp(name, "group"))
            ++count;
    }
    return count;
}

// Describes one layer of whichever kind. Object, image and group layers yield just a kind and a
// count in contents; gids are decoded for tile layers alone. It expects a fresh TiledLayer,
// because the objects are counted up from the value contents already has.
bool readLayer(pugi::xml_node node, TiledLayer& layer, std::string& reason)
{
    layer.name = node.attribute("name").value();
    const std::string kind = node.name();
    if (kind == "objectgroup") {
        layer.kind = TiledLayer::Kind::Objects;
        for (pugi::xml_node object : node.children("object")) {
            (void)object;
            ++layer.contents;
        }
        return true;
    }
    if (kind == "imagelayer") {
        layer.kind = TiledLayer::Kind::Image;
        // A missing <image> or source reads as an empty string, so its first character can be
        // looked at either way; contents is then 0.
        layer.contents = node.child("image").attribute("source").value()[0] != '\0' ? 1 : 0;
        return true;
    }
    if (kind == "group") {
        layer.kind = TiledLayer::Kind::Group;
        layer.contents = countLayers(node);
        return true;
    }
    layer.kind = TiledLayer::Kind::Tiles;
    if (!intAttribute(node, "width", 0, layer.width, reason) || !intAttribute(node, "height", 0, layer.height, reason))
        return false;
    const pugi::xml_node data = node.child("data");
    // Chunks split the cells into separate pieces, which readLayerData does not put together, so
    // such a layer is only marked.
    layer.chunked = bool(data.child("chunk"));
    // Only a layer of the map's size is decoded: the rules refuse the others,
    // and their size must not decide how much is allocated.
    if (layer.chunked || layer.width != MAPCOLUMNS || layer.height != MAPROWS || !data)
        return true;
    if (!readLayerData(data, size_t(kCellCount), layer.gids, reason)) {
        reason = "layer \"" + layer.name + "\": " + reason;
        return false;
    }
    return true;
}

// Width must be above zero, as it divides below. The gids 5, 0, 7, 1 at width 2 become a line
// break, "5,0,", a line break, "7,1" and a line break: the comma stays at the end of each row but
// the last.
void appendCsvData(pugi::xml_node layer, const std::vector<int64_t>& gids, int64_t width)
{
    std::string text = "\n";
    for (size_t i = 0; i < gids.size(); ++i) {
        text += std::to_string(gids[i]);
        if (i + 1 < gids.size())
            text += ',';
        if ((i + 1) % size_t(width) == 0)
            text += '\n';
    }
    pugi::xml_node data = layer.append_child("data");
    data.append_attribute("encoding") = "csv";
    data.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Takes what document.save puts out. pugixml hands a document over in pieces, so write has to
// append rather than assign.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

bool readTsx(const std::string& text, TiledTileset& tileset, std::string& reason)
{
    pugi::xml_document document;
    if (!parseDocument(text, document, reason))
        return false;
    if (!document.child("tileset")) {
        reason = "no <tileset> element";
        return false;
    }
    // The fields are stored as they are read, so after a false tileset may be partly filled.
    return readTilesetElement(document.child("tileset"), tileset, reason);
}

// Tilesets and layers are appended in document order, so map should come in with both lists empty.
// The first bad element ends the reading, and map then keeps what was read so far.
bool readTmx(const std::string& text, const FileReader& readFile, const TilesetReader& readTileset, TiledMap& map,
             std::string& reason)
{
    pugi::xml_document document;
    if (!parseDocument(text, document, reason))
        return false;
    const pugi::xml_node root = document.child("map");
    if (!root) {
        reason = "no <map> element";
        return false;
    }
    // Read as a number: absent or 0 is a bounded map, and other numbers in range count as
    // infinite.
    int64_t infinite = 0;
    map.orientation = root.attribute("orientation").value();
    if (!intAttribute(root, "width", 0, map.width, reason) || !intAttribute(root, "height", 0, map.height, reason)
        || !intAttribute(root, "tilewidth", 0, map.tileWidth, reason)
        || !intAttribute(root, "tileheight", 0, map.tileHeight, reason)
        || !intAttribute(root, "infinite", 0, infinite, reason))
        return false;
    map.infinite = infinite != 0;

    for (pugi::xml_node node : root.children()) {
        const std::string name = node.name();
        if (name == "tileset") {
            TiledTileset tileset;
            // The firstgid is taken from the map's own element before the branch below, since it
            // stands there even when the rest of the tileset is in another file.
            if (!intAttribute(node, "firstgid", 0, tileset.firstGid, reason))
                return false;
            const std::string source = node.attribute("source").value();
            // With a source the tileset comes through readTileset, which gets readFile to open it
            // with; an absent or empty source means the element itself describes the tileset.
            if (!source.empty() ? !readTileset(source, readFile, tileset, reason)
                                : !readTilesetElement(node, tileset, reason))
                return false;
            map.tilesets.push_back(tileset);
        } else if (name == "layer" || name == "objectgroup" || name == "imagelayer" || name == "group") {
            TiledLayer layer;
            if (!readLayer(node, layer, reason))
                return false;
            map.layers.push_back(std::move(layer));
        }
    }
    return true;
}

std::string writeTmx(const MapCells& cells, const TilesetImage& tileset)
{
    const TiledMapFields fields = tiledMapFields(cells, tileset);
    pugi::xml_document document;
    // Nodes are saved in the order they are appended, so the declaration has to come before <map>.
    // With one present, pugixml does not add its own default, which has no encoding.
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";

    pugi::xml_node map = document.append_child("map");
    map.append_attribute("version") = fields.version.c_str();
    map.append_attribute("orientation") = fields.orientation.c_str();
    map.append_attribute("renderorder") = fields.renderOrder.c_str();
    map.append_attribute("width") = fields.width;
    map.append_attribute("height") = fields.height;
    map.append_attribute("tilewidth") = fields.tileWidth;
    map.append_attribute("tileheight") = fields.tileHeight;
    // The cast makes this 0 or 1. pugixml writes a bool as true or false, which intAttribute would
    // refuse when readTmx reads the map back.
    map.append_attribute("infinite") = int(fields.infinite);
    map.append_attribute("nextlayerid") = fields.nextLayerId;
    map.append_attribute("nextobjectid") = fields.nextObjectId;

    const TiledMapFields::Tileset& tiles = fields.tileset;
    pugi::xml_node set = map.append_child("tileset");
    set.append_attribute("firstgid") = tiles.firstGid;
    set.append_attribute("name") = tiles.name.c_str();
    set.append_attribute("tilewidth") = tiles.tileWidth;
    set.append_attribute("tileheight") = tiles.tileHeight;
    set.append_attribute("tilecount") = tiles.tileCount;
    set.append_attribute("columns") = tiles.columns;
    pugi::xml_node image = set.append_child("image");
    image.append_attribute("source") = tiles.imageSource.c_str();
    image.append_attribute("width") = tiles.imageWidth;
    image.append_attribute("height") = tiles.imageHeight;

    // Every layer gets the map's own width and height, the size readLayer asks for before it
    // decodes one, and the same width breaks the CSV rows.
    for (const TiledMapFields::Layer& layerFields : fields.layers) {
        pugi::xml_node layer = map.append_child("layer");
        layer.append_attribute("id") = layerFields.id;
        layer.append_attribute("name") = layerFields.name.c_str();
        layer.append_attribute("width") = fields.width;
        layer.append_attribute("height") = fields.height;
        appendCsvData(layer, layerFields.gids, fields.width);
    }
    StringWriter writer;
    document.save(writer, " ", pugi::format_default, pugi::encoding_utf8);
    return writer.text;
}
