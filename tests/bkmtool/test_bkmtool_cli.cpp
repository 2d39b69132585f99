// bkmtool run as a user runs it: every subcommand against the editor's own
// export and canvas, the round trips, many inputs at once, and each refusal
// with its message and exit code, with nothing written.
#include "bkmtool_fixtures.h"
#include "bkmtool_run.h"
#include "imagefiles.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include <sys/stat.h>

using namespace bkmtest;
using edtest::folderEntries;
using edtest::readBytes;
using edtest::writeBytes;

namespace fs = std::filesystem;

namespace {

// Every tile number of the 16-tile set, -1 and 9999 (naming no tile), and
// 0 (the ground alone).
int32_t oddCell(int32_t column, int32_t row)
{
    // Remainders 0 to 15 are the tile itself, 16 gives -1, 17 gives 9999 and 18 gives 0 again, so
    // 0 turns up from two remainders. Cell (7, 0) has 35 % 19 = 16 and holds -1; several expected
    // messages below rest on such cells, so changing the formula means recomputing them.
    const int32_t k = (column * 5 + row * 3) % 19;
    return k < 16 ? k : k == 16 ? -1 : k == 17 ? 9999 : 0;
}

// Every tile number of the 16-tile set and nothing else.
int32_t everyTileCell(int32_t column, int32_t row)
{
    // Always 0 to 15 for cells of the map, so a Tiled map can hold each of them and the
    // conversions can come back unchanged.
    return (column + row * 7) % 16;
}

// A picture read from a PNG or cut from the editor's canvas, brought to one layout so that the two
// can be compared byte for byte. A width and height of 0 mean that nothing was read.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;  // top row first
    bool operator==(const Picture& other) const
    {
        // The size counts as well as the bytes, since 2 x 8 and 4 x 4 pixels fill buffers of the
        // same length.
        return width == other.width && height == other.height && rgba == other.rgba;
    }
};

// Returns the empty picture when the file is absent or damaged. Two failed reads compare equal, so
// a comparison says something only when one side is known to hold pixels; the tests assert an exit
// code or a width before they rely on it.
Picture readPng(const std::string& path)
{
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // This asks libpng to convert whatever the file holds to 8-bit RGBA. It has to come before
    // PNG_IMAGE_SIZE, which computes the buffer length from the format, and the row stride of 0
    // below means rows packed without gaps.
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        picture.rgba.clear();
        return picture;
    }
    picture.width = int32_t(image.width);
    picture.height = int32_t(image.height);
    return picture;
}

