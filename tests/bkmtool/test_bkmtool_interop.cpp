// bkmtool against the real Tiled: its tmxrasterizer draws our .tmx as we
// render the map, its --export-map reads our .tmx and .json and gives our
// cells, and a .tmx Tiled writes converts back to the identical .bkm.
#include "bkmtool_fixtures.h"
#include "bkmtool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <cstdlib>
#include <filesystem>

using namespace bkmtest;

namespace fs = std::filesystem;

namespace {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // top row first
    const uint8_t* at(int32_t x, int32_t y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Picture readPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        picture.width = int32_t(image.width);
        picture.height = int32_t(image.height);
    }
    return picture;
}

MapCells readBkm(const std::string& path)
{
    const std::string bytes = slurp(path);
    MapCells cells{};
    if (!decodeMapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cells))
        ADD_FAILURE() << path << " is not a map";
    return cells;
}

// The library's blend of one byte (weight 255 is not a copy: s below d
// comes out as s + 1).
int blendByte(int s, int d, int a)
{
    return uint8_t(d + (((s - d) * a + 255) >> 8));
}

// A folder with the bundled tileset and example map, and one map of every
// tile number, Qt told to need no display.
class BkmtoolInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = makeTempDir();
        fs::create_directories(mDir + "/tiles");
        fs::create_directories(mDir + "/maps");
        fs::copy_file(std::string(JOV_SOURCE_DIR) + "/assets/tiles/worldtile.png", mDir + "/tiles/worldtile.png");
        fs::copy_file(std::string(JOV_SOURCE_DIR) + "/assets/maps/example.bkm", mDir + "/maps/example.bkm");
        const std::vector<uint8_t> every =
            encodeMapFile(cellsOf([](int32_t column, int32_t row) { return (column + row * MAPCOLUMNS) % 56; }));
        std::ofstream(mDir + "/maps/every.bkm", std::ios::binary)
            .write(reinterpret_cast<const char*>(every.data()), std::streamsize(every.size()));
        ASSERT_EQ(::chdir(mDir.c_str()), 0);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    std::string mDir;
};

const char* kMaps[] = {"example", "every"};

// The tileset as the editor cuts it: each pixel blended onto zeros.
void writeCutTileset(const Picture& tileset, const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(tileset.width);
    image.height = png_uint_32(tileset.height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> cut = tileset.rgba;
    for (size_t i = 0; i < cut.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            cut[i + c] = uint8_t(blendByte(tileset.rgba[i + c], 0, tileset.rgba[i + 3]));
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, cut.data(), 0, nullptr));
}

}  // namespace

// Where a tile pixel is fully transparent the cell shows the ground and
// where it is opaque the tile: both drawn by Tiled as by us, exactly (up to
// the library's documented weight-255 rule). Partly transparent pixels
// differ by design: the editor cuts each tile by blending it onto zeros
// (colour times alpha, alpha squared) and blends that cut tile again, so
// there the comparison gives Tiled the tiles as the editor cuts them, and
// the colours agree within 2. Alpha is left out there: the library blends
// it like a colour, Tiled's source-over makes it opaque.
TEST_F(BkmtoolInterop, TmxrasterizerDrawsOurTmxAsWeRenderIt)
{
    const Picture tileset = readPng("tiles/worldtile.png");
    ASSERT_EQ(tileset.width, 256);
    writeCutTileset(tileset, "tiles/cut.png");
    for (const char* name : kMaps) {
        const std::string map = std::string("maps/") + name + ".bkm";
        ASSERT_EQ(bkmtool({"convert", map, std::string("maps/") + name + ".tmx"}).code, 0);
        ASSERT_EQ(bkmtool({"convert", map, std::string("maps/") + name + "-cut.tmx", "-t", "tiles/cut.png"}).code, 0);
        for (const char* which : {"", "-cut"}) {
            const std::string tmx = std::string("maps/") + name + which + ".tmx";
            const Outcome run = runProgram(TMXRASTERIZER_PATH, {tmx, std::string("theirs") + which + ".png"});
            ASSERT_EQ(run.code, 0) << run.err;
        }
        ASSERT_EQ(bkmtool({"render", map, "-o", "ours.png"}).code, 0);
        const Picture theirs = readPng("theirs.png");
        const Picture theirsCut = readPng("theirs-cut.png");
        const Picture ours = readPng("ours.png");
        ASSERT_EQ(theirs.width, ours.width);
        ASSERT_EQ(theirs.height, ours.height);
        ASSERT_EQ(theirsCut.width, ours.width);
        const MapCells cells = readBkm(map);
        int64_t exact = 0, opaque = 0, partial = 0;
        for (int32_t y = 0; y < ours.height; ++y) {
            for (int32_t x = 0; x < ours.width; ++x) {
                const int32_t number = cells[cellIndex(x / TILEWIDTH, y / TILEHEIGHT)];
                ASSERT_TRUE(number >= 0 && number < 56) << "maps without cells naming no tile";
                const int32_t tx = number % 8 * TILEWIDTH + x % TILEWIDTH;
                const int32_t ty = number / 8 * TILEHEIGHT + y % TILEHEIGHT;
                const int alpha = number == 0 ? 0 : tileset.at(tx, ty)[3];
                const uint8_t* ground = tileset.at(x % TILEWIDTH, y % TILEHEIGHT);
                for (int c = 0; c < 4; ++c) {
                    const int o = ours.at(x, y)[c];
                    const int t = theirs.at(x, y)[c];
                    if (alpha == 0) {
                        ASSERT_EQ(o, t) << name << " at " << x << "," << y << " channel " << c << ": ground only";
                        ++exact;
                    } else if (alpha == 255) {
                        // Tiled copies the opaque pixel; the library blends it.
                        ASSERT_EQ(o, blendByte(t, ground[c], 255)) << name << " at " << x << "," << y;
                        ++opaque;
                    } else if (c < 3) {
                        ASSERT_NEAR(o, theirsCut.at(x, y)[c], 2)
                            << name << " at " << x << "," << y << " channel " << c << " alpha " << alpha;
                        ++partial;
                    }
                }
            }
        }
        EXPECT_GT(exact, 0);
        EXPECT_GT(opaque, 0);
        EXPECT_GT(partial, 0) << "the tileset's soft shadows are partly transparent";
    }
}

