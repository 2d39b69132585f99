// The tileset: cutting a picture into numbered tiles and previews, and the
// checks that stop the program on a bad picture.
#include "tileset.h"

#include "fatalcheck.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

using edtest::Rgba;

namespace {

// Paints each 32 x 32 square one solid colour, chosen by its column and row through tileColor, so
// a pixel read from a cut tile tells which square it came from. Sides that are not multiples of 32
// work too, since the division gives the leftover strip a column or row of its own. The name
// tiles.png is fixed because the exit tests look for it in the message.
std::string tilesetFile(int32_t width, int32_t height)
{
    const std::string path = makeTempDir() + "/tiles.png";
    edtest::writePng(path, width, height,
                     [](int32_t x, int32_t y) { return edtest::tileColor(x / TILEWIDTH, y / TILEHEIGHT); });
    return path;
}

// Run in the child of an exit test, at exit: shows the message boxes on
// standard error, where the parent's pattern can find them.
void printMessageBoxes()
{
    // The exit tests match this exact layout, caption, type and text between bars, so a change
    // here must be repeated in their patterns.
    for (const headless::MessageBoxRecord& box : headless::messageBoxes())
        std::fprintf(stderr, "box[%s|%u|%s]\n", box.caption.c_str(), box.type, box.text.c_str());
}

// The body of the exit tests. It loads the picture with init, which is expected to end the
// process; should init return, EXPECT_EXIT fails because the child did not exit.
void initAndReport(const std::string& path)
{
    // Registered before init, because init does not come back on a bad picture and the boxes would
    // then never be printed.
    std::atexit(printMessageBoxes);
    Tileset tileset;
    tileset.init(path.c_str());
}

}  // namespace

TEST(Tileset, NumbersTilesRowByRowFromTheTopLeft)
{
    headless::reset();
    Tileset tileset;
    tileset.init(tilesetFile(256, 64).c_str());
    // 256 x 64 pixels make 8 columns and 2 rows. The value is the number of tiles, one more than
    // the highest number that names a tile.
    ASSERT_EQ(tileset.getMaxTileIndex(), 16u);
    for (uint32_t n = 0; n < 16; ++n) {
        const Image* tile = tileset.getTile(n, true);
        ASSERT_NE(tile, nullptr) << n;
        EXPECT_EQ(tile->getWidth(), 32);
        EXPECT_EQ(tile->getHeight(), 32);
        EXPECT_EQ(tile->getChannels(), 4);
        // Numbers run along a row before going down: tile 10 is column 10 % 8 = 2, row 10 / 8 = 1.
        const Rgba expected = edtest::tileColor(int32_t(n % 8), int32_t(n / 8));
        // Two opposite corners are read, so a cut that is off by a pixel reaches into a
        // neighbouring square at one of them.
        EXPECT_EQ(edtest::pixelAt(*tile, 0, 0), expected) << "tile " << n;
        EXPECT_EQ(edtest::pixelAt(*tile, 31, 31), expected) << "tile " << n;
    }
}

TEST(Tileset, PreviewIsTheTileEnlargedTo100)
{
    headless::reset();
    Tileset tileset;
    tileset.init(tilesetFile(64, 32).c_str());
    for (uint32_t n = 0; n < 2; ++n) {
        // The second argument picks the image: true gives the cut tile, false its preview.
        const Image* preview = tileset.getTile(n, false);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->getWidth(), 100);
        EXPECT_EQ(preview->getHeight(), 100);
        EXPECT_EQ(preview->getChannels(), 4);
        // Made from the cut tile, byte for byte what the scaler gives.
        Image expected;
        ASSERT_TRUE(expected.create(100, 100, 4));
        expected.scaleBilinear(*tileset.getTile(n, true));
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 100; ++x)
                ASSERT_EQ(edtest::pixelAt(*preview, x, y), edtest::pixelAt(expected, x, y)) << x << ", " << y;
        // A solid tile stays its colour, at most one step darker.
        const Rgba centre = edtest::pixelAt(*preview, 50, 50);
        const Rgba colour = edtest::tileColor(int32_t(n), 0);
        // The bytes are promoted to int before the subtraction, so a centre brighter than the tile
        // gives a negative difference and fails the second check instead of wrapping round.
        // Together the two checks allow a difference of 0 or 1.
        EXPECT_LE(colour.r - centre.r, 1);
        EXPECT_GE(colour.r - centre.r, 0);
        // Tile and preview must be two separate images, not one shared by both requests.
        EXPECT_NE(preview, tileset.getTile(n, true));
    }
}