// The image's rectangle (picture coordinates) as RGBA, top row first.
Picture pictureOf(const Image& image, const Rect& area)
{
    Picture picture;
    picture.width = area.right - area.left;
    picture.height = area.bottom - area.top;
    // Right and bottom are exclusive, and going through the rows from the top gives the order that
    // readPng produces.
    for (int32_t y = area.top; y < area.bottom; ++y)
        for (int32_t x = area.left; x < area.right; ++x) {
            const edtest::Rgba c = edtest::pixelAt(image, x, y);
            picture.rgba.insert(picture.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return picture;
}

// The editor on the headless window, its tileset with partly transparent
// tiles so that the blend shows.
class BkmtoolCli : public edtest::EditorTest {
protected:
    void writeData() override
    {
        // Sixteen tiles in two rows of eight. Pixel (40, 33) lies in tile 1 * 8 + 1 = 9 and gets
        // alpha (320 + 99 + 360) % 256 = 11. Tiles 0 to 3 are opaque, so the ground, tile 0,
        // covers whatever was beneath it. The colour formulas stay within a byte: at most 225 for
        // red, at least 38 for green and at most 248 for blue.
        edtest::writePng("tiles/worldtile.png", 8 * TILEWIDTH, 2 * TILEHEIGHT, [](int32_t x, int32_t y) {
            const int32_t tile = y / TILEHEIGHT * 8 + x / TILEWIDTH;
            const uint8_t alpha = tile < 4 ? 255 : uint8_t((x * 8 + y * 3 + tile * 40) % 256);
            return edtest::Rgba{uint8_t(tile * 15), uint8_t(255 - x % 32 * 7), uint8_t(y % 32 * 8), alpha};
        });
        edtest::writeSolidBmp("images/UIBackground.bmp", 1024, 768, 32, kBackground);
    }

    // Hands the path back so that a test can write a map and name it in one expression; a file
    // already at that path is replaced, which some tests use.
    std::string writeMap(const std::string& path, const std::function<int32_t(int32_t, int32_t)>& cell)
    {
        writeBytes(path, edtest::mapFileBytes(cell));
        return path;
    }

    // What the editor's Ctrl+E writes after loading the map.
    std::string editorExport(const std::string& map)
    {
        editor().loadMap(map.c_str());
        // The file name has to be queued before exportMap runs, as the answer to the dialog it
        // would show.
        headless::queueDialogChoice("maps/editor-export.txt");
        editor().exportMap();
        const std::vector<uint8_t> bytes = readBytes("maps/editor-export.txt");
        // Removed at once so that the file does not turn up in a later listing of maps. The map
        // itself stays loaded in the editor.
        fs::remove("maps/editor-export.txt");
        return std::string(bytes.begin(), bytes.end());
    }
};

}  // namespace

// The help texts are searched for words and not compared whole, so their wording may change as
// long as each subcommand and the listed options are still mentioned.
TEST_F(BkmtoolCli, HelpAndVersion)
{
    const Outcome help = bkmtool({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* word : {"info", "export", "render", "convert", "Exit status"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    struct Case {
        const char* subcommand;
        const char* mentions;
    } cases[] = {{"info", "--tileset"}, {"info", "--from"},     {"export", "--empty"}, {"export", "--output"},
                 {"render", "--cells"}, {"render", "--filter"}, {"convert", "--to"},   {"convert", "tmj"}};
    for (const Case& c : cases) {
        const Outcome sub = bkmtool({c.subcommand, "--help"});
        EXPECT_EQ(sub.code, 0) << c.subcommand;
        EXPECT_NE(sub.out.find(c.mentions), std::string::npos) << c.subcommand << ":\n" << sub.out;
    }
    const Outcome version = bkmtool({"--version"});
    EXPECT_EQ(version.code, 0);
    // rfind with position 0 can match only at the start, so this is a test for a prefix; the
    // version number after it is left open.
    EXPECT_EQ(version.out.rfind("bkmtool ", 0), 0u) << version.out;
}

// Exit code 2 is for a command line that makes no sense, while 1 is for work that failed. Each
// case breaks one rule of usage, and the message has to name it on standard error with standard
// output left empty.
TEST_F(BkmtoolCli, WrongUsageExits2AndWritesNothing)
{
    const std::string map = writeMap("maps/a.bkm", oddCell);
    fs::create_directories("out");
    // says is a fragment of the expected message. Many values sit just past a limit: 2147483648 is
    // one more than an int32 holds, column 65 is one past the 64 columns, 3,3,3,4 has no width,
    // and 8.5 and 1/9 lie outside 1/8 to 8. The file maps/a.txt does not exist, yet its format is
    // what gets reported, so usage is judged before files are opened.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "A subcommand is required"},
        {{"paint", map}, "paint"},
        {{"info"}, "map is required"},
        {{"export", map, "--bogus"}, "--bogus"},
        {{"export", map, map}, "several inputs need -d OUTDIR"},
        {{"export", map, "-o", "out/a.txt", "-d", "out"}, "not both"},
        {{"render", map}, "give -o OUT or -d OUTDIR"},
        {{"render", map, "-o", "out/a.png", "--scale", "0"}, "--scale must be a number from 1/8 to 8"},
        {{"render", map, "-o", "out/a.png", "--scale", "8.5"}, "--scale must be a number from 1/8 to 8"},
        {{"render", map, "-o", "out/a.png", "--scale", "1/9"}, "--scale must be a number from 1/8 to 8"},
        {{"render", map, "-o", "out/a.png", "--scale", "1/0"}, "--scale must be a number from 1/8 to 8"},
        {{"render", map, "-o", "out/a.png", "--scale", "half"}, "--scale must be a number from 1/8 to 8"},
        {{"render", map, "-o", "out/a.png", "--filter", "bilinear"}, "--filter"},
        {{"info", map, "--from", "png"}, "--from"},
        {{"info", map, "--empty", "none"}, "--empty wants a tile number (a whole number of 32 bits, such as 0), not"},
        {{"export", map, "--empty", "2147483648"}, "--empty wants a tile number"},
        {{"export", "-", "-", "-d", "out"}, "standard input (-) can be read only once"},
        {{"export", "-", "-d", "out"}, "standard input (-) has no name; give -o"},
        {{"convert", "-", "-d", "out", "--to", "csv"}, "standard input (-) has no name; give -o"},
        {{"render", map, "-o", "out/a.png", "--cells", "0,0,65,1"}, "not a rectangle of cells inside the map"},
        {{"render", map, "-o", "out/a.png", "--cells", "3,3,3,4"}, "not a rectangle"},
        {{"render", map, "-o", "out/a.png", "--cells", "1,2,3"}, "four whole numbers"},
        {{"render", map, "-o", "out/a.png", "-j", "0"}, "-j"},
        {{"convert", map}, "convert wants IN OUT"},
        {{"convert", map, "out/a.png"}, "cannot tell the format of out/a.png"},
        {{"convert", "maps/a.txt", "out/a.bkm"}, "cannot tell the format of maps/a.txt"},
        {{"convert", map, "-d", "out"}, "-d needs --to"},
        {{"convert", map, "-d", "out", "--to", "png"}, "--to"},
        {{"convert", map, "out/a.csv", "--to", "csv"}, "--to goes with -d"},
    };
    for (const Case& c : cases) {
        const Outcome run = bkmtool(c.args);
        std::string line;
        // The joined arguments serve only to label a failure with the command that caused it.
        for (const std::string& arg : c.args)
            line += arg + " ";
        EXPECT_EQ(run.code, 2) << line;
        EXPECT_EQ(run.err.rfind("bkmtool: ", 0), 0u) << line << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << line << run.err;
        EXPECT_TRUE(run.out.empty()) << line;
    }
    // The folder was created beforehand, so an empty listing shows that no case wrote into it; the
    // second check shows the same for the folder of the input.
    EXPECT_TRUE(folderEntries("out").empty());
    EXPECT_EQ(folderEntries("maps"), std::vector<std::string>{"a.bkm"});
}

TEST_F(BkmtoolCli, InfoCountsEachTileNumberAndNamesCellsNamingNoTile)
{
    const std::string map = writeMap("maps/odd.bkm", oddCell);
    // The expected counts come from the same formula as the map file, counted here without the
    // tool.
    std::map<int32_t, int32_t> counts;
    for (int32_t column = 0; column < MAPCOLUMNS; ++column)
        for (int32_t row = 0; row < MAPROWS; ++row)
            ++counts[oddCell(column, row)];
    const Outcome plain = bkmtool({"info", map});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_NE(plain.out.find("version: 1\nblock info: 8 9 8 9\ndata size: 20736\n"), std::string::npos) << plain.out;
    // The spaces before "tile" and the colon after the number keep a search for tile 1 from
    // matching the line of tile 11, and the line break pins the end of the count.
    for (const auto& [number, count] : counts)
        EXPECT_NE(plain.out.find("  tile " + std::to_string(number) + ": " + std::to_string(count) + " cells\n"),
                  std::string::npos)
            << number;
    // Without a tileset there is no tile count to measure the numbers against, so the tool says
    // nothing about cells that name no tile.
    EXPECT_EQ(plain.out.find("naming no tile"), std::string::npos) << "only with -t";

    const Outcome checked = bkmtool({"info", map, "-t", "tiles/worldtile.png"});
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_NE(checked.out.find("tileset: tiles/worldtile.png, 16 tiles (8 x 2)\n"), std::string::npos);
    // Only -1 and 9999 lie outside the 16 tiles, so their two counts add up to the number of cells
    // reported.
    const std::string listed = "cells naming no tile: " + std::to_string(counts[-1] + counts[9999]) + "\n";
    EXPECT_NE(checked.out.find(listed), std::string::npos) << checked.out;
    // (column 1, row 4): 5 + 12 = 17 -> 9999; (column 4, row 0): 20 % 19 = 1 -> tile 1.
    EXPECT_NE(checked.out.find("  column 1, row 4: 9999\n"), std::string::npos);
    EXPECT_EQ(checked.out.find("  column 4, row 0:"), std::string::npos);

    std::vector<uint8_t> longer = edtest::mapFileBytes(oddCell);
    // Ten bytes of value 7 after a complete map: the tool has to accept the file and mention them,
    // as the decoder ignores what follows the cells.
    longer.insert(longer.end(), 10, 7);
    writeBytes("maps/longer.bkm", longer);
    EXPECT_NE(bkmtool({"info", "maps/longer.bkm"}).out.find("bytes after the cells: 10 (ignored)"), std::string::npos);
}

// Each broken file goes to the editor and then to four subcommands. The editor has to keep its
// cells, and the subcommands have to print the same single line, so the reason comes out alike
// whichever command met the file.
TEST_F(BkmtoolCli, EachMapTheEditorRefusesIsRefusedWithItsReason)
{
    const std::vector<uint8_t> good = edtest::mapFileBytes(oddCell);
    // mapFileBytes takes the version and the data size to claim as its second and third arguments.
    // 20740 claims one cell too many; the short file keeps the 12 header bytes and 20700 bytes of
    // cells, that is 5175 of 5184; the tiny one ends inside the header.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"v2.bkm", edtest::mapFileBytes(oddCell, 2), "version 2, expected 1"},
        {"size.bkm", edtest::mapFileBytes(oddCell, 1, 20740), "data size 20740, expected 20736"},
        {"short.bkm", std::vector<uint8_t>(good.begin(), good.begin() + 12 + 20700),
         "short cell data: 20700 of 20736 bytes"},
        {"tiny.bkm", std::vector<uint8_t>(good.begin(), good.begin() + 5), "short header: 5 of 12 bytes"},
    };
    fs::create_directories("out");
    for (const Case& c : cases) {
        const std::string path = std::string("maps/") + c.name;
        writeBytes(path, c.bytes);
        // The editor refuses it too.
        const MapCells before = editor().getCells();
        editor().loadMap(path.c_str());
        EXPECT_EQ(editor().getCells(), before) << c.name;
        // Compared as a whole below, so an extra warning or a second line on standard error would
        // fail the case.
        const std::string expected = "bkmtool: " + path + ": " + c.reason + "\n";
        const std::vector<std::vector<std::string>> commands = {
            {"info", path},
            {"export", path, "-o", "out/x.txt"},
            {"render", path, "-o", "out/x.png"},
            {"convert", path, "out/x.csv"},
        };
        for (const std::vector<std::string>& args : commands) {
            const Outcome run = bkmtool(args);
            EXPECT_EQ(run.code, 1) << c.name << " " << args[0];
            EXPECT_EQ(run.err, expected) << c.name << " " << args[0];
        }
    }
    const Outcome missing = bkmtool({"info", "maps/none.bkm"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "bkmtool: maps/none.bkm: No such file or directory\n");
    // Both files are bad here, and render reports the tileset. The info command further down also
    // gets two bad files and reports the map, so the order of reading differs between the two
    // subcommands.
    const Outcome noTileset = bkmtool({"render", "maps/v2.bkm", "-t", "tiles/none.png", "-o", "out/x.png"});
    EXPECT_EQ(noTileset.code, 1);
    EXPECT_EQ(noTileset.err, "bkmtool: tiles/none.png: No such file or directory\n");
    // One pixel wider than a tile, the smallest width above 32 that does not divide into whole
    // tiles.
    edtest::writePng("tiles/odd.png", 33, 32, [](int32_t, int32_t) { return edtest::Rgba{1, 2, 3, 255}; });
    const Outcome oddTileset = bkmtool({"info", "maps/v2.bkm", "-t", "tiles/odd.png"});
    EXPECT_EQ(oddTileset.code, 1);
    EXPECT_NE(oddTileset.err.find("version 2"), std::string::npos) << "the map is read first";
    // With a readable map the tileset's own error comes to light.
    writeMap("maps/good.bkm", oddCell);
    const Outcome badTileset = bkmtool({"info", "maps/good.bkm", "-t", "tiles/odd.png"});
    EXPECT_EQ(badTileset.err, "bkmtool: tiles/odd.png: a picture of 33 x 32 pixels, not whole tiles of 32 x 32\n");
    EXPECT_TRUE(folderEntries("out").empty()) << "nothing written on failure";
}

// A tileset PNG the loader refuses is reported with the loader's reason,
// and libpng says nothing of its own on standard error.
TEST_F(BkmtoolCli, ARefusedTilesetIsReportedWithTheLoadersReason)
{
    const std::string map = writeMap("maps/good.bkm", oddCell);
    imagefiles::PngPicture rgba;
    rgba.width = TILEWIDTH;
    rgba.height = TILEHEIGHT;
    rgba.rows = imagefiles::Bytes(size_t(TILEWIDTH * TILEHEIGHT * 4), 0x40);
    imagefiles::PngPicture deep = rgba;
    deep.bitDepth = 16;
    // Sixteen bits per channel need twice the bytes per row, so the buffer grows with the depth to
    // keep the picture well formed.
    deep.rows.resize(rgba.rows.size() * 2, 0x40);
    const imagefiles::Bytes whole = imagefiles::pngFile(rgba);
    // The cases below cut and damage bytes counted from the end, so the file has to be long enough
    // for those offsets to stay inside the image data.
    ASSERT_GT(whole.size(), 60u);
    imagefiles::Bytes damaged = whole;
    // Counted from the end, IEND takes 12 bytes and the CRC of the IDAT chunk 4, so 20 back is the
    // first of the four checksum bytes. The cut.png case drops the same 20 bytes, which removes
    // the checksum and the end of the file together.
    damaged[damaged.size() - 20] ^= 0x5A;  // the image data's zlib checksum
    const std::string otherKind = "not a tileset the editor loads (a PNG of 8-bit RGBA): ";
    struct Case {
        const char* name;
        imagefiles::Bytes bytes;
        std::string reason;
    } cases[] = {
        {"deep.png", imagefiles::pngFile(deep), otherKind + "16-bit channels"},
        {"cut.png", imagefiles::Bytes(whole.begin(), whole.end() - 20), "truncated"},
        {"crc.png", damaged, "corrupt (IDAT: incorrect data check)"},
        {"bitmap.png", imagefiles::bmpFile(2, 2, 24, imagefiles::Bytes(16, 0)), otherKind + "not a PNG file"},
        {"empty.png", {}, "empty file"},
    };
    fs::create_directories("out");
    for (const Case& c : cases) {
        const std::string tileset = std::string("tiles/") + c.name;
        writeBytes(tileset, c.bytes);
        const std::string expected = "bkmtool: " + tileset + ": " + c.reason + "\n";
        // info writes no file and render would, so the pair shows the same message from both and
        // the listing at the end shows that render stopped before its output.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", map, "-t", tileset},
              std::vector<std::string>{"render", map, "-t", tileset, "-o", "out/x.png"}}) {
            const Outcome run = bkmtool(args);
            EXPECT_EQ(run.code, 1) << c.name << " " << args[0];
            EXPECT_EQ(run.err, expected) << c.name << " " << args[0];
            EXPECT_EQ(run.err.find("libpng"), std::string::npos) << run.err;
        }
    }
    EXPECT_TRUE(folderEntries("out").empty()) << "nothing written on failure";
}

// The editor's own export is the expected text, so the tool is held to the editor and not to a
// copy of the format kept in this test.
TEST_F(BkmtoolCli, ExportIsTheEditorsCtrlE)
{
    // The second map holds the extremes of int32, to check signs and ten-digit numbers; an export
    // needs no tileset, so the numbers need not name tiles. Both entries are wrapped in
    // std::function because a function and a lambda have different types and could not share one
    // list.
    for (const auto& cell : {std::function<int32_t(int32_t, int32_t)>(oddCell),
                             std::function<int32_t(int32_t, int32_t)>(
                                 [](int32_t c, int32_t r) { return c * r % 3 == 0 ? INT32_MIN : INT32_MAX - r; })}) {
        const std::string map = writeMap("maps/m.bkm", cell);
        const std::string expected = editorExport(map);
        const Outcome toStdout = bkmtool({"export", map});
        EXPECT_EQ(toStdout.code, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, expected);
        // An output of "-" means standard output, the same as giving no -o at all.
        EXPECT_EQ(bkmtool({"export", map, "-o", "-"}).out, expected);
        const Outcome toFile = bkmtool({"export", map, "-o", "maps/m.txt"});
        EXPECT_EQ(toFile.code, 0);
        // With a file as the output nothing goes to standard output, which keeps it usable in a
        // pipeline.
        EXPECT_TRUE(toFile.out.empty());
        const std::vector<uint8_t> written = readBytes("maps/m.txt");
        EXPECT_EQ(std::string(written.begin(), written.end()), expected);
    }
}

// The canvas the editor shows after loading the map is the reference for the whole picture, for a
// part of it and for scaled versions.
TEST_F(BkmtoolCli, RenderIsTheEditorsCanvasAfterALoad)
{
    const std::string map = writeMap("maps/odd.bkm", oddCell);
    editor().loadMap(map.c_str());
    // A reference to the editor's live canvas and not a copy: loading another map later in this
    // test would change what the pictures are compared with.
    const Image& canvas = editor().getCanvas();
    const Outcome whole = bkmtool({"render", map, "-t", "tiles/worldtile.png", "-o", "maps/odd.png"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    const Picture rendered = readPng("maps/odd.png");
    ASSERT_EQ(rendered.width, MAPCOLUMNS * TILEWIDTH);
    ASSERT_EQ(rendered.height, MAPROWS * TILEHEIGHT);
    EXPECT_TRUE(rendered == pictureOf(canvas, Rect(0, 0, canvas.getWidth(), canvas.getHeight())));
    // The default tileset is the editor's own path.
    ASSERT_EQ(bkmtool({"render", map, "-o", "maps/default.png"}).code, 0);
    EXPECT_TRUE(readPng("maps/default.png") == rendered);

    // Left, top, right and bottom in cells, the last two exclusive. Bottom 81 therefore takes in
    // the map's last row, and the part is 7 x 11 cells, or 224 x 352 pixels.
    const Outcome part = bkmtool({"render", map, "--cells", "3,70,10,81", "-o", "maps/part.png"});
    ASSERT_EQ(part.code, 0) << part.err;
    EXPECT_TRUE(readPng("maps/part.png") == pictureOf(canvas, Rect(3 * 32, 70 * 32, 10 * 32, 81 * 32)));

    // Half size: each pixel the rounded mean of a 2 x 2 block.
    const Outcome half = bkmtool({"render", map, "--cells", "0,0,4,3", "--scale", "0.5", "-o", "maps/half.png"});
    ASSERT_EQ(half.code, 0) << half.err;
    const Picture small = readPng("maps/half.png");
    // The four by three cells at full size, 128 x 96 pixels, from which the halves are computed
    // here by hand.
    const Picture full = pictureOf(canvas, Rect(0, 0, 128, 96));
    ASSERT_EQ(small.width, 64);
    ASSERT_EQ(small.height, 48);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            for (int c = 0; c < 4; ++c) {
                // Reads channel c of one full-size pixel, widened to int so that four of them can
                // be added without overflow.
                auto at = [&](int32_t fx, int32_t fy) { return int(full.rgba[size_t(fy * 128 + fx) * 4 + size_t(c)]); };
                const int sum =
                    at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
                // Adding 2 before dividing rounds to the nearest. A sum of 9 has the mean 2.25 and
                // must give 2 exactly; a sum of 10 has the mean 2.5, where 3 is computed and the
                // tolerance of 1 also lets 2 pass, as a tie may be rounded either way.
                ASSERT_NEAR(small.rgba[size_t(y * 64 + x) * 4 + size_t(c)], (sum + 2) / 4, sum % 4 == 2 ? 1 : 0)
                    << x << "," << y;
            }
    const Outcome third = bkmtool({"render", map, "--scale", "0.3", "-o", "maps/third.png"});
    ASSERT_EQ(third.code, 0) << third.err;
    // The size is rounded to the nearest pixel: 2048 * 0.3 = 614.4 gives 614 and 2592 * 0.3 =
    // 777.6 gives 778.
    EXPECT_EQ(readPng("maps/third.png").width, 614);
    EXPECT_EQ(readPng("maps/third.png").height, 778);
    EXPECT_TRUE(readPng("maps/odd.png") == rendered) << "scale 1 changes nothing";
}

// Equal bytes after a trip through another format show that neither direction loses or shifts a
// cell. The same out/every-back.bkm is written in each round, so an existing output that is no
// input may be replaced.
TEST_F(BkmtoolCli, ConversionsRoundTripByteForByte)
{
    const std::string every = writeMap("maps/every.bkm", everyTileCell);
    const std::string odd = writeMap("maps/odd.bkm", oddCell);
    // Two levels deep on purpose, so that the path from the output to the tileset needs two steps
    // up.
    fs::create_directories("out/deep");
    for (const char* format : {"tmx", "json", "csv"}) {
        const std::string there = std::string("out/deep/every.") + format;
        ASSERT_EQ(bkmtool({"convert", every, there}).code, 0) << format;
        const Outcome back = bkmtool({"convert", there, "out/every-back.bkm"});
        ASSERT_EQ(back.code, 0) << format << back.err;
        EXPECT_EQ(readBytes("out/every-back.bkm"), readBytes(every)) << format;
    }
    const std::string tmx = bkmtest::slurp("out/deep/every.tmx");
    EXPECT_NE(tmx.find("<image source=\"../../tiles/worldtile.png\" width=\"256\" height=\"64\""), std::string::npos)
        << "the tileset relative to the output";
    // CSV keeps every signed number; Tiled's maps cannot hold -1 or 9999.
    ASSERT_EQ(bkmtool({"convert", odd, "out/odd.csv"}).code, 0);
    ASSERT_EQ(bkmtool({"convert", "out/odd.csv", "out/odd.bkm"}).code, 0);
    EXPECT_EQ(readBytes("out/odd.bkm"), readBytes(odd));
    for (const char* format : {"tmx", "json"}) {
        const Outcome refused = bkmtool({"convert", odd, std::string("out/odd.") + format});
        EXPECT_EQ(refused.code, 1);
        // The cell named is the first bad one when going row by row. In the file's order, down
        // column 0, cell (0, 12) with 9999 would have come first.
        EXPECT_EQ(refused.err, "bkmtool: maps/odd.bkm: cell (7, 0) holds -1, which names no tile of the tileset's 16 "
                               "(a Tiled map has no negative tiles)\n");
    }
    // Neither odd.tmx nor odd.json is in the list, so the refused conversions left nothing behind.
    EXPECT_EQ(folderEntries("out"), (std::vector<std::string>{"deep", "every-back.bkm", "odd.bkm", "odd.csv"}));
}

// A bad input costs only its own output: the others are still written, and the exit code is 1 if
// at least one failed.
TEST_F(BkmtoolCli, ManyInputsAreAllDoneAndEachBadOneReported)
{
    std::vector<std::string> maps;
    // Each map is the same pattern shifted by its index, so a picture stored under the wrong name
    // would differ from the editor's.
    for (int i = 0; i < 12; ++i)
        maps.push_back(
            writeMap("maps/m" + std::to_string(i) + ".bkm", [i](int32_t c, int32_t r) { return (c + r + i) % 16; }));
    // Replaces the good m5 by one of version 2; together with the absent none.bkm that makes two
    // failures at different places in the list.
    writeBytes("maps/m5.bkm", edtest::mapFileBytes(oddCell, 2));
    maps.push_back("maps/none.bkm");
    std::vector<std::string> args = {"render", "-d", "out/pictures", "-j", "4"};
    args.insert(args.end(), maps.begin(), maps.end());
    const Outcome render = bkmtool(args);
    EXPECT_EQ(render.code, 1);
    // The messages are expected in the order of the inputs although four jobs share the work.
    EXPECT_EQ(render.err, "bkmtool: maps/m5.bkm: version 2, expected 1\n"
                          "bkmtool: maps/none.bkm: No such file or directory\n");
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i)
        if (i != 5)
            expected.push_back("m" + std::to_string(i) + ".png");
    // The listing is in string order, where m10 and m11 come before m2, so the expected names are
    // sorted the same way.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries("out/pictures"), expected) << "named after the inputs, nothing else left";
    editor().loadMap("maps/m7.bkm");
    const Image& canvas = editor().getCanvas();
    EXPECT_TRUE(readPng("out/pictures/m7.png") == pictureOf(canvas, Rect(0, 0, canvas.getWidth(), canvas.getHeight())));

    args = {"export", "-d", "out/texts"};
    args.insert(args.end(), maps.begin(), maps.end());
    EXPECT_EQ(bkmtool(args).code, 1);
    EXPECT_EQ(bkmtest::slurp("out/texts/m7.txt"), editorExport("maps/m7.bkm"));
    // Twelve maps less m5; none.bkm was not among the twelve.
    EXPECT_EQ(folderEntries("out/texts").size(), 11u);

    // Same names from two folders: the second is refused, not written over.
    fs::create_directories("other");
    writeMap("other/m1.bkm", oddCell);
    const Outcome clash = bkmtool({"convert", "maps/m1.bkm", "other/m1.bkm", "-d", "out/csv", "--to", "csv"});
    // Both inputs would become out/csv/m1.csv. The first is written and the second refused with
    // both names in the message, so the user can tell which file is missing from the folder.
    EXPECT_EQ(clash.code, 1);
    EXPECT_EQ(clash.err, "bkmtool: other/m1.bkm: its output out/csv/m1.csv is also that of maps/m1.bkm\n");
    EXPECT_EQ(folderEntries("out/csv"), std::vector<std::string>{"m1.csv"});
}

// An output counts as an input when it is the same file, however its path is spelled. The contents
// are saved first and compared at the end, since an error message alone would not prove that the
// file was left alone.
TEST_F(BkmtoolCli, NeverWritesOverItsInputAndLeavesNothingOnAFailedWrite)
{
    const std::string map = writeMap("maps/m.bkm", everyTileCell);
    const std::vector<uint8_t> before = readBytes(map);
    ASSERT_EQ(bkmtool({"convert", map, "maps/m.csv"}).code, 0);
    const std::vector<uint8_t> csvBefore = readBytes("maps/m.csv");
    // path is the output as the command line spells it, or as -d and --to build it, and input is
    // the file it collides with. The message has to repeat both spellings, as with
    // maps/../maps/m.bkm.
    struct Case {
        std::vector<std::string> args;
        const char* path;
        const char* input;
    } cases[] = {
        {{"convert", map, map}, "maps/m.bkm", "maps/m.bkm"},
        {{"convert", map, "maps/../maps/m.bkm"}, "maps/../maps/m.bkm", "maps/m.bkm"},
        {{"convert", "maps/m.csv", "-d", "maps", "--to", "csv"}, "maps/m.csv", "maps/m.csv"},
        {{"export", map, "-o", map}, "maps/m.bkm", "maps/m.bkm"},
        {{"render", map, "-o", "./maps/m.bkm"}, "./maps/m.bkm", "maps/m.bkm"},
    };
    for (const Case& c : cases) {
        const Outcome run = bkmtool(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, std::string("bkmtool: ") + c.path + ": would write over its input " + c.input + "\n");
    }
    // The target of a symbolic link is taken relative to the folder of the link, so "m.bkm" here
    // is maps/m.bkm.
    fs::create_symlink("m.bkm", "maps/link.bkm");
    EXPECT_EQ(bkmtool({"convert", map, "maps/link.bkm"}).code, 1) << "a link to the input is the input";
    EXPECT_EQ(readBytes(map), before);
    EXPECT_EQ(readBytes("maps/m.csv"), csvBefore);

    // A folder missing from a path given with -o is an error, whereas the folder given with -d is
    // created, as the test of many inputs relies on.
    const Outcome noFolder = bkmtool({"export", map, "-o", "gone/m.txt"});
    EXPECT_EQ(noFolder.code, 1);
    EXPECT_EQ(noFolder.err, "bkmtool: gone/m.txt: No such file or directory\n");
    // On Linux a write to /dev/full fails with "no space left", which tests the error path of
    // standard output without filling a disk.
    const Outcome full = bkmtool({"export", map}, "/dev/full");
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.err, "bkmtool: standard output: No space left on device\n");
    // The complete listing would also show a temporary file left behind by one of the failed
    // commands.
    EXPECT_EQ(folderEntries("maps"), (std::vector<std::string>{"link.bkm", "m.bkm", "m.csv"}));
}

// Each file is malformed or too large in one way. The tool has to end with exit code 1 and a
// reason instead of expanding, wrapping or guessing, and it has to leave the output folder empty.
TEST_F(BkmtoolCli, HostileFilesAreRefusedAndNothingIsWritten)
{
    const std::vector<uint32_t> gids = gidsOf(cellsOf(everyTileCell));
    // 64 MiB of zeros, where a layer of this map needs 5184 * 4 = 20736 bytes. Deflate shrinks
    // them to some tens of kilobytes, so the file passes the size limit and the excess shows only
    // while inflating.
    const std::vector<uint8_t> bomb(size_t(64) << 20, 0);
    // The lambdas below are called on the spot, so that a table entry can build a map and change
    // one part of it. The CSV case has the right 81 lines but all are empty, and the 17 MiB of
    // spaces exceed the limit before their content matters.
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"laughs.tmx", "<?xml version=\"1.0\"?>\n" + billionLaughs() + "<map width=\"&lol9;\"/>", "a DOCTYPE"},
        {"entity.tmx", "<?xml version=\"1.0\"?>\n<!DOCTYPE map [<!ENTITY x SYSTEM \"/etc/passwd\">]><map>&x;</map>",
         "a DOCTYPE"},
        {"bomb.tmx",
         [&] {
             Tmx tmx;
             tmx.layers = tmxLayer("tiles", "encoding=\"base64\" compression=\"gzip\"", base64(deflateBytes(bomb, 31)));
             return tmx.text();
         }(),
         "inflates past"},
        {"big.json",
         [&] {
             TiledJson json;
             // Keeps the gids from the first comma on, so that only the first is replaced.
             // 4294967296 is 2^32 and would wrap to 0 in 32 bits, which is the very gid that stood
             // there: without a range check the map would look right.
             const std::string rest = joinNumbers(gids).substr(joinNumbers(gids).find(','));
             json.layers = {jsonLayer("tiles", "\"data\":[4294967296" + rest + "]")};
             return json.text();
         }(),
         "past 32 bits"},
        {"negative.tmx",
         [&] {
             Tmx tmx;
             // The first gid is the single digit 0, so dropping one character and writing -5 in
             // its place leaves the other 5183 numbers as they were.
             tmx.layers = tmxLayer("tiles", "encoding=\"csv\"", "-5" + joinNumbers(gids).substr(1));
             return tmx.text();
         }(),
         "negative"},
        {"huge.tmx", std::string(size_t(17) << 20, ' '), "larger than any map (the limit is 16 MiB)"},
        {"cut.json", "{\"type\":\"map\",\"layers\":[", "not valid JSON"},
        {"wide.csv", std::string(MAPROWS, '\n'), "line 1, number 1: not a number"},
    };
    fs::create_directories("out");
    for (const Case& c : cases) {
        const std::string path = std::string("maps/") + c.name;
        writeBytes(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        const Outcome run = bkmtool({"convert", path, "out/x.bkm"});
        EXPECT_EQ(run.code, 1) << c.name;
        EXPECT_EQ(run.err.rfind("bkmtool: " + path + ": ", 0), 0u) << run.err;
        // The prefix above fixes which file is blamed, and here only a fragment of the reason is
        // required, as the rest of the text may carry details.
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.name << ": " << run.err;
    }
    EXPECT_TRUE(folderEntries("out").empty());
}