TEST_F(BkmtoolInterop, TiledReadsOurTmxAndJsonAsOurCells)
{
    for (const char* name : kMaps) {
        const std::string base = std::string("maps/") + name;
        const MapCells cells = readBkm(base + ".bkm");
        ASSERT_EQ(bkmtool({"convert", base + ".bkm", base + ".tmx"}).code, 0);
        ASSERT_EQ(bkmtool({"convert", base + ".bkm", base + ".json"}).code, 0);
        for (const char* from : {".tmx", ".json"}) {
            // Tiled writes one CSV per tile layer, its tile ids, -1 where empty.
            fs::remove_all("tiled");
            fs::create_directories("tiled");
            const Outcome csv = runProgram(TILED_PATH, {"--export-map", base + from, "tiled/out.csv"});
            ASSERT_EQ(csv.code, 0) << csv.err;
            MapCells fromCsv{};
            std::string reason;
            std::string tiles = slurp("tiled/out_tiles.csv");
            ASSERT_FALSE(tiles.empty()) << from;
            size_t pos = 0;
            for (int32_t row = 0; row < MAPROWS; ++row)
                for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
                    size_t used = 0;
                    const int value = std::stoi(tiles.substr(pos), &used);
                    pos += used + 1;
                    fromCsv[cellIndex(column, row)] = value < 0 ? 0 : value;
                }
            EXPECT_EQ(fromCsv, cells) << name << from << " through Tiled's CSV";
            EXPECT_EQ(slurp("tiled/out_ground.csv"), csvText(cellsOf([](int32_t, int32_t) { return 0; })))
                << "the ground layer is tile 0 everywhere";

            const Outcome json = runProgram(TILED_PATH, {"--export-map", base + from, "tiled/out.json"});
            ASSERT_EQ(json.code, 0) << json.err;
            const nlohmann::json map = nlohmann::json::parse(slurp("tiled/out.json"));
            ASSERT_EQ(map["layers"].size(), 2u);
            const nlohmann::json& data = map["layers"][1]["data"];
            ASSERT_EQ(data.size(), size_t(kCellCount));
            MapCells fromJson{};
            for (int32_t row = 0; row < MAPROWS; ++row)
                for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
                    const uint32_t gid = data[size_t(row * MAPCOLUMNS + column)].get<uint32_t>();
                    fromJson[cellIndex(column, row)] = gid == 0 ? 0 : int32_t(gid) - 1;
                }
            EXPECT_EQ(fromJson, cells) << name << from << " through Tiled's JSON";
        }
    }
}

// Tiled resolves a relative tileset path against the working folder when it
// exports, so it runs in the maps' own folder.
TEST_F(BkmtoolInterop, ATmxTiledWroteConvertsBackToTheIdenticalBkm)
{
    ASSERT_EQ(::chdir("maps"), 0);
    for (const char* name : kMaps) {
        const std::string base = name;
        ASSERT_EQ(bkmtool({"convert", base + ".bkm", base + ".json", "-t", "../tiles/worldtile.png"}).code, 0);
        const Outcome tiled = runProgram(TILED_PATH, {"--export-map", base + ".json", base + "-tiled.tmx"});
        ASSERT_EQ(tiled.code, 0) << tiled.err;
        ASSERT_NE(slurp(base + "-tiled.tmx").find("tiledversion"), std::string::npos) << "written by Tiled";
        const Outcome back = bkmtool({"convert", base + "-tiled.tmx", base + "-back.bkm"});
        ASSERT_EQ(back.code, 0) << back.err;
        EXPECT_EQ(slurp(base + "-back.bkm"), slurp(base + ".bkm")) << name;
        // And Tiled's JSON of Tiled's TMX.
        ASSERT_EQ(runProgram(TILED_PATH, {"--export-map", base + "-tiled.tmx", base + "-tiled.json"}).code, 0);
        const Outcome back2 = bkmtool({"convert", base + "-tiled.json", base + "-back2.bkm"});
        ASSERT_EQ(back2.code, 0) << back2.err;
        EXPECT_EQ(slurp(base + "-back2.bkm"), slurp(base + ".bkm")) << name;
    }
}
