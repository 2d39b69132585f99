// Files built to break the loaders and the map loading: one table, each row
// a file and what must come of it. Nothing may crash or read out of bounds
// (the sanitizer build checks that); a refused file must leave the image or
// the map as it was.
#include "imagefiles.h"
#include "mapfile.h"
#include "test_editor_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace imagefiles;

namespace {

enum class Format { Bmp, Tga, Png, Map };

enum class Outcome {
    KeepsImage,       // false; the image keeps its earlier size and pixels
    RefusedByCreate,  // false; create ran with the file's size and a channel count it refuses
    KeepsNewSize,     // false after create (a TGA line cut short): the image has the file's size
    LoadsAsStored,    // true; the lines hold what the rules read into them
    KeepsMap,         // "Invalid map data"; grid and canvas unchanged
    LoadsMap,         // the grid is the file's; every cell shows its tile over the ground
    LoadsMapMarked,   // as LoadsMap, and cells naming no tile show the missing-tile mark
};

// One row of the table. The outcome decides which fields are read: the size only where the image
// takes on the file's, the lines only for a file that loads. An empty boxText means that the load
// must show no message box at all.
struct Hostile {
    std::string name;
    Format format = Format::Bmp;
    Bytes file;
    Outcome outcome = Outcome::KeepsImage;
    int32_t width = 0;  // the image afterwards, where the outcome gives it a size
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<Bytes> lines;  // LoadsAsStored: every line, all its pitch bytes
    std::string boxText;       // the one message box the load shows, if any
    std::string boxCaption;
};

Hostile row(const std::string& name, Format format, const Bytes& file, Outcome outcome, int32_t width = 0,
            int32_t height = 0, int32_t channels = 0)
{
    Hostile h;
    h.name = name;
    h.format = format;
    h.file = file;
    h.outcome = outcome;
    h.width = width;
    h.height = height;
    h.channels = channels;
    return h;
}

// GoogleTest finds this overload through the argument's namespace and uses it to print the row in
// a failure message, in place of a dump of the object's bytes.
void PrintTo(const Hostile& h, std::ostream* out)
{
    *out << h.name << " (" << h.file.size() << " bytes)";
}

const char kPngFormatText[] = "PNG Load Error - only 32 bit supported";
const char kPngFormatCaption[] = "PNG Load Error";
const char kMapText[] = "Invalid map data";
const char kMapCaption[] = "Map Load Error";

// The tileset of the fixture: 8 x 2 solid tiles.
constexpr int32_t kTileCount = 16;

// --- File surgery.

void setU32(Bytes& file, size_t offset, uint32_t value)
{
    // Lowest byte first, as BMP stores its fields: 1000 (0x3E8) becomes E8 03 00 00. The four
    // bytes are overwritten in place, so the file must already reach offset + 4.
    for (int i = 0; i < 4; ++i)
        file[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

Bytes cut(const Bytes& file, size_t length)
{
    // length must not exceed the file's size, since the end iterator is formed without a check.
    return Bytes(file.begin(), file.begin() + long(length));
}

// --- BMP. Fields at: information header size 14, bit count 28, compression 30.

constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiJpeg = 4;
constexpr uint32_t kBiPng = 5;

int32_t pitchOf(int32_t width, int32_t channels)
{
    // Rounds the row up to a multiple of four bytes: 2 pixels of 3 channels are 6 bytes, (6 + 3) /
    // 4 * 4 = 8. Only used with the small sizes of rows that load.
    return (width * channels + 3) / 4 * 4;
}

// What loadBMP reads into each line: pitch bytes from the pixel offset on,
// line 0 first; whatever lies past the end of the file stays zero.
std::vector<Bytes> bmpLines(const Bytes& file, uint32_t offset, int32_t width, int32_t height, int32_t channels)
{
    const size_t pitch = size_t(pitchOf(width, channels));
    std::vector<Bytes> lines;
    for (int32_t n = 0; n < height; ++n) {
        Bytes line(pitch, 0);
        for (size_t i = 0; i < pitch; ++i) {
            const size_t at = size_t(offset) + size_t(n) * pitch + i;
            if (at < file.size())
                line[i] = file[at];
        }
        lines.push_back(line);
    }
    return lines;
}

Bytes bmpWith(int32_t width, int32_t height, uint16_t bitCount, const Bytes& pixels, uint32_t compression = 0,
              uint32_t infoSize = 40)
{
    // Only the two header fields change. The pixels still follow at byte 54 whatever infoSize
    // claims, so a row can tell whether the decoder goes by the pixel offset or by that size.
    Bytes file = bmpFile(width, height, bitCount, pixels);
    setU32(file, 14, infoSize);
    setU32(file, 30, compression);
    return file;
}

// No size is passed, because for KeepsImage the test compares with the earlier image instead.
Hostile bmpRefused(const std::string& name, const Bytes& file)
{
    return row(name, Format::Bmp, file, Outcome::KeepsImage);
}

// The channel count to give is the bit count divided by 8 and rounded down: 0 for 1 and 4 bits, 1
// for 8, 2 for 16. The image reports it even though the load fails.
Hostile bmpRefusedByCreate(const std::string& name, const Bytes& file, int32_t width, int32_t height,
                           int32_t channels)
{
    return row(name, Format::Bmp, file, Outcome::RefusedByCreate, width, height, channels);
}

Hostile bmpLoads(const std::string& name, const Bytes& file, uint32_t offset, int32_t width, int32_t height,
                 int32_t channels)
{
    Hostile h = row(name, Format::Bmp, file, Outcome::LoadsAsStored, width, height, channels);
    // The expected lines are taken from the finished file, after any cut or header change. The
    // same rule therefore covers offsets that point into the header or to the very end.
    h.lines = bmpLines(file, offset, width, height, channels);
    return h;
}

// --- TGA.

Hostile tgaCase(const std::string& name, const Bytes& file, Outcome outcome, int32_t width = 0,
                int32_t height = 0, int32_t channels = 0)
{
    return row(name, Format::Tga, file, outcome, width, height, channels);
}

// --- PNG.

PngPicture rgbaPicture(uint32_t width, uint32_t height)
{
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rows = sequence(size_t(width) * height * 4, 3);
    return picture;
}

// The lines loadPNG makes of an 8-bit RGBA picture: bottom row first, each
// pixel blue, green, red, alpha.
std::vector<Bytes> pngLines(const PngPicture& picture)
{
    const size_t rowBytes = size_t(picture.width) * 4;
    std::vector<Bytes> lines;
    for (uint32_t n = 0; n < picture.height; ++n) {
        const uint8_t* row = picture.rows.data() + size_t(picture.height - 1 - n) * rowBytes;
        Bytes line;
        for (size_t x = 0; x < rowBytes; x += 4)
            line.insert(line.end(), {row[x + 2], row[x + 1], row[x], row[x + 3]});
        lines.push_back(line);
    }
    return lines;
}

size_t chunkLength(const Bytes& file, size_t at)
{
    // PNG stores the length highest byte first, and it counts the chunk's data only. A palette of
    // 257 entries has 771 bytes, stored as 00 00 03 03.
    return size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
}

// The file with the first chunk of that type replaced (or, when the file
// has none, the new chunk put before IDAT).
Bytes withChunk(const Bytes& file, const std::string& type, const Bytes& chunk)
{
    const size_t at = pngChunkOffset(file, type);
    // pngChunkOffset answers with the file's size when there is no such chunk. The new one then
    // goes before IDAT, since PNG wants a palette ahead of the image data.
    if (at == file.size()) {
        const size_t idat = pngChunkOffset(file, "IDAT");
        return cut(file, idat) + chunk + Bytes(file.begin() + long(idat), file.end());
    }
    // The old chunk takes 12 bytes besides its data: four each for length, type and checksum.
    // Leaving them out would put the rest of the file out of step.
    return cut(file, at) + chunk + Bytes(file.begin() + long(at + 12 + chunkLength(file, at)), file.end());
}

Bytes paletteEntries(size_t count)
{
    return sequence(count * 3, 7);
}

// formatMessage is for files that decode properly but are not 8-bit RGBA; these are refused with a
// message box. Damaged files are refused without one.
Hostile pngRefused(const std::string& name, const Bytes& file, bool formatMessage = false)
{
    Hostile h = row(name, Format::Png, file, Outcome::KeepsImage);
    if (formatMessage) {
        h.boxText = kPngFormatText;
        h.boxCaption = kPngFormatCaption;
    }
    return h;
}

// --- Map files.

Bytes mapBytes(const std::function<int32_t(int32_t, int32_t)>& cell, uint32_t version = 1,
               uint32_t dataSize = 20736)
{
    return edtest::mapFileBytes(cell, version, dataSize);
}

int32_t smallCell(int32_t column, int32_t row)
{
    return (column * 3 + row) % kTileCount;
}

Hostile mapRefused(const std::string& name, const Bytes& file)
{
    Hostile h = row(name, Format::Map, file, Outcome::KeepsMap);
    h.boxText = kMapText;
    h.boxCaption = kMapCaption;
    return h;
}

Hostile mapLoads(const std::string& name, const Bytes& file, Outcome outcome)
{
    return row(name, Format::Map, file, outcome);
}

std::vector<Hostile> hostileFiles()
{
    std::vector<Hostile> rows;

    // BMP: 2 x 2 pixels unless the row says otherwise; pitch 8 at 24 bits.
    const Bytes px24 = sequence(16);
    const Bytes px32 = sequence(16);
    rows.push_back(bmpRefused("BMP width 0", bmpFile(0, 2, 24, px24)));
    rows.push_back(bmpRefused("BMP width -1", bmpFile(-1, 2, 24, px24)));
    rows.push_back(bmpRefused("BMP width INT32_MIN", bmpFile(INT32_MIN, 2, 24, px24)));
    rows.push_back(bmpRefused("BMP width 0x55555556 at 24 bits, 3 x width overflows 32 bits",
                              bmpFile(0x55555556, 1, 24, px24)));
    rows.push_back(bmpRefused("BMP width 2^30 at 32 bits, 4 x width is 2^32", bmpFile(1 << 30, 1, 32, px32)));
    rows.push_back(bmpLoads("BMP information header size 12", bmpWith(2, 2, 24, px24, 0, 12), 54, 2, 2, 3));
    rows.push_back(bmpLoads("BMP information header size 0", bmpWith(2, 2, 24, px24, 0, 0), 54, 2, 2, 3));
    rows.push_back(
        bmpLoads("BMP information header size 0xFFFFFFFF", bmpWith(2, 2, 24, px24, 0, 0xFFFFFFFFu), 54, 2, 2, 3));
    rows.push_back(bmpRefusedByCreate("BMP 1 bit per pixel", bmpFile(2, 2, 1, Bytes(8, 0)), 2, 2, 0));
    rows.push_back(bmpRefusedByCreate("BMP 4 bits per pixel", bmpFile(2, 2, 4, Bytes(8, 0)), 2, 2, 0));
    rows.push_back(bmpRefusedByCreate("BMP 8 bits per pixel", bmpFile(2, 2, 8, Bytes(8, 0)), 2, 2, 1));
    rows.push_back(bmpRefusedByCreate("BMP 16 bits per pixel", bmpFile(2, 2, 16, Bytes(8, 0)), 2, 2, 2));
    // 31 / 8 rounds down to 3 bytes a pixel: read as a 24-bit file.
    rows.push_back(bmpLoads("BMP 31 bits per pixel", bmpFile(2, 2, 31, px24), 54, 2, 2, 3));
    // The compression field is not looked at: a type whose bit count gives 3
    // or 4 channels has its bytes taken as rows.
    rows.push_back(bmpRefusedByCreate("BMP RLE8 at 8 bits", bmpWith(2, 2, 8, Bytes(8, 0), kBiRle8), 2, 2, 1));
    rows.push_back(bmpRefusedByCreate("BMP RLE4 at 4 bits", bmpWith(2, 2, 4, Bytes(8, 0), kBiRle4), 2, 2, 0));
    rows.push_back(bmpLoads("BMP RLE8 declared at 24 bits", bmpWith(2, 2, 24, px24, kBiRle8), 54, 2, 2, 3));
    rows.push_back(bmpLoads("BMP bit fields at 32 bits", bmpWith(2, 2, 32, px32, kBiBitfields), 54, 2, 2, 4));
    rows.push_back(bmpLoads("BMP JPEG at 24 bits", bmpWith(2, 2, 24, px24, kBiJpeg), 54, 2, 2, 3));
    rows.push_back(bmpLoads("BMP PNG at 32 bits", bmpWith(2, 2, 32, px32, kBiPng), 54, 2, 2, 4));
    {
        Bytes file = bmpFile(2, 2, 24, px24);
        setU32(file, 10, 0);
        rows.push_back(bmpLoads("BMP pixel offset 0", file, 0, 2, 2, 3));
        setU32(file, 10, 20);
        rows.push_back(bmpLoads("BMP pixel offset 20, inside the header", file, 20, 2, 2, 3));
        setU32(file, 10, uint32_t(file.size()));
        rows.push_back(bmpLoads("BMP pixel offset at the end", file, uint32_t(file.size()), 2, 2, 3));
        // An offset past the end names no pixel data at all: refused before
        // the image is touched.
        setU32(file, 10, 1000);
        rows.push_back(bmpRefused("BMP pixel offset 1000, past the end", file));
    }
    rows.push_back(bmpLoads("BMP cut mid-row", cut(bmpFile(2, 2, 24, px24), 54 + 8 + 3), 54, 2, 2, 3));
    rows.push_back(bmpLoads("BMP cut mid-row at 32 bits, 3 x 3", cut(bmpFile(3, 3, 32, sequence(36)), 54 + 12 + 5),
                            54, 3, 3, 4));

    // TGA: 2 x 2 at 24 bits, 12 bytes of pixels, unless the row says otherwise.
    const Bytes tgaPx = sequence(12);
    {
        Bytes file = tgaFile(2, 2, 2, 24, tgaPx);
        file[0] = 255;  // an image ID longer than everything after the header
        rows.push_back(tgaCase("TGA id length 255 past the end", file, Outcome::KeepsNewSize, 2, 2, 3));
    }
    rows.push_back(tgaCase("TGA colour-mapped, type 1", tgaFile(1, 2, 2, 24, tgaPx), Outcome::KeepsImage));
    rows.push_back(tgaCase("TGA run-length colour-mapped, type 9", tgaFile(9, 2, 2, 24, tgaPx), Outcome::KeepsImage));
    rows.push_back(
        tgaCase("TGA run-length true-colour, type 10", tgaFile(10, 2, 2, 24, tgaPx), Outcome::KeepsImage));
    rows.push_back(tgaCase("TGA 15 bits per pixel", tgaFile(2, 2, 2, 15, Bytes(8, 0)), Outcome::RefusedByCreate, 2,
                           2, 1));
    rows.push_back(tgaCase("TGA 16 bits per pixel", tgaFile(2, 2, 2, 16, Bytes(8, 0)), Outcome::RefusedByCreate, 2,
                           2, 2));
    rows.push_back(
        tgaCase("TGA 65535 x 65535", tgaFile(2, 65535, 65535, 32, sequence(64)), Outcome::KeepsImage));
    rows.push_back(tgaCase("TGA pixel data cut", cut(tgaFile(2, 2, 2, 24, tgaPx), 18 + 6 + 2),
                           Outcome::KeepsNewSize, 2, 2, 3));

    // PNG.
    const Bytes rgba = pngFile(rgbaPicture(3, 2));
    const size_t idat = pngChunkOffset(rgba, "IDAT");
    rows.push_back(pngRefused("PNG cut inside the image data", cut(rgba, idat + 8 + chunkLength(rgba, idat) / 2)));
    {
        Bytes file = rgba;
        file[idat + 8 + chunkLength(rgba, idat) + 3] ^= 0x5A;
        rows.push_back(pngRefused("PNG image data with a bad checksum", file));
    }
    {
        PngPicture palette;
        palette.width = 2;
        palette.height = 2;
        palette.colorType = PNG_COLOR_TYPE_PALETTE;
        palette.rows = {0, 1, 1, 0};
        palette.palette = {{255, 0, 0}, {0, 0, 255}};
        rows.push_back(pngRefused("PNG palette of 257 entries",
                                  withChunk(pngFile(palette), "PLTE", pngChunk("PLTE", paletteEntries(257)))));
        palette.bitDepth = 1;
        palette.rows = {0x40, 0x80};
        // Entries the bit depth cannot reach are dropped, so this decodes
        // and meets the format test.
        rows.push_back(pngRefused("PNG 1-bit palette of 3 entries",
                                  withChunk(pngFile(palette), "PLTE", pngChunk("PLTE", paletteEntries(3))), true));
    }
    {
        // A suggested palette in an RGBA file does not change the rows; an
        // over-long one is only warned about.
        const PngPicture picture = rgbaPicture(3, 2);
        Hostile h = row("PNG RGBA with a suggested palette of 257 entries", Format::Png,
                        withChunk(pngFile(picture), "PLTE", pngChunk("PLTE", paletteEntries(257))),
                        Outcome::LoadsAsStored, 3, 2, 4);
        h.lines = pngLines(picture);
        rows.push_back(h);
    }
    {
        PngPicture deep;
        deep.width = 5;
        deep.height = 4;
        deep.bitDepth = 16;
        deep.interlaced = true;
        deep.rows = sequence(5 * 4 * 8);
        rows.push_back(pngRefused("PNG 16-bit interlaced RGBA", pngFile(deep), true));
    }
    rows.push_back(pngRefused("PNG width 2^31-1", pngSignature() + pngHeaderChunk(0x7FFFFFFFu, 1) + pngChunk("IDAT", {})
                                                      + pngChunk("IEND", {})));

    // Map files. The editor holds a map of small numbers before each.
    const Bytes good = mapBytes(smallCell);
    rows.push_back(mapRefused("map empty", {}));
    rows.push_back(mapRefused("map 11 bytes", cut(good, 11)));
    rows.push_back(mapRefused("map header only", cut(good, 12)));
    rows.push_back(mapRefused("map version 2", mapBytes(smallCell, 2)));
    rows.push_back(mapRefused("map version 0", mapBytes(smallCell, 0)));
    rows.push_back(mapRefused("map version 0x01000000, big-endian 1", mapBytes(smallCell, 0x01000000u)));
    rows.push_back(mapRefused("map data size 20740", mapBytes(smallCell, 1, 20740)));
    rows.push_back(mapRefused("map data size 0", mapBytes(smallCell, 1, 0)));
    rows.push_back(mapRefused("map data size 0x00510000, big-endian 20736", mapBytes(smallCell, 1, 0x00510000u)));
    // Fewer cells than announced are refused, not half read.
    rows.push_back(mapRefused("map data shorter than announced, cut mid-cell", cut(good, 12 + 4 * 100 + 2)));
    rows.push_back(mapRefused("map data one cell short", cut(good, good.size() - 4)));
    rows.push_back(mapLoads("map trailing bytes", good + Bytes(100, 0xAB), Outcome::LoadsMap));
    {
        Bytes file = good;
        setU32(file, 4, 0xDEADBEEFu);
        rows.push_back(mapLoads("map any block info", file, Outcome::LoadsMap));
    }
    rows.push_back(mapLoads("map negative tile numbers", mapBytes([](int32_t c, int32_t r) {
                                return (c + r) % 5 == 0 ? -1 : (c + r) % 7 == 0 ? INT32_MIN : smallCell(c, r);
                            }),
                            Outcome::LoadsMapMarked));
    rows.push_back(mapLoads("map out-of-range tile numbers", mapBytes([](int32_t c, int32_t r) {
                                const int32_t odd[] = {kTileCount, 1000, INT32_MAX};
                                return (c * 7 + r) % 4 == 0 ? odd[(c + r) % 3] : smallCell(c, r);
                            }),
                            Outcome::LoadsMapMarked));
    return rows;
}

const std::vector<Hostile>& table()
{
    // Built on the first call and then shared by the parameterised test and the path test, so both
    // see the same files.
    static const std::vector<Hostile> rows = hostileFiles();
    return rows;
}

std::string testName(const std::string& name)
{
    std::string out;
    for (char c : name)
        out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return out;
}

const char* extensionOf(Format format)
{
    switch (format) {
    case Format::Bmp: return "bmp";
    case Format::Tga: return "tga";
    case Format::Png: return "png";
    case Format::Map: return "bkm";
    }
    return "";
}

bool loadImage(Image& image, Format format, const char* path)
{
    switch (format) {
    case Format::Bmp: return image.loadBMP(path);
    case Format::Tga: return image.loadTGA(path);
    case Format::Png: return image.loadPNG(path);
    case Format::Map: break;
    }
    return false;
}

// An image with content of its own, so that "unchanged" means something.
constexpr int32_t kEarlierWidth = 5;
constexpr int32_t kEarlierHeight = 3;

void makeEarlier(Image& image)
{
    // Four channels, because create refuses the counts 0, 1 and 2. The size must differ from what
    // a refused file claims, or an image that was replaced could pass for the earlier one.
    ASSERT_TRUE(image.create(kEarlierWidth, kEarlierHeight, 4));
    for (int32_t n = 0; n < kEarlierHeight; ++n)
        for (int32_t i = 0; i < image.getPitch(); ++i)
            image.getLinePtr(n)[i] = uint8_t(200 + n * 7 + i);
}

void expectEarlier(const Image& image)
{
    // The sizes are asserted first because the loops below read by the earlier height; going on
    // with a smaller image would read outside it.
    ASSERT_EQ(image.getWidth(), kEarlierWidth);
    ASSERT_EQ(image.getHeight(), kEarlierHeight);
    ASSERT_EQ(image.getChannels(), 4);
    for (int32_t n = 0; n < kEarlierHeight; ++n)
        for (int32_t i = 0; i < image.getPitch(); ++i)
            ASSERT_EQ(image.getLinePtr(n)[i], uint8_t(200 + n * 7 + i)) << "line " << n << " byte " << i;
}

Bytes lineOf(const Image& image, int32_t n)
{
    const uint8_t* p = image.getLinePtr(n);
    return Bytes(p, p + image.getPitch());
}

Bytes canvasBytes(const Image& canvas)
{
    const uint8_t* p = canvas.getLinePtr(0);
    return Bytes(p, p + size_t(canvas.getPitch()) * size_t(canvas.getHeight()));
}

// The cells of a map file, read by the layout: little-endian int32 from
// offset 12, in grid order.
MapCells cellsOf(const Bytes& file)
{
    MapCells cells{};
    for (size_t i = 0; i < cells.size(); ++i) {
        const uint8_t* p = file.data() + 12 + 4 * i;
        cells[i] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    return cells;
}

std::vector<edtest::Rgba> cellPixels(const Image& canvas, int32_t column, int32_t row)
{
    std::vector<edtest::Rgba> pixels;
    for (int32_t y = 0; y < TILEHEIGHT; ++y)
        for (int32_t x = 0; x < TILEWIDTH; ++x)
            pixels.push_back(edtest::pixelAt(canvas, column * TILEWIDTH + x, row * TILEHEIGHT + y));
    return pixels;
}

// The tile of that number drawn over the ground, as the canvas shows a cell.
edtest::Rgba tileOverGround(int32_t number)
{
    const edtest::Rgba ground = edtest::asCut(edtest::tileColor(0, 0));
    if (number == 0)
        return ground;
    const edtest::Rgba tile = edtest::asCut(edtest::tileColor(number % 8, number / 8));
    return edtest::blendOver(tile, ground);
}

class HostileInputs : public edtest::EditorTest, public ::testing::WithParamInterface<Hostile> {
protected:
    void checkImageRow(const Hostile& h, const std::string& path)
    {
        Image image;
        makeEarlier(image);
        const bool loaded = loadImage(image, h.format, path.c_str());
        switch (h.outcome) {
        case Outcome::KeepsImage:
            EXPECT_FALSE(loaded);
            expectEarlier(image);
            break;
        case Outcome::RefusedByCreate:
        case Outcome::KeepsNewSize:
            EXPECT_FALSE(loaded);
            EXPECT_EQ(image.getWidth(), h.width);
            EXPECT_EQ(image.getHeight(), h.height);
            EXPECT_EQ(image.getChannels(), h.channels);
            break;
        case Outcome::LoadsAsStored:
            ASSERT_TRUE(loaded);
            ASSERT_EQ(image.getWidth(), h.width);
            ASSERT_EQ(image.getHeight(), h.height);
            ASSERT_EQ(image.getChannels(), h.channels);
            ASSERT_EQ(h.lines.size(), size_t(h.height));
            for (int32_t n = 0; n < h.height; ++n)
                EXPECT_EQ(lineOf(image, n), h.lines[size_t(n)]) << "line " << n;
            break;
        default:
            FAIL() << "not an image outcome";
        }
    }

    void checkMapRow(const Hostile& h, const std::string& path)
    {
        edtest::writeBytes("maps/earlier.bkm", mapBytes([](int32_t c, int32_t r) { return (c + 2 * r) % 5; }));
        editor().loadMap("maps/earlier.bkm");
        const MapCells before = editor().getCells();
        const Bytes canvasBefore = canvasBytes(editor().getCanvas());

        headless::queueDialogChoice(path);
        editor().openMap();

        const Image& canvas = editor().getCanvas();
        if (h.outcome == Outcome::KeepsMap) {
            EXPECT_EQ(editor().getCells(), before);
            EXPECT_TRUE(canvasBytes(canvas) == canvasBefore) << "the canvas changed";
            return;
        }
        const MapCells expected = cellsOf(h.file);
        ASSERT_EQ(editor().getCells(), expected);
        std::vector<edtest::Rgba> mark;
        int32_t marked = 0;
        for (int32_t column = 0; column < MAPCOLUMNS; ++column) {
            for (int32_t row = 0; row < MAPROWS; ++row) {
                const int32_t number = expected[cellIndex(column, row)];
                const std::vector<edtest::Rgba> pixels = cellPixels(canvas, column, row);
                if (number >= 0 && number < kTileCount) {
                    ASSERT_EQ(pixels, std::vector<edtest::Rgba>(pixels.size(), tileOverGround(number)))
                        << "cell " << column << ", " << row << " holding " << number;
                    continue;
                }
                // Any number that names no tile gets one and the same mark.
                ++marked;
                ASSERT_NE(pixels, std::vector<edtest::Rgba>(pixels.size(), tileOverGround(0)))
                    << "cell " << column << ", " << row << " holding " << number << " looks like the ground";
                if (mark.empty())
                    mark = pixels;
                ASSERT_EQ(pixels, mark) << "cell " << column << ", " << row << " holding " << number;
            }
        }
        EXPECT_EQ(marked > 0, h.outcome == Outcome::LoadsMapMarked);
        std::printf("[ figures  ] %d cells show the missing-tile mark\n", marked);
    }
};

TEST_P(HostileInputs, FailsSafelyOrLoadsAsTheRulesSay)
{
    const Hostile& h = GetParam();
    const std::string path = mDir + "/hostile." + extensionOf(h.format);
    edtest::writeBytes(path, h.file);
    const size_t boxesBefore = headless::messageBoxes().size();

    if (h.format == Format::Map)
        checkMapRow(h, path);
    else
        checkImageRow(h, path);

    const std::vector<headless::MessageBoxRecord>& boxes = headless::messageBoxes();
    if (h.boxText.empty()) {
        EXPECT_EQ(boxes.size(), boxesBefore) << "no message box";
        return;
    }
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, h.boxText);
    EXPECT_EQ(boxes.back().caption, h.boxCaption);
    EXPECT_EQ(boxes.back().type, 0x10u);
    EXPECT_FALSE(boxes.back().ownerSet);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInputs, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return testName(info.param.name); });

TEST(HostileInputTable, CoversEveryFormatWithDistinctNamedRows)
{
    std::map<Format, int> perFormat;
    std::set<std::string> names;
    for (const Hostile& h : table()) {
        ++perFormat[h.format];
        EXPECT_TRUE(names.insert(testName(h.name)).second) << "two rows named " << h.name;
    }
    for (Format format : {Format::Bmp, Format::Tga, Format::Png, Format::Map})
        EXPECT_GT(perFormat[format], 0) << extensionOf(format);
    std::printf("[ figures  ] %zu hostile files: %d BMP, %d TGA, %d PNG, %d map\n", table().size(),
                perFormat[Format::Bmp], perFormat[Format::Tga], perFormat[Format::Png], perFormat[Format::Map]);
}

}  // namespace
