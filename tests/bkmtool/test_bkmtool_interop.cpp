// bkmtool against the real Tiled: its tmxrasterizer draws our .tmx as we
// render the map, its --export-map reads our .tmx and .json and gives our
// cells, and a .tmx Tiled writes converts back to the identical .bkm.
#include "bkmtool_fixtures.h"
#include "bkmtool_run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

using namespace bkmtest;

namespace fs = std::filesystem;

namespace {

// A decoded image with four bytes to a pixel and no padding between rows. A width and height of 0
// mean that reading failed.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // top row first
    // Points at the red byte of a pixel, with green, blue and alpha after it. In an image 256
    // wide, (2, 1) is at (256 + 2) * 4 = 1032. The position is not checked, so callers have to
    // stay inside the image.
    const uint8_t* at(int32_t x, int32_t y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Gives an empty size on failure instead of failing the test itself, so callers have to check the
// width before they look at pixels.
Picture readPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // Set between the two read calls, this makes libpng convert whatever the file holds to 8-bit
    // RGBA. The buffer size depends on it, so it has to come before the resize.
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    // The size is filled in only after the pixels are read, so a file broken past its header still
    // counts as unread. A row stride of 0 means tightly packed rows, as at() expects.
    if (png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        picture.width = int32_t(image.width);
        picture.height = int32_t(image.height);
    }
    return picture;
}

// A file that does not decode is a non-fatal failure; the cells are returned anyway and the
// comparison in the caller goes on.
MapCells readBkm(const std::string& path)
{
    const std::string bytes = slurp(path);
    MapCells cells{};
    if (!decodeMapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cells))
        ADD_FAILURE() << path << " is not a map";
    return cells;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are out of its
// buffer before another program opens the file.
void writeMap(const std::string& path, const MapCells& cells)
{
    const std::vector<uint8_t> bytes = encodeMapFile(cells);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// ASSERT_TRUE returns from this function only; the caller goes on after a failed write, with the
// failure recorded.
void writePng(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr));
}

// A folder with the bundled tileset and example map, one map of every tile
// number, maps of random tiles (fixed seeds), and a tileset whose tiles past
// the opaque tile 0 take every alpha over varied colours; Qt told to need no
// display.
class BkmtoolInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        mDir = makeTempDir();
        fs::create_directories(mDir + "/tiles");
        fs::create_directories(mDir + "/maps");
        fs::copy_file(std::string(JOV_SOURCE_DIR) + "/assets/tiles/worldtile.png", mDir + "/tiles/worldtile.png");
        fs::copy_file(std::string(JOV_SOURCE_DIR) + "/assets/maps/example.bkm", mDir + "/maps/example.bkm");
        // From here on the tests use paths relative to the temporary folder, and the programs they
        // start inherit both this folder and the Qt setting made below. The two copies above use
        // full paths and do not depend on it.
        ASSERT_EQ(::chdir(mDir.c_str()), 0);
        // Counts through the 56 tile numbers in row order and starts again at 0. The 5184 cells
        // make 92 full rounds and 32 more, so each number occurs at least 92 times.
        writeMap("maps/every.bkm",
                 cellsOf([](int32_t column, int32_t row) { return (column + row * MAPCOLUMNS) % 56; }));
        for (uint32_t seed : {1u, 2u, 3u}) {
            // The output of mt19937 for a given seed is set by the C++ standard, so a failing
            // pixel can be found again on another machine.
            std::mt19937 random(seed);
            writeMap("maps/random" + std::to_string(seed) + ".bkm",
                     cellsOf([&](int32_t, int32_t) { return int32_t(random() % 56); }));
        }
        Picture alphas;
        alphas.width = 8 * TILEWIDTH;
        alphas.height = 7 * TILEHEIGHT;
        for (int32_t y = 0; y < alphas.height; ++y)
            for (int32_t x = 0; x < alphas.width; ++x) {
                // The tile a pixel belongs to, with 8 tiles to a row of the sheet: pixel (40, 70)
                // is in tile row 2 and tile column 1, so 2 * 8 + 1 = 17.
                const int32_t tile = y / TILEHEIGHT * 8 + x / TILEWIDTH;
                // Tile 0 is the ground under the whole map and stays opaque, so that alpha can be
                // compared too. Elsewhere the alpha changes from pixel to pixel: tile 17 at (40,
                // 70) gets (320 + 210 + 680) % 256 = 186.
                const int32_t alpha = tile == 0 ? 255 : (x * 8 + y * 3 + tile * 40) % 256;
                // The pixels are appended row by row, top row first, which is the order at() and
                // writePng count on. The red value may pass 255 and keeps its low 8 bits.
                alphas.rgba.insert(alphas.rgba.end(), {uint8_t(tile * 37 + x), uint8_t(255 - x % 32 * 7 - y % 3),
                                                       uint8_t(y % 32 * 8 + x % 5), uint8_t(alpha)});
            }
        writePng("tiles/alphas.png", alphas);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    std::string mDir;
};