// Every file a command reads, not only its maps: the tileset (named or the
// default), an external tileset a Tiled map names, by any name of theirs.
TEST_F(BkmtoolCli, NoOutputReplacesAnyFileTheCommandReads)
{
    const std::string map = writeMap("maps/m.bkm", everyTileCell);
    // Named after the tileset, so that rendering it into the folder tiles would produce
    // tiles/worldtile.png.
    writeMap("maps/worldtile.bkm", everyTileCell);
    const std::string external = "{\"type\":\"tileset\",\"tilewidth\":32,\"tileheight\":32,\"tilecount\":16,"
                                 "\"image\":\"worldtile.png\",\"imagewidth\":256,\"imageheight\":64}";
    writeBytes("tiles/worldtile.json", std::vector<uint8_t>(external.begin(), external.end()));
    TiledJson named;
    // The source is relative to the folder of the map, which is why the message below names the
    // file as maps/../tiles/worldtile.json.
    named.tilesets = "[{\"firstgid\":1,\"source\":\"../tiles/worldtile.json\"}]";
    named.layers = {jsonArrayLayer("tiles", gidsOf(cellsOf(everyTileCell)))};
    const std::string namedText = named.text();
    writeBytes("maps/ext.json", std::vector<uint8_t>(namedText.begin(), namedText.end()));
    // A hard link has no target to resolve, so comparing paths would not reveal it; the tool has
    // to recognise the file itself. The symbolic link beside it covers the case where following
    // the path is enough.
    fs::create_hard_link("tiles/worldtile.png", "tiles/hard.png");
    fs::create_symlink("../tiles/worldtile.png", "maps/soft.png");
    const std::vector<uint8_t> tileset = readBytes("tiles/worldtile.png");
    const std::vector<uint8_t> externalBefore = readBytes("tiles/worldtile.json");
    // The first case names no tileset, so the default one has to be protected as well. The last
    // uses one path as tileset and output, with an ending that convert accepts for its output.
    struct Case {
        std::vector<std::string> args;
        const char* output;
        const char* input;
    } cases[] = {
        {{"render", map, "-o", "tiles/worldtile.png"}, "tiles/worldtile.png", "tiles/worldtile.png"},
        {{"render", map, "-t", "tiles/worldtile.png", "-o", "tiles/hard.png"}, "tiles/hard.png", "tiles/worldtile.png"},
        {{"render", map, "-o", "maps/soft.png"}, "maps/soft.png", "tiles/worldtile.png"},
        {{"render", "maps/worldtile.bkm", "-d", "tiles"}, "tiles/worldtile.png", "tiles/worldtile.png"},
        {{"convert", "maps/ext.json", "tiles/worldtile.json"}, "tiles/worldtile.json", "maps/../tiles/worldtile.json"},
        {{"convert", "maps/ext.json", "-d", "maps", "--to", "json"}, "maps/ext.json", "maps/ext.json"},
        {{"convert", "maps/m.bkm", "tiles/worldtile.png.tmx", "-t", "tiles/worldtile.png.tmx"},
         "tiles/worldtile.png.tmx",
         "tiles/worldtile.png.tmx"},
    };
    // A PNG under a .tmx name. It is written after the table, which holds only its name, and
    // before the first command that uses it.
    writeBytes("tiles/worldtile.png.tmx", tileset);
    for (const Case& c : cases) {
        const Outcome run = bkmtool(c.args);
        EXPECT_EQ(run.code, 1) << c.output;
        EXPECT_EQ(run.err, std::string("bkmtool: ") + c.output + ": would write over its input " + c.input + "\n");
    }
    // The one failure is the input's own: the others are still done.
    const Outcome batch = bkmtool({"render", "maps/worldtile.bkm", "maps/m.bkm", "-d", "tiles"});
    EXPECT_EQ(batch.code, 1);
    EXPECT_EQ(batch.err, "bkmtool: tiles/worldtile.png: would write over its input tiles/worldtile.png\n");
    EXPECT_EQ(readBytes("tiles/worldtile.png"), tileset);
    EXPECT_EQ(readBytes("tiles/hard.png"), tileset);
    EXPECT_EQ(readBytes("tiles/worldtile.json"), externalBefore);
    EXPECT_EQ(folderEntries("tiles"),
              (std::vector<std::string>{"hard.png", "m.png", "worldtile.json", "worldtile.png", "worldtile.png.tmx"}));
}

