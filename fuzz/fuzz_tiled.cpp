// The TMX, Tiled JSON and CSV readers of bkmtool on every input: each either
// refuses with a reason or gives cells that its format's writer writes and
// reads back unchanged. An external tileset a map names reads as the same
// input, so the tileset readers are fuzzed too. Then the input as standard
// input (its format told by its content) and as a CSV layer pair (its two
// halves, the ground and the tiles).
#include "commands.h"
#include "formats/bkmformat.h"
#include "formats/csvformat.h"
#include "formats/jsonformat.h"
#include "formats/tmxformat.h"
#include "mapinput.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_tiled: %s\n", what);
        std::abort();
    }
}

void checkRefusal(bool read, const std::string& reason, const MapCells& cells, const char* format)
{
    if (!read) {
        check(!reason.empty(), format);
        for (int32_t cell : cells)
            check(cell == -77, "a refused map changed the cells");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const FileReader sameInput = [&](const std::string&, std::string& content, std::string&) {
        content = text;
        return true;
    };
    const TilesetImage tileset{"t.png", "t", 256, 224};
    for (int format = 0; format < 3; ++format) {
        MapCells cells;
        cells.fill(-77);
        std::string reason;
        TiledMap map;
        bool read = false;
        if (format == 0)
            read = readTmx(text, sameInput, readExternalTileset, map, reason) && cellsOfTiledMap(map, cells, reason);
        else if (format == 1)
            read =
                readTiledJson(text, sameInput, readExternalTileset, map, reason) && cellsOfTiledMap(map, cells, reason);
        else
            read = readCsv(text, cells, reason);
        checkRefusal(read, reason, cells, "a refusal without a reason");
        if (!read)
            continue;
        MapCells again;
        std::string why;
        TiledMap back;
        if (format == 2) {
            check(readCsv(writeCsv(cells), again, why), "our CSV refused");
        } else if (cellsFitTileset(cells, tileset.tileCount(), why)) {
            check(readTmx(writeTmx(cells, tileset), sameInput, readExternalTileset, back, why)
                      && cellsOfTiledMap(back, again, why),
                  "our TMX refused");
        } else {
            continue;
        }
        check(again == cells, "cells changed on the way through the writer");
    }

    // Standard input: whatever the content says, read as readMap reads it.
    MapReadOptions tiledCsv;
    tiledCsv.empty = 0;
    {
        MapInput map;
        map.cells.fill(-77);
        std::string reason;
        const MapFormat format = formatOfContent(text);
        const bool read = readMapBytes(text, format, tiledCsv, sameInput, map, reason);
        checkRefusal(read, reason, map.cells, "standard input: a refusal without a reason");
        if (read && (format == MapFormat::Bkm || format == MapFormat::Csv)) {
            MapInput back;
            const std::string written = format == MapFormat::Bkm ? writeBkm(map.cells) : writeCsv(map.cells);
            check(formatOfContent(written) == format, "our own output told as another format");
            check(readMapBytes(written, format, tiledCsv, sameInput, back, reason), "our output refused");
            check(back.cells == map.cells, "cells changed through standard input");
        }
    }

    // A layer pair: the first half the ground, the second the tiles.
    {
        MapCells cells;
        cells.fill(-77);
        std::string reason;
        const bool read = readLayerPairText(text.substr(0, size / 2), text.substr(size / 2), tiledCsv, cells, reason);
        checkRefusal(read, reason, cells, "layer pair: a refusal without a reason");
        if (read) {
            MapCells ground;
            ground.fill(0);
            MapCells again;
            check(readLayerPairText(writeCsv(ground), writeCsv(cells), tiledCsv, again, reason),
                  "our layer pair refused");
            check(again == cells, "cells changed through a layer pair");
        }
    }
    return 0;
}