// The maps used for the round trips through Tiled; the drawing test adds the random ones, which
// put tiles beside each other in irregular order.
const char* kMaps[] = {"example", "every"};
const char* kRenderedMaps[] = {"example", "every", "random1", "random2", "random3"};

}  // namespace

// Every map drawn by tmxrasterizer from our .tmx and by bkmtool render, on
// the bundled tileset and on one of every alpha: each colour of each pixel
// within 1 (Qt composes in premultiplied bytes, we round once), and alpha
// too where tile 0 is opaque. Prints how many pixels differ by more.
TEST_F(BkmtoolInterop, TmxrasterizerDrawsOurTmxAsWeRenderIt)
{
    for (const char* tilesetPath : {"tiles/worldtile.png", "tiles/alphas.png"}) {
        const Picture tileset = readPng(tilesetPath);
        // 256 by 224 pixels is 8 by 7 tiles of 32, the 56 numbers used in the maps. An unreadable
        // tileset has size 0 and stops here.
        ASSERT_EQ(tileset.width, 256);
        ASSERT_EQ(tileset.height, 224);
        for (const char* name : kRenderedMaps) {
            const std::string map = std::string("maps/") + name + ".bkm";
            const std::string tmx = std::string("maps/") + name + ".tmx";
            // The tileset is named in the .tmx, so tmxrasterizer draws with the same image that
            // bkmtool render is given below.
            ASSERT_EQ(bkmtool({"convert", map, tmx, "-t", tilesetPath}).code, 0);
            const Outcome run = runProgram(TMXRASTERIZER_PATH, {tmx, "theirs.png"});
            ASSERT_EQ(run.code, 0) << run.err;
            ASSERT_EQ(bkmtool({"render", map, "-t", tilesetPath, "-o", "ours.png"}).code, 0);
            const Picture theirs = readPng("theirs.png");
            const Picture ours = readPng("ours.png");
            ASSERT_EQ(theirs.width, ours.width);
            ASSERT_EQ(theirs.height, ours.height);
            // Two unreadable pictures would both be 0 wide and pass the comparisons above; this
            // check catches that before any pixel is read.
            ASSERT_EQ(ours.width, MAPCOLUMNS * TILEWIDTH);
            const MapCells cells = readBkm(map);
            int64_t differing = 0, partial = 0;
            std::string first;
            for (int32_t y = 0; y < ours.height; ++y) {
                for (int32_t x = 0; x < ours.width; ++x) {
                    const int32_t number = cells[cellIndex(x / TILEWIDTH, y / TILEHEIGHT)];
                    // The tileset lookup below has no bounds check, so a number outside 0 to 55
                    // has to stop the test here.
                    ASSERT_TRUE(number >= 0 && number < 56) << "maps without cells naming no tile";
                    // Finds the tileset pixel behind a map pixel: tile 17 is in column 1 and row 2
                    // of the sheet, so its pixels start at (32, 64).
                    const int32_t tx = number % 8 * TILEWIDTH + x % TILEWIDTH;
                    const int32_t ty = number / 8 * TILEHEIGHT + y % TILEHEIGHT;
                    // Where the cell is tile 0 only the ground shows and no tile is drawn over it,
                    // so the alpha counts as 0.
                    const int alpha = number == 0 ? 0 : tileset.at(tx, ty)[3];
                    partial += alpha > 0 && alpha < 255;
                    // The ground repeats tile 0 in each cell, so its pixel depends only on the
                    // position within the cell. Where it is not opaque, the alpha is left out of
                    // the comparison.
                    const bool groundOpaque = tileset.at(x % TILEWIDTH, y % TILEHEIGHT)[3] == 255;
                    bool differs = false;
                    // A difference of 1 is allowed for rounding: 100 against 101 passes, 100
                    // against 102 does not.
                    for (int c = 0; c < (groundOpaque ? 4 : 3); ++c)
                        differs = differs || std::abs(ours.at(x, y)[c] - theirs.at(x, y)[c]) > 1;
                    // The counter goes up only for a differing pixel, and the details are kept
                    // only for the first one, so a wrong picture gives one readable message
                    // instead of millions.
                    if (differs && differing++ == 0) {
                        first = std::to_string(x) + "," + std::to_string(y) + " tile " + std::to_string(number)
                                + " alpha " + std::to_string(alpha) + ": ours";
                        for (int c = 0; c < 4; ++c)
                            first += " " + std::to_string(ours.at(x, y)[c]);
                        first += ", theirs";
                        for (int c = 0; c < 4; ++c)
                            first += " " + std::to_string(theirs.at(x, y)[c]);
                    }
                }
            }
            std::printf("%s on %s: %lld of %d pixels differ by more than 1\n", name, tilesetPath,
                        static_cast<long long>(differing), ours.width * ours.height);
            EXPECT_EQ(differing, 0) << name << " on " << tilesetPath << ", first at " << first;
            // Guards the test itself: without partly transparent pixels no blending would take
            // place, and the pictures could agree without showing anything about it.
            EXPECT_GT(partial, 0) << "partly transparent tile pixels are drawn";
        }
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
            // The folder is emptied for each source format, so files exported from the .tmx cannot
            // stand in for missing ones from the .json.
            fs::create_directories("tiled");
            const Outcome csv = runProgram(TILED_PATH, {"--export-map", base + from, "tiled/out.csv"});
            ASSERT_EQ(csv.code, 0) << csv.err;
            MapCells fromCsv{};
            std::string reason;
            std::string tiles = slurp("tiled/out_tiles.csv");
            ASSERT_FALSE(tiles.empty()) << from;
            // The position of the next number in the text. stoi stops at the comma or line end and
            // tells how many characters it used; one more skips the separator. In "12,-1" the
            // first number uses 2, so the next starts at 3.
            size_t pos = 0;
            for (int32_t row = 0; row < MAPROWS; ++row)
                for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
                    size_t used = 0;
                    const int value = std::stoi(tiles.substr(pos), &used);
                    pos += used + 1;
                    // An empty cell of the tiles layer lets the ground show, and the ground is
                    // tile 0, so -1 means tile 0 here.
                    fromCsv[cellIndex(column, row)] = value < 0 ? 0 : value;
                }
            EXPECT_EQ(fromCsv, cells) << name << from << " through Tiled's CSV";
            EXPECT_EQ(slurp("tiled/out_ground.csv"), csvText(cellsOf([](int32_t, int32_t) { return 0; })))
                << "the ground layer is tile 0 everywhere";

            const Outcome json = runProgram(TILED_PATH, {"--export-map", base + from, "tiled/out.json"});
            ASSERT_EQ(json.code, 0) << json.err;
            const nlohmann::json map = nlohmann::json::parse(slurp("tiled/out.json"));
            ASSERT_EQ(map["layers"].size(), 2u);
            // Layer 0 is the ground and layer 1 holds the tiles; the size is checked next because
            // the loop indexes the array directly.
            const nlohmann::json& data = map["layers"][1]["data"];
            ASSERT_EQ(data.size(), size_t(kCellCount));
            MapCells fromJson{};
            for (int32_t row = 0; row < MAPROWS; ++row)
                for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
                    // Tiled's JSON stores global ids, where 0 is an empty cell and the first tile
                    // is 1: 18 is tile 17, and both 0 and 1 come out as tile 0.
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
    // The names below therefore have no maps/ in front, and the tileset is reached through the
    // parent folder.
    ASSERT_EQ(::chdir("maps"), 0);
    for (const char* name : kMaps) {
        const std::string base = name;
        ASSERT_EQ(bkmtool({"convert", base + ".bkm", base + ".json", "-t", "../tiles/worldtile.png"}).code, 0);
        const Outcome tiled = runProgram(TILED_PATH, {"--export-map", base + ".json", base + "-tiled.tmx"});
        ASSERT_EQ(tiled.code, 0) << tiled.err;
        // Shows that the file really passed through Tiled, which writes its version into the maps
        // it saves.
        ASSERT_NE(slurp(base + "-tiled.tmx").find("tiledversion"), std::string::npos) << "written by Tiled";
        const Outcome back = bkmtool({"convert", base + "-tiled.tmx", base + "-back.bkm"});
        ASSERT_EQ(back.code, 0) << back.err;
        // Compares the bytes of the files and not just the cells, so the header has to come back
        // the same too.
        EXPECT_EQ(slurp(base + "-back.bkm"), slurp(base + ".bkm")) << name;
        // And Tiled's JSON of Tiled's TMX.
        ASSERT_EQ(runProgram(TILED_PATH, {"--export-map", base + "-tiled.tmx", base + "-tiled.json"}).code, 0);
        // The map has now passed through Tiled twice, from our .json to a .tmx and from that to
        // Tiled's own JSON.
        const Outcome back2 = bkmtool({"convert", base + "-tiled.json", base + "-back2.bkm"});
        ASSERT_EQ(back2.code, 0) << back2.err;
        EXPECT_EQ(slurp(base + "-back2.bkm"), slurp(base + ".bkm")) << name;
    }
}