// What is no regular file is refused at once, and a map is read no
// further than it needs; standard input is read when - names it.
TEST_F(BkmtoolCli, ReadsAreBoundedAndOnlyFromRegularFilesOrStandardInput)
{
    const std::string map = writeMap("maps/m.bkm", everyTileCell);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a tool
    // that simply opened it would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo("maps/fifo.bkm", 0644), 0);
    fs::create_directories("maps/folder.bkm");
    // A map file of 4 GiB, all but its first bytes a hole.
    std::vector<uint8_t> sparse = edtest::mapFileBytes(everyTileCell);
    writeBytes("maps/sparse.bkm", sparse);
    // Growing the file adds zeros that normally take up no disk space, so 4 GiB cost the test next
    // to nothing.
    fs::resize_file("maps/sparse.bkm", uint64_t(4) << 30);
    fs::copy_file(map, "maps/copy.bkm");
    writeBytes("maps/big.tmx", {});
    // One byte above 16 MiB, so the size in the message below is 16777217.
    fs::resize_file("maps/big.tmx", (uint64_t(16) << 20) + 1);
    // These three maps have no layers at all. The tileset's source is refused first, so the
    // missing layers do not come up.
    Tmx devZero;
    devZero.tilesets = " <tileset firstgid=\"1\" source=\"/dev/zero\"/>\n";
    Tmx fifoTileset;
    fifoTileset.tilesets = " <tileset firstgid=\"1\" source=\"fifo.bkm\"/>\n";
    Tmx fromInput;
    fromInput.tilesets = " <tileset firstgid=\"1\" source=\"-\"/>\n";
    for (const auto& [name, tmx] :
         {std::pair<const char*, Tmx>{"zero.tmx", devZero}, {"fifots.tmx", fifoTileset}, {"stdin.tmx", fromInput}}) {
        const std::string text = tmx.text();
        writeBytes(std::string("maps/") + name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    struct Case {
        const char* map;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "not a regular file (a device)"},
        {"maps/fifo.bkm", "not a regular file (a FIFO)"},
        {"maps/folder.bkm", "not a regular file (a folder)"},
        {"maps/big.tmx", "a file of 16777217 bytes, larger than any map (the limit is 16 MiB)"},
        {"maps/zero.tmx", "tileset /dev/zero: not a regular file (a device)"},
        {"maps/fifots.tmx", "tileset fifo.bkm: not a regular file (a FIFO)"},
        {"maps/stdin.tmx", "tileset -: not a regular file (standard input)"},
    };
    fs::create_directories("out");
    for (const Case& c : cases) {
        for (const std::vector<std::string>& args : {std::vector<std::string>{"info", c.map},
                                                     {"export", c.map, "-o", "out/x.txt"},
                                                     {"render", c.map, "-o", "out/x.png"},
                                                     {"convert", c.map, "out/x.csv", "--from", "tmx"}}) {
            // convert is given --from tmx here, which fits only the inputs that claim to be .tmx
            // files.
            if (args[0] == "convert" && std::string(c.map).find(".tmx") == std::string::npos)
                continue;
            const Outcome run = bkmtool(args);
            EXPECT_EQ(run.code, 1) << c.map << " " << args[0];
            EXPECT_EQ(run.err, std::string("bkmtool: ") + c.map + ": " + c.reason + "\n") << args[0];
        }
    }
    const Outcome fifoTiles = bkmtool({"render", map, "-t", "maps/fifo.bkm", "-o", "out/x.png"});
    EXPECT_EQ(fifoTiles.err, "bkmtool: maps/fifo.bkm: not a regular file (a FIFO)\n");
    EXPECT_TRUE(folderEntries("out").empty());

    // Read no further than the cells: the length comes from the file system.
    const Outcome large = bkmtool({"info", "maps/sparse.bkm"});
    EXPECT_EQ(large.code, 0) << large.err;
    // 4 GiB less the 20748 bytes of a map file: 4294967296 - 20748 = 4294946548.
    EXPECT_NE(large.out.find("bytes after the cells: 4294946548 (ignored)\n"), std::string::npos) << large.out;

    // Standard input: a map file, a pipe's trailing bytes, and every format by its content.
    std::vector<uint8_t> longer = edtest::mapFileBytes(everyTileCell);
    longer.insert(longer.end(), 100, 9);
    const Outcome piped = bkmtool({"info", "-"}, "", Input::pipe(std::string(longer.begin(), longer.end())));
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_NE(piped.out.find("file: standard input\nformat: bkm\n"), std::string::npos) << piped.out;
    // A pipe does not tell its length, so the tool cannot count the 100 trailing bytes without
    // reading them all. It only learns that there is one more, and says "at least 1".
    EXPECT_NE(piped.out.find("bytes after the cells: at least 1 (ignored)\n"), std::string::npos) << piped.out;
    // The device refused by name above is accepted as standard input. It has no end, so the
    // command finishes only because the first bytes, read as version 0, already settle the matter.
    const Outcome endless = bkmtool({"info", "-"}, "", Input::file("/dev/zero"));
    EXPECT_EQ(endless.err, "bkmtool: standard input: version 0, expected 1\n");
    // 17 MiB through a pipe exceed the limit, but the total is unknown when reading stops, so the
    // message says "more than" and gives no size.
    const Outcome huge = bkmtool({"info", "-", "--from", "csv"}, "", Input::pipe(std::string(size_t(17) << 20, '0')));
    EXPECT_EQ(huge.err, "bkmtool: standard input: a file of more than 16777216 bytes, larger than any map (the "
                        "limit is 16 MiB)\n");
    const std::string expected = editorExport(map);
    ASSERT_EQ(bkmtool({"convert", map, "out/m.csv"}).code, 0);
    ASSERT_EQ(bkmtool({"convert", map, "out/m.tmx"}).code, 0);
    ASSERT_EQ(bkmtool({"convert", map, "out/m.json"}).code, 0);
    // Standard input has no file name to go by, so all four formats have to be told apart by their
    // content and give the same export.
    for (const char* file : {"maps/m.bkm", "out/m.csv", "out/m.tmx", "out/m.json"}) {
        const Outcome run = bkmtool({"export", "-"}, "", Input::file(file));
        EXPECT_EQ(run.code, 0) << file << run.err;
        EXPECT_EQ(run.out, expected) << file;
    }
    // --from overrides that recognition: a good binary map is then parsed as XML and refused.
    const Outcome forced = bkmtool({"export", "-", "--from", "tmx"}, "", Input::file(map));
    EXPECT_EQ(forced.code, 1);
    EXPECT_EQ(forced.err.rfind("bkmtool: standard input: not valid XML", 0), 0u) << forced.err;
}

// What cannot be done faithfully is refused with its reason, never done
// otherwise: a tileset path a Tiled map cannot hold, -j out of range, a
// write to a full standard output.
TEST_F(BkmtoolCli, NothingIsDoneSilentlyOtherwise)
{
    const std::string map = writeMap("maps/m.bkm", everyTileCell);
    // A lone E9 byte followed by a dot is not valid UTF-8, while C3 A9 is the UTF-8 form of the
    // same letter. The byte 01 is valid UTF-8 but a control character that XML 1.0 cannot hold,
    // even escaped.
    fs::copy_file("tiles/worldtile.png", "tiles/caf\xE9.png");
    fs::copy_file("tiles/worldtile.png", "tiles/tab\x01.png");
    fs::copy_file("tiles/worldtile.png", "tiles/caf\xC3\xA9.png");
    fs::create_directories("out");
    // The bytes EF BF BD in the expected text are U+FFFD, the replacement character, put where the
    // invalid byte was so that the message itself is valid UTF-8.
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"convert", map, "out/m.tmx", "-t", "tiles/caf\xE9.png"},
         "the tileset's path ../tiles/caf\xEF\xBF\xBD.png is not UTF-8, which a Tiled map cannot hold; rename the "
         "file"},
        {{"convert", map, "out/m.json", "-t", "tiles/caf\xE9.png"},
         "the tileset's path ../tiles/caf\xEF\xBF\xBD.png is not UTF-8, which a Tiled map cannot hold; rename the "
         "file"},
        {{"convert", map, "out/m.tmx", "-t", "tiles/tab\x01.png"},
         "the tileset's path holds a control character, which a .tmx cannot hold; rename the file"},
    };
    for (const Case& c : cases) {
        const Outcome run = bkmtool(c.args);
        EXPECT_EQ(run.code, 1) << c.args[2];
        EXPECT_EQ(run.err, "bkmtool: " + map + ": " + c.reason + "\n") << c.args[2];
    }
    EXPECT_TRUE(folderEntries("out").empty());
    // UTF-8 goes in as it is and reads back the same; JSON escapes what XML cannot hold.
    ASSERT_EQ(bkmtool({"convert", map, "out/m.tmx", "-t", "tiles/caf\xC3\xA9.png"}).code, 0);
    EXPECT_NE(slurp("out/m.tmx").find("source=\"../tiles/caf\xC3\xA9.png\""), std::string::npos);
    ASSERT_EQ(bkmtool({"convert", map, "out/m.json", "-t", "tiles/tab\x01.png"}).code, 0);
    EXPECT_NE(slurp("out/m.json").find("\"image\": \"../tiles/tab\\u0001.png\""), std::string::npos);

    // Values on both sides of 1 to 1024, a fraction, an empty argument, a word and a number too
    // large for 32 bits. The message names --jobs although the short -j was given.
    for (const char* jobs : {"0", "1025", "-1", "abc", "2.5", "", "99999999999"}) {
        const Outcome run = bkmtool({"export", map, "-o", "out/m.txt", "-j", jobs});
        EXPECT_EQ(run.code, 2) << jobs;
        EXPECT_EQ(run.err, "bkmtool: --jobs must be a number from 1 to 1024\nRun 'bkmtool --help' for more.\n") << jobs;
    }
    // Both limits are included, and 1024 jobs are accepted even for a single input.
    for (const char* jobs : {"1", "1024"})
        EXPECT_EQ(bkmtool({"export", map, "-o", "out/m.txt", "-j", jobs}).code, 0) << jobs;

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {"render", "--help"}, {"info", map}}) {
        // Help and version texts can fail to be written as well, so they too have to end with code
        // 1 and not with a silent 0.
        const Outcome full = bkmtool(args, "/dev/full");
        EXPECT_EQ(full.code, 1) << args[0];
        EXPECT_EQ(full.err, "bkmtool: standard output: No space left on device\n") << args[0];
    }
}