TEST(Tileset, OneSquareGivesOneTile)
{
    headless::reset();
    Tileset tileset;
    tileset.init(tilesetFile(32, 32).c_str());
    EXPECT_EQ(tileset.getMaxTileIndex(), 1u);
    EXPECT_NE(tileset.getTile(0, true), nullptr);
    // With a single tile, number 1 is already past the end.
    EXPECT_EQ(tileset.getTile(1, true), nullptr);
}

TEST(Tileset, NumbersThatNameNoTileGiveNoImage)
{
    headless::reset();
    Tileset tileset;
    EXPECT_EQ(tileset.getMaxTileIndex(), 0u);
    EXPECT_EQ(tileset.getTile(0, true), nullptr) << "empty before init";
    tileset.init(tilesetFile(256, 64).c_str());
    const uint32_t minusOne = uint32_t(-1);
    // 16 is the first number past the 16 tiles. The last two have the top bit set: read as signed
    // they would be negative and slip under a plain upper bound, so the comparison has to be
    // unsigned.
    for (uint32_t number : {16u, 17u, minusOne, 0x80000000u}) {
        for (bool full : {true, false})
            EXPECT_EQ(tileset.getTile(number, full), nullptr) << number << " full " << full;
    }
    // The highest valid number still gives a preview after the refused requests.
    EXPECT_NE(tileset.getTile(15, false), nullptr);
}

// A tile keeps the colour its transparent pixels hold; its preview, made
// from the tile weighted by its alpha, is black and clear there.
TEST(Tileset, TransparentSquareIsCopiedAndItsPreviewIsAllZero)
{
    headless::reset();
    const std::string path = makeTempDir() + "/clear.png";
    // Tile 0 fully transparent but coloured; tile 1 opaque, so the picture
    // is not simply empty.
    edtest::writePng(path, 64, 32, [](int32_t x, int32_t) {
        // The square's colour is not black although its alpha is 0, so a copy that drops the
        // colour of clear pixels is noticed.
        return x < 32 ? Rgba{200, 100, 50, 0} : Rgba{1, 2, 3, 255};
    });
    Tileset tileset;
    tileset.init(path.c_str());
    for (bool full : {true, false}) {
        const Image* image = tileset.getTile(0, full);
        ASSERT_NE(image, nullptr);
        // The cut tile keeps the bytes of the picture, while the preview's weight is 0 / 256,
        // which turns colour and alpha alike to 0.
        const Rgba expected = full ? Rgba{200, 100, 50, 0} : Rgba{0, 0, 0, 0};
        for (int32_t y = 0; y < image->getHeight(); ++y)
            for (int32_t x = 0; x < image->getWidth(); ++x)
                ASSERT_EQ(edtest::pixelAt(*image, x, y), expected) << x << ", " << y << " full " << full;
    }
    // The parentheses round the Rgba are needed: the preprocessor would otherwise split the braces
    // at their commas into extra macro arguments.
    EXPECT_EQ(edtest::pixelAt(*tileset.getTile(1, true), 5, 5), (Rgba{1, 2, 3, 255}));
}