// Tiled's own CSV export (a file per layer, -1 where empty) and its .tmj
// read back as the map they came from; Tiled reads our .tmj.
TEST_F(BkmtoolInterop, TiledsCsvExportAndTmjComeBackAsTheMap)
{
    for (const char* name : kMaps) {
        const std::string base = std::string("maps/") + name;
        ASSERT_EQ(bkmtool({"convert", base + ".bkm", base + ".tmj"}).code, 0);
        fs::remove_all("tiled");
        fs::create_directories("tiled");
        const Outcome csv = runProgram(TILED_PATH, {"--export-map", base + ".tmj", "tiled/level.csv"});
        ASSERT_EQ(csv.code, 0) << csv.err;
        ASSERT_TRUE(fs::exists("tiled/level_ground.csv") && fs::exists("tiled/level_tiles.csv"));
        ASSERT_FALSE(fs::exists("tiled/level.csv")) << "Tiled writes one file per layer";
        // No file of this name exists: bkmtool has to find level_ground.csv and level_tiles.csv
        // from it and lay the tiles over the ground. The --empty 0 option gives the tile for cells
        // marked -1.
        const Outcome pair = bkmtool({"convert", "tiled/level.csv", "back.bkm", "--empty", "0"});
        ASSERT_EQ(pair.code, 0) << pair.err;
        EXPECT_EQ(slurp("back.bkm"), slurp(base + ".bkm")) << name << " through Tiled's CSV";
        // A stream has no name from which a second layer could be found, so only the tiles layer
        // is read and --empty 0 has to supply the ground's tile by itself.
        const Outcome info = bkmtool({"export", "-", "--empty", "0"}, "", Input::file("tiled/level_tiles.csv"));
        EXPECT_EQ(info.out, bkmtool({"export", base + ".bkm"}).out) << "the tiles layer alone, from standard input";

        const Outcome tmj = runProgram(TILED_PATH, {"--export-map", base + ".tmj", "tiled/level.tmj"});
        ASSERT_EQ(tmj.code, 0) << tmj.err;
        ASSERT_NE(slurp("tiled/level.tmj").find("tiledversion"), std::string::npos) << "written by Tiled";
        // Writes over the back.bkm of the CSV route, so the exit code is checked before the file
        // is compared.
        ASSERT_EQ(bkmtool({"convert", "tiled/level.tmj", "back.bkm"}).code, 0);
        EXPECT_EQ(slurp("back.bkm"), slurp(base + ".bkm")) << name << " through Tiled's .tmj";
        const Outcome rendered = bkmtool({"render", "tiled/level.tmj", "-o", "tmj.png"});
        ASSERT_EQ(rendered.code, 0) << rendered.err;
        ASSERT_EQ(bkmtool({"render", base + ".bkm", "-o", "bkm.png"}).code, 0);
        // Both pictures come from bkmtool, so they have to match byte for byte; no rounding
        // allowance is needed as there is against Qt.
        EXPECT_EQ(slurp("tmj.png"), slurp("bkm.png"));
    }
}