// info, export and render take every map convert reads, a Tiled map or a
// CSV grid under a .bkm name too; Tiled's CSV export comes back whole.
TEST_F(BkmtoolCli, EverySubcommandTakesEveryMapFormat)
{
    const std::string map = writeMap("maps/m.bkm", everyTileCell);
    const std::string expected = editorExport(map);
    ASSERT_EQ(bkmtool({"render", map, "-o", "out.png"}).code, 0);
    const Picture picture = readPng("out.png");
    for (const char* format : {"tmx", "json", "tmj", "csv"}) {
        const std::string other = std::string("maps/other.") + format;
        ASSERT_EQ(bkmtool({"convert", map, other}).code, 0) << format;
        // The same content under a .bkm name, so the format has to be recognised from the bytes
        // and not from the ending.
        const std::string disguised = std::string("maps/") + format + ".bkm";
        fs::copy_file(other, disguised);
        for (const std::string& input : {other, disguised}) {
            const Outcome info = bkmtool({"info", input});
            EXPECT_EQ(info.code, 0) << input << info.err;
            // tmj is only another ending for Tiled's JSON, so info reports it as json. The
            // std::string makes this a comparison of text and not of two pointers.
            const std::string kind = format == std::string("tmj") ? "json" : format;
            EXPECT_NE(info.out.find("format: " + kind + "\ncells: 5184"), std::string::npos) << input << info.out;
            EXPECT_EQ(bkmtool({"export", input}).out, expected) << input;
            ASSERT_EQ(bkmtool({"render", input, "-o", "other.png"}).code, 0) << input;
            EXPECT_TRUE(readPng("other.png") == picture) << input;
        }
    }
    const std::string tmx = slurp("maps/other.tmx");
    const std::string tmj = slurp("maps/other.tmj");
    EXPECT_EQ(tmj, slurp("maps/other.json")) << ".tmj is Tiled's JSON map";
    ASSERT_EQ(bkmtool({"convert", map, "-d", "tiled", "--to", "tmj"}).code, 0);
    EXPECT_EQ(slurp("tiled/m.tmj"), tmj);

    // Tiled's CSV: -1 for an empty cell, a layer per file.
    std::string tiles;
    std::string ground;
    for (int32_t row = 0; row < MAPROWS; ++row) {
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            const int32_t cell = everyTileCell(column, row);
            // Tile 0 is written as -1, the number for an empty cell, so --empty 0 is needed to get
            // the original map back. The ground layer is 0 throughout, which the pair requires.
            tiles += (column ? "," : "") + std::to_string(cell == 0 ? -1 : cell);
            ground += column ? ",0" : "0";
        }
        tiles += "\n";
        ground += "\n";
    }
    writeBytes("tiled/lvl_tiles.csv", std::vector<uint8_t>(tiles.begin(), tiles.end()));
    writeBytes("tiled/lvl_ground.csv", std::vector<uint8_t>(ground.begin(), ground.end()));
    // No file tiled/lvl.csv was written: the name stands for the pair lvl_tiles.csv and
    // lvl_ground.csv.
    ASSERT_EQ(bkmtool({"convert", "tiled/lvl.csv", "back.bkm", "--empty", "0"}).code, 0);
    EXPECT_EQ(readBytes("back.bkm"), readBytes(map)) << "the pair read as one map";
    EXPECT_EQ(bkmtool({"export", "tiled/lvl_tiles.csv", "--empty", "0"}).out, expected) << "one layer alone";
    const Outcome kept = bkmtool({"info", "tiled/lvl.csv"});
    EXPECT_NE(kept.out.find("  tile -1: "), std::string::npos) << "without --empty a -1 stays";
    EXPECT_EQ(bkmtool({"render", "tiled/lvl.csv", "--empty", "0", "-o", "pair.png"}).code, 0);
    EXPECT_TRUE(readPng("pair.png") == picture);
    // From standard input, with a byte order mark and blank lines at the end.
    const std::string marked = "\xEF\xBB\xBF" + tiles + "\n\r\n";
    const Outcome piped = bkmtool({"export", "-", "--empty", "0"}, "", Input::pipe(marked));
    EXPECT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out, expected);
    // And an empty cell of a Tiled map.
    const Outcome seven = bkmtool({"info", "maps/other.tmx", "--empty", "7"});
    EXPECT_EQ(seven.out.find("  tile 0: "), std::string::npos) << seven.out;
    const std::string sevens = editorExport(writeMap("maps/sevens.bkm", [](int32_t column, int32_t row) {
        return everyTileCell(column, row) == 0 ? 7 : everyTileCell(column, row);
    }));
    EXPECT_EQ(bkmtool({"export", "maps/other.tmx", "--empty", "7"}).out, sevens);

    std::string groundOff = ground;
    // Each ground row begins "0,0,0", so index 2 is the second number of the first row.
    groundOff[2] = '5';  // cell (1, 0)
    writeBytes("tiled/bad_ground.csv", std::vector<uint8_t>(groundOff.begin(), groundOff.end()));
    writeBytes("tiled/bad_tiles.csv", std::vector<uint8_t>(tiles.begin(), tiles.end()));
    writeBytes("tiled/short_ground.csv", std::vector<uint8_t>(ground.begin(), ground.end()));
    // The first ten characters are "-1,1,2,3,4", five numbers of the 64 that a row needs.
    writeBytes("tiled/short_tiles.csv", std::vector<uint8_t>(tiles.begin(), tiles.begin() + 10));
    struct Case {
        const char* input;
        const char* reason;
    } cases[] = {
        {"tiled/bad.csv", "the ground layer must hold tile 0 in every cell, but cell (1, 0) holds 5"},
        {"tiled/short.csv", "the tiles layer: line 1: 5 numbers, expected 64"},
        {"tiled/none.csv", "No such file or directory"},
    };
    for (const Case& c : cases) {
        const Outcome run = bkmtool({"convert", c.input, "out.bkm", "--empty", "0"});
        EXPECT_EQ(run.code, 1) << c.input;
        EXPECT_EQ(run.err, std::string("bkmtool: ") + c.input + ": " + c.reason + "\n");
    }
    EXPECT_FALSE(fs::exists("out.bkm"));
}