// The tile holds the picture's pixel; its preview is scaled from the pixel
// weighted by its alpha (colour and alpha times alpha / 256), as previews
// always looked.
TEST(Tileset, PartlyTransparentPixelsAreCopiedAndWeightedInThePreview)
{
    headless::reset();
    const std::string path = makeTempDir() + "/half.png";
    const Rgba half{200, 100, 50, 128};
    edtest::writePng(path, 32, 32, [&](int32_t, int32_t) { return half; });
    Tileset tileset;
    tileset.init(path.c_str());
    EXPECT_EQ(edtest::pixelAt(*tileset.getTile(0, true), 3, 4), half);

    Image weighted;
    ASSERT_TRUE(weighted.create(32, 32, 4));
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            // Writes the weighted pixel by hand, in the image's byte order of blue, green, red,
            // alpha. With alpha 128 each value is halved: red 200 * 128 / 256 = 100, green 100 to
            // 50, blue 50 to 25, and alpha itself 128 to 64.
            uint8_t* p = imagebytes::pixelAt(weighted, x, y);
            p[2] = 100;
            p[1] = 50;
            p[0] = 25;
            p[3] = 64;
        }
    Image preview;
    ASSERT_TRUE(preview.create(Tileset::kPreviewSize, Tileset::kPreviewSize, 4));
    preview.scaleBilinear(weighted);
    // Compares all bytes of the two images, so the weighting must come before the scaling and
    // round the same way.
    EXPECT_EQ(imagebytes::bytesOf(*tileset.getTile(0, false)), imagebytes::bytesOf(preview));
}

// Picture dimensions of which at least one is not a multiple of 32.
struct BadSize {
    int32_t width;
    int32_t height;
};

// GoogleTest calls this to show the parameter when a case fails.
void PrintTo(const BadSize& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

class TilesetBadSize : public ::testing::TestWithParam<BadSize> {};

TEST_P(TilesetBadSize, StopsTheProgramWithTheDimensionsMessage)
{
    headless::reset();
    const std::string path = tilesetFile(GetParam().width, GetParam().height);
    // This is a regular expression, hence the escaped dots; the .* stands for the temporary
    // folder, which differs between runs.
    const std::string why = "The tileset tiles\\.png in .* is " + std::to_string(GetParam().width) + " x "
                            + std::to_string(GetParam().height) + " pixels: its sides must be multiples of 32\\.";
    // The report comes first on standard error and the box second, because the boxes are printed
    // only at exit. The same explanation must appear in both, and 16 is the box's type.
    EXPECT_EXIT(initAndReport(path), ::testing::ExitedWithCode(kFatalExitCode),
                why
                    + "\n\nAssertion failed: \"Invalid tile dimensions - Tileset::init\\(\\)\" && "
                      "tiles.getHeight\\(\\) % TILEHEIGHT == 0 && tiles.getWidth\\(\\) % TILEWIDTH == 0, "
                      "file editor/tileset\\.cpp, line " JOV_DIGITS "\n"
                      "box\\[Fatal Error\\|16\\|"
                    + why + "\n\nAssertion failed: \"Invalid tile dimensions");
}

// One case has a bad width and two a bad height, so each side's check is exercised alone.
INSTANTIATE_TEST_SUITE_P(NotMultiplesOf32, TilesetBadSize,
                         ::testing::Values(BadSize{33, 32}, BadSize{32, 48}, BadSize{64, 31}),
                         [](const ::testing::TestParamInfo<BadSize>& info) {
                             // Gives names such as 33x32; GoogleTest accepts only letters, digits
                             // and underscores here, so the sides are joined by an x.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

TEST(Tileset, MissingPictureStopsTheProgramWithTheLoadMessage)
{
    headless::reset();
    // The tiles folder is not created either, so opening fails. The message gives file name and
    // folder apart, which is why the pattern ends the folder with tiles.
    const std::string path = makeTempDir() + "/tiles/worldtile.png";
    const std::string why =
        "The tileset worldtile\\.png in .*tiles could not be loaded: cannot open: No such file or directory\\.";
    EXPECT_EXIT(initAndReport(path), ::testing::ExitedWithCode(kFatalExitCode),
                why
                    + "\n\nAssertion failed: \"Error loading tileset image - Tileset::init\\(\\)\" && loaded, "
                      "file editor/tileset\\.cpp, line " JOV_DIGITS "\n"
                      "box\\[Fatal Error\\|16\\|"
                    + why + "\n\nAssertion failed: \"Error loading tileset image");
}

TEST(Tileset, FileThatIsNoPngStopsTheProgramWithTheLoadMessage)
{
    headless::reset();
    const std::string path = makeTempDir() + "/tiles.png";
    edtest::writeBytes(path, {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    // The pattern has no anchor and starts at the box, so this case checks the box's text and not
    // the report before it.
    EXPECT_EXIT(initAndReport(path), ::testing::ExitedWithCode(kFatalExitCode),
                "box\\[Fatal Error\\|16\\|The tileset tiles\\.png in .* could not be loaded: not a PNG file\\.\n\n"
                "Assertion failed: \"Error loading tileset image - Tileset::init\\(\\)\"");
}

// A picture the loader refuses for its kind: the one box gives the
// loader's reason (no box of the loader's own before it).
TEST(Tileset, PictureOfAnotherKindStopsTheProgramWithTheLoadersReason)
{
    headless::reset();
    imagefiles::PngPicture picture;
    picture.width = 32;
    picture.height = 32;
    picture.bitDepth = 16;
    // 32 x 32 pixels of 8 bytes each: four channels of two bytes. The values do not matter, as the
    // picture is refused for its bit depth.
    picture.rows = imagefiles::Bytes(32 * 32 * 8, 0x7F);
    const std::string path = makeTempDir() + "/tiles.png";
    edtest::writeBytes(path, imagefiles::pngFile(picture));
    const std::string report = "The tileset tiles\\.png in .* could not be loaded: 16-bit channels\\.\n\n"
                               "Assertion failed: \"Error loading tileset image - Tileset::init\\(\\)\" && loaded, "
                               "file editor/tileset\\.cpp, line " JOV_DIGITS;
    // The anchors make the pattern cover the whole of standard error: one report, then one box
    // with the same text. A second box or a stray line would fail the test.
    EXPECT_EXIT(initAndReport(path), ::testing::ExitedWithCode(kFatalExitCode),
                "^" + report + "\nbox\\[Fatal Error\\|16\\|" + report + "\\]\n$");
}

// --- A changed picture loaded again.

namespace {

// Tile (j, i) of the pictures a reload is given: another colour than
// tileColor's for every tile.
Rgba newTileColor(int32_t j, int32_t i)
{
    // Tile (3, 1) gets red 75 and green 35. Green wraps past 255 from row 9 on (5 + 270 = 275
    // becomes 19), yet the twelve rows used below still get different values. Blue is 200
    // throughout, which the preview checks rely on.
    return Rgba{uint8_t(15 + 20 * j), uint8_t(5 + 30 * i), 200, 255};
}

// Builds a PNG in memory with one newTileColor per square. The depth and colour type can be
// changed to get pictures the loader refuses; for a type other than RGBA three channels are
// written and alpha is left out.
std::vector<uint8_t> pngOf(int32_t width, int32_t height, int bitDepth = 8, int colorType = PNG_COLOR_TYPE_RGBA)
{
    imagefiles::PngPicture picture;
    picture.width = uint32_t(width);
    picture.height = uint32_t(height);
    picture.bitDepth = bitDepth;
    picture.colorType = colorType;
    const int channels = colorType == PNG_COLOR_TYPE_RGBA ? 4 : 3;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const Rgba c = newTileColor(x / TILEWIDTH, y / TILEHEIGHT);
            const uint8_t bytes[] = {c.r, c.g, c.b, c.a};
            // Repeats each value once per byte of the sample: at 16 bits, 200 becomes the bytes C8
            // C8, so byte order plays no part.
            for (int k = 0; k < channels; ++k)
                picture.rows.insert(picture.rows.end(), bitDepth / 8, bytes[k]);
        }
    }
    return imagefiles::pngFile(picture);
}

}  // namespace

TEST(Tileset, AReloadTakesTheNewPicturesTilesAndPreviews)
{
    struct Row {
        int32_t across, down;
    };
    // Fewer tiles, more tiles, other columns.
    for (const Row& row : {Row{4, 1}, Row{8, 4}, Row{2, 12}}) {
        headless::reset();
        Tileset tileset;
        tileset.init(tilesetFile(256, 64).c_str());
        // Asks for a preview before the reload, so one kept from the old picture would be found by
        // the preview checks below.
        ASSERT_NE(tileset.getTile(3, false), nullptr) << "a preview made before";
        const std::string path = makeTempDir() + "/new.png";
        edtest::writeBytes(path, pngOf(row.across * TILEWIDTH, row.down * TILEHEIGHT));
        std::string reason;
        ASSERT_TRUE(tileset.reload(path.c_str(), reason)) << reason;
        const uint32_t count = uint32_t(row.across * row.down);
        ASSERT_EQ(tileset.getMaxTileIndex(), count);
        EXPECT_EQ(tileset.getColumns(), row.across);
        EXPECT_EQ(tileset.getTiles().size(), count);
        EXPECT_EQ(tileset.getTile(count, true), nullptr);
        for (uint32_t n = 0; n < count; ++n) {
            // The column count is the new picture's: with 2 across, tile 5 is column 1, row 2.
            // Keeping the old 8 columns would give wrong tiles.
            const Rgba expected = newTileColor(int32_t(n) % row.across, int32_t(n) / row.across);
            EXPECT_EQ(edtest::pixelAt(*tileset.getTile(n, true), 31, 0), expected) << n;
            const Rgba centre = edtest::pixelAt(*tileset.getTile(n, false), 50, 50);
            EXPECT_LE(expected.b - centre.b, 1) << "preview of the new tile " << n;
            EXPECT_GE(expected.b - centre.b, 0) << "preview of the new tile " << n;
        }
    }
}

TEST(Tileset, ARefusedPictureLeavesEveryTileAsItWas)
{
    const std::vector<uint8_t> good = pngOf(64, 64);
    // One refused file: its bytes, and the text to be found in the reason. With written false no
    // file is made at all, so the path names nothing.
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;  // a part of the reason given
        bool written = true;
    };
    const Row rows[] = {
        {"half written", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), "truncated"},
        {"empty, just opened for writing", {}, "empty file"},
        {"16-bit channels", pngOf(64, 64, 16), "16-bit channels"},
        {"no alpha", pngOf(64, 64, 8, PNG_COLOR_TYPE_RGB), "RGB image without alpha"},
        {"not whole tiles", pngOf(40, 32), "40 x 32 pixels, not whole 32 x 32 tiles"},
        {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}, "not a PNG file"},
        {"gone, between a removal and a rename", {}, "cannot open", false},
    };
    for (const Row& row : rows) {
        headless::reset();
        Tileset tileset;
        tileset.init(tilesetFile(256, 64).c_str());
        const Image* preview = tileset.getTile(9, false);
        // Copies the pointers, not the images, so the later comparison shows whether any tile
        // image was replaced.
        const std::vector<Image*> before = tileset.getTiles();
        const std::string path = makeTempDir() + "/new.png";
        if (row.written)
            edtest::writeBytes(path, row.bytes);
        std::string reason;
        // Unlike init, a reload that fails returns false with a reason and lets the program go on.
        EXPECT_FALSE(tileset.reload(path.c_str(), reason)) << row.name;
        EXPECT_NE(reason.find(row.reason), std::string::npos) << row.name << ": " << reason;
        EXPECT_EQ(tileset.getTiles(), before) << row.name << ": the same tile images";
        EXPECT_EQ(tileset.getColumns(), 8) << row.name;
        EXPECT_EQ(tileset.getTile(9, false), preview) << row.name << ": the same preview";
        // Equal pointers do not show that the pixels were left alone, so each tile's colour is
        // checked against the first picture as well.
        for (uint32_t n = 0; n < 16; ++n)
            EXPECT_EQ(edtest::pixelAt(*tileset.getTile(n, true), 0, 0),
                      edtest::tileColor(int32_t(n % 8), int32_t(n / 8)))
                << row.name << ", tile " << n;
    }
}