// --scale from 1/8 to 8: box below 1, nearest above, the picture itself at 1.
TEST_F(BkmtoolCli, RenderScalesFromAnEighthToEightTimes)
{
    const std::string map = writeMap("maps/odd.bkm", oddCell);
    // Cells 2 to 4 across and 3 to 4 down: a picture of 96 x 64 pixels, the source for the
    // comparisons that follow.
    ASSERT_EQ(bkmtool({"render", map, "--cells", "2,3,5,5", "-o", "one.png"}).code, 0);
    const Picture one = readPng("one.png");
    ASSERT_EQ(one.width, 96);
    for (const char* filter : {"box", "nearest"}) {
        ASSERT_EQ(
            bkmtool({"render", map, "--cells", "2,3,5,5", "--scale", "1", "--filter", filter, "-o", "x.png"}).code, 0);
        EXPECT_TRUE(readPng("x.png") == one) << filter << " at 1 is the picture itself";
    }
    // The four channel bytes of one pixel, at offset (y * width + x) * 4, as a vector so that a
    // failure prints their values.
    auto pixel = [](const Picture& p, int32_t x, int32_t y) {
        return std::vector<uint8_t>(p.rgba.begin() + (size_t(y) * size_t(p.width) + size_t(x)) * 4,
                                    p.rgba.begin() + (size_t(y) * size_t(p.width) + size_t(x)) * 4 + 4);
    };
    struct Case {
        std::vector<std::string> options;
        int32_t width;
        int32_t height;
        double per;  // source pixels per output pixel, for nearest
    } cases[] = {
        {{"--scale", "3"}, 288, 192, 1.0 / 3},
        {{"--scale", "8"}, 768, 512, 1.0 / 8},
        {{"--scale", "2", "--filter", "nearest"}, 192, 128, 0.5},
        {{"--scale", "1/2", "--filter", "nearest"}, 48, 32, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", map, "--cells", "2,3,5,5", "-o", "x.png"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(bkmtool(args).code, 0) << c.options[1];
        const Picture scaled = readPng("x.png");
        ASSERT_EQ(scaled.width, c.width);
        ASSERT_EQ(scaled.height, c.height);
        // Steps of 7 and 5 keep the loops short and share no factor with the tile size, so the
        // samples land at varying places inside the tiles.
        for (int32_t y = 0; y < c.height; y += 7)
            for (int32_t x = 0; x < c.width; x += 5)
                ASSERT_EQ(pixel(scaled, x, y), pixel(one, int32_t((x + 0.5) * c.per), int32_t((y + 0.5) * c.per)))
                    << c.options[1] << " " << x << "," << y;
    }
    // Box magnifies by whole factors as nearest does, and blends at the seams otherwise.
    ASSERT_EQ(bkmtool({"render", map, "--cells", "2,3,5,5", "--scale", "2", "--filter", "box", "-o", "box.png"}).code,
              0);
    ASSERT_EQ(bkmtool({"render", map, "--cells", "2,3,5,5", "--scale", "2", "-o", "nearest.png"}).code, 0);
    // At factor 2 each output pixel lies inside one source pixel, so its box mean is that pixel's
    // own value.
    EXPECT_TRUE(readPng("box.png") == readPng("nearest.png"));
    ASSERT_EQ(bkmtool({"render", map, "--cells", "2,3,5,5", "--scale", "1.5", "--filter", "box", "-o", "box.png"}).code,
              0);
    const Picture blended = readPng("box.png");
    ASSERT_EQ(blended.width, 144);
    // Output pixel (1, 0) covers a third of source pixels 0 and 1 across
    // and two thirds of row 0 down: their mean.
    ASSERT_NE(pixel(one, 0, 0), pixel(one, 1, 0));
    for (size_t c = 0; c < 4; ++c)
        EXPECT_NEAR(pixel(blended, 1, 0)[c], (pixel(one, 0, 0)[c] + pixel(one, 1, 0)[c]) / 2.0, 0.5) << c;
    // An eighth of the whole map, box by default.
    ASSERT_EQ(bkmtool({"render", map, "--scale", "0.125", "-o", "eighth.png"}).code, 0);
    // 2048 / 8 = 256 and, on the next line, 2592 / 8 = 324: the smallest allowed scale still gives
    // whole pixels for this map.
    EXPECT_EQ(readPng("eighth.png").width, 256);
    EXPECT_EQ(readPng("eighth.png").height, 324);
}
