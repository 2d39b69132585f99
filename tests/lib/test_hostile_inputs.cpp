// Image files built to break the decoders: one table, each row a file and
// what must come of it. Nothing may crash or read out of bounds (the
// sanitizer build checks that); a refused file must leave the image as it
// was. Sizes that are absurd, negative, or whose byte count overflows;
// offsets past the end; headers cut short; fields no encoder writes. Every
// row goes through its decoder, and through its path loader as a file; a
// refused row names the reason the forms with a reason give.
#include "imagebytes.h"
#include "imagefiles.h"
#include "imageloads.h"
#include "jovimage.h"
#include "platform/headless/testing/headless_testing.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace imagefiles;
using namespace imageloads;

namespace {

// The outcomes follow how far a load gets: refused before create, refused by create, stopped after
// create while the pixels are read, or finished. The stage decides what the test can check
// afterwards. Only the first and the last fix the pixels; the two in between fix just the size and
// the channel count.
enum class Outcome {
    KeepsImage,       // false; the image keeps its earlier size and pixels
    RefusedByCreate,  // false; create ran with the file's size and a channel count it refuses
    KeepsNewSize,     // false after create (a TGA line cut short): the image has the file's size
    LoadsAsStored,    // true; the lines hold what the rules read into them
};

// Which fields count depends on the outcome. KeepsImage rows leave the size at 0, because the test
// compares with the earlier image instead. An empty boxText is itself an expectation: any message
// box then fails the row. A refused row must have a reason, or TheFormWithAReasonSaysWhy fails it.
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
    std::string reason;  // refused: a part of what the forms with a reason say
};

// Fills in what every format shares. The lines, the message box and the reason stay empty here,
// and the wrappers for each format add the ones their rows need.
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

// GoogleTest finds this function by argument-dependent lookup and prints a failing parameter with
// it, so it has to stay in the namespace of Hostile. Without it, a failure would show the struct
// as raw bytes.
void PrintTo(const Hostile& h, std::ostream* out)
{
    *out << h.name << " (" << h.file.size() << " bytes)";
}

// Compared whole with the recorded message box, unlike the reasons, which need only contain the
// row's text.
const char kPngFormatText[] = "PNG Load Error - only 32 bit supported";
const char kPngFormatCaption[] = "PNG Load Error";
// --- File surgery.

void setU32(Bytes& file, size_t offset, uint32_t value)
{
    // Lowest byte first, as BMP stores its numbers: 1000 is written as E8 03 00 00. The offset is
    // not checked, so the file must already hold all four bytes.
    for (int i = 0; i < 4; ++i)
        file[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// The length must not exceed the file's size, since the end iterator is formed without a check.
Bytes cut(const Bytes& file, size_t length)
{
    return Bytes(file.begin(), file.begin() + long(length));
}

// --- BMP. Fields at: information header size 14, bit count 28, compression 30.

constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiJpeg = 4;
constexpr uint32_t kBiPng = 5;

// Rounds a line up to a multiple of four bytes. Two pixels of 3 channels take 6 bytes, and (6 + 3)
// / 4 * 4 makes 8; three pixels of 4 channels take 12 and stay at 12.
int32_t pitchOf(int32_t width, int32_t channels)
{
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
            // Computed in size_t and compared with the file's size before the read, so an offset
            // at the end of the file gives lines of zeros rather than a read outside the vector.
            const size_t at = size_t(offset) + size_t(n) * pitch + i;
            if (at < file.size())
                line[i] = file[at];
        }
        lines.push_back(line);
    }
    return lines;
}

// Builds an ordinary file and then overwrites two header fields in place. Nothing moves: whatever
// size the information header claims, the pixels stay where bmpFile put them, which is why those
// rows still expect lines from offset 54.
Bytes bmpWith(int32_t width, int32_t height, uint16_t bitCount, const Bytes& pixels, uint32_t compression = 0,
              uint32_t infoSize = 40)
{
    Bytes file = bmpFile(width, height, bitCount, pixels);
    setU32(file, 14, infoSize);
    setU32(file, 30, compression);
    return file;
}

// Takes no size, because these files are refused before create and the earlier image is what must
// remain.
Hostile bmpRefused(const std::string& name, const Bytes& file, const std::string& reason)
{
    Hostile h = row(name, Format::Bmp, file, Outcome::KeepsImage);
    h.reason = reason;
    return h;
}

// The channel count to pass is the bit count divided by 8 and rounded down, even where that gives
// 0: the image is expected to report these values after the refusal.
Hostile bmpRefusedByCreate(const std::string& name, const Bytes& file, int32_t width, int32_t height, int32_t channels,
                           const std::string& reason)
{
    Hostile h = row(name, Format::Bmp, file, Outcome::RefusedByCreate, width, height, channels);
    h.reason = reason;
    return h;
}

// The expected lines are cut from the file's own bytes, not from the pixels the row was built
// with. The offset is passed separately from the header, so the two must be kept in step by hand.
Hostile bmpLoads(const std::string& name, const Bytes& file, uint32_t offset, int32_t width, int32_t height,
                 int32_t channels)
{
    Hostile h = row(name, Format::Bmp, file, Outcome::LoadsAsStored, width, height, channels);
    h.lines = bmpLines(file, offset, width, height, channels);
    return h;
}

// --- TGA.

Hostile tgaCase(const std::string& name, const Bytes& file, Outcome outcome, const std::string& reason,
                int32_t width = 0, int32_t height = 0, int32_t channels = 0)
{
    // The outcome is a parameter here because TGA rows end in three different ways. The size is
    // left at 0 for KeepsImage, where it is not looked at.
    Hostile h = row(name, Format::Tga, file, outcome, width, height, channels);
    h.reason = reason;
    return h;
}

// --- PNG.

PngPicture rgbaPicture(uint32_t width, uint32_t height)
{
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    // Four bytes a pixel, so this relies on PngPicture starting out as 8-bit RGBA. The cast comes
    // first to make the whole product size_t rather than 32-bit.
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

// Reads the chunk's length field, highest byte first as PNG stores it. It counts the data alone,
// without the length, type and checksum fields around it. The position must be the start of a
// chunk; it is not checked.
size_t chunkLength(const Bytes& file, size_t at)
{
    return size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
}

// The file with the first chunk of that type replaced (or, when the file
// has none, the new chunk put before IDAT).
Bytes withChunk(const Bytes& file, const std::string& type, const Bytes& chunk)
{
    const size_t at = pngChunkOffset(file, type);
    // pngChunkOffset answers with the file's size when the type is absent. The new chunk then goes
    // before IDAT, since a palette has to precede the image data.
    if (at == file.size()) {
        const size_t idat = pngChunkOffset(file, "IDAT");
        return cut(file, idat) + chunk + Bytes(file.begin() + long(idat), file.end());
    }
    // The 12 is the 4 bytes each of length, type and checksum around the data. A palette of 2
    // entries holds 6 bytes of data, so 18 bytes are skipped before the rest of the file is joined
    // on. The length has to be that of the old chunk, not of the replacement.
    return cut(file, at) + chunk + Bytes(file.begin() + long(at + 12 + chunkLength(file, at)), file.end());
}

// An entry is red, green and blue, so 257 entries make 771 bytes, one entry more than the 768 that
// a full palette takes.
Bytes paletteEntries(size_t count)
{
    return sequence(count * 3, 7);
}

// Set formatMessage for a picture that decodes but is not 8-bit RGBA: the plain form shows the
// format message box for it. With the default, the row demands that no box appears.
Hostile pngRefused(const std::string& name, const Bytes& file, const std::string& reason, bool formatMessage = false)
{
    Hostile h = row(name, Format::Png, file, Outcome::KeepsImage);
    h.reason = reason;
    if (formatMessage) {
        h.boxText = kPngFormatText;
        h.boxCaption = kPngFormatCaption;
    }
    return h;
}

std::vector<Hostile> hostileFiles()
{
    std::vector<Hostile> rows;

    // BMP: 2 x 2 pixels unless the row says otherwise; pitch 8 at 24 bits.
    const Bytes px24 = sequence(16);
    // Both pixel blocks come to 16 bytes: at 24 bits a line of 6 is padded to 8, at 32 bits a line
    // is 8 already, and there are two lines.
    const Bytes px32 = sequence(16);
    const Bytes someBytes = sequence(64);
    const Bytes bmpValid = bmpFile(2, 2, 24, Bytes(16, 1));
    rows.push_back(bmpRefused("BMP width 0", bmpFile(0, 2, 24, px24), "width 0 is not positive"));
    rows.push_back(bmpRefused("BMP height 0", bmpHeaders(2, 0, 24) + someBytes, "height 0 is not positive"));
    rows.push_back(bmpRefused("BMP width -1", bmpFile(-1, 2, 24, px24), "width -1 is not positive"));
    rows.push_back(
        bmpRefused("BMP width INT32_MIN", bmpFile(INT32_MIN, 2, 24, px24), "width -2147483648 is not positive"));
    // A negative height alone is no reason to refuse; what counts is its magnitude. That of
    // INT32_MIN is 2^31, which does not fit in int32_t, so the reason must show 2147483648 and not
    // a negative number.
    rows.push_back(bmpRefused("BMP height INT32_MIN", bmpHeaders(2, INT32_MIN, 32) + someBytes,
                              "height 2147483648 over the 16384 cap"));
    rows.push_back(bmpRefused("BMP width 2^31-1", bmpHeaders(INT32_MAX, 1, 24) + someBytes,
                              "width 2147483647 over the 16384 cap"));
    // Three bytes a pixel would make 3221225475 bytes a line, past INT32_MAX. The expected reason
    // is the cap, so the width has to be refused before any line size matters.
    rows.push_back(bmpRefused("BMP width 2^30+1, 3 bytes a pixel", bmpHeaders((1 << 30) + 1, 1, 24) + someBytes,
                              "width 1073741825 over the 16384 cap"));
    // One past the cap, the smallest width that is refused for being too large. The next row does
    // the same for a height with a minus sign, and its reason names 16385 without the sign.
    rows.push_back(
        bmpRefused("BMP width 16385", bmpHeaders(16385, 1, 24) + someBytes, "width 16385 over the 16384 cap"));
    rows.push_back(
        bmpRefused("BMP height -16385", bmpHeaders(1, -16385, 24) + someBytes, "height 16385 over the 16384 cap"));
    // Read as a signed number this offset would be -1 and lie before the end. The 118 bytes are 54
    // of headers and the 64 of someBytes.
    rows.push_back(bmpRefused("BMP offset 2^32-1", bmpHeaders(2, 2, 24, 0xFFFFFFFFu) + someBytes,
                              "pixel data at 4294967295, past the end of its 118 bytes"));
    rows.push_back(bmpRefused("BMP offset 2^31", bmpHeaders(2, 2, 24, 0x80000000u) + someBytes,
                              "pixel data at 2147483648, past the end"));
    // One pixel at 24 bits takes a line of 4, so the file has 58 bytes and 59 is the first offset
    // refused. An offset equal to the size still loads, as a row further down shows.
    rows.push_back(bmpRefused("BMP offset one past the end", bmpHeaders(1, 1, 24, 54 + 4 + 1) + Bytes(4, 1),
                              "pixel data at 59, past the end of its 58 bytes"));
    rows.push_back(bmpRefused("BMP empty file", {}, "empty file"));
    // The length is judged before the magic: one byte is reported as truncated, not as some other
    // kind of file. The 54 bytes needed are 14 of file header and 40 of information header.
    rows.push_back(bmpRefused("BMP only B", {'B'}, "truncated: 1 of 54 bytes"));
    rows.push_back(bmpRefused("BMP file header cut", cut(bmpValid, 10), "truncated: 10 of 54 bytes"));
    rows.push_back(bmpRefused("BMP information header cut", cut(bmpValid, 53), "truncated: 53 of 54 bytes"));
    rows.push_back(
        bmpRefused("BMP magic MB", Bytes{'M', 'B'} + Bytes(bmpValid.begin() + 2, bmpValid.end()), "not a BMP file"));
    // In 32 bits 3 x 0x55555556 wraps round to 2, so a line would look tiny and fit the file. The
    // next row wraps to exactly 0.
    rows.push_back(bmpRefused("BMP width 0x55555556 at 24 bits, 3 x width overflows 32 bits",
                              bmpFile(0x55555556, 1, 24, px24), "width 1431655766 over the 16384 cap"));
    rows.push_back(bmpRefused("BMP width 2^30 at 32 bits, 4 x width is 2^32", bmpFile(1 << 30, 1, 32, px32),
                              "width 1073741824 over"));
    // The loader goes by the pixel offset and not by this size field, so 12, 0 and 0xFFFFFFFF all
    // give the same picture.
    rows.push_back(bmpLoads("BMP information header size 12", bmpWith(2, 2, 24, px24, 0, 12), 54, 2, 2, 3));
    rows.push_back(bmpLoads("BMP information header size 0", bmpWith(2, 2, 24, px24, 0, 0), 54, 2, 2, 3));
    rows.push_back(
        bmpLoads("BMP information header size 0xFFFFFFFF", bmpWith(2, 2, 24, px24, 0, 0xFFFFFFFFu), 54, 2, 2, 3));
    // Below 8 bits the division by 8 leaves 0 channels, 8 bits give 1 and 16 give 2. The reason
    // must still name the file's own bit count, which the channel count no longer tells.
    rows.push_back(bmpRefusedByCreate("BMP 1 bit per pixel", bmpFile(2, 2, 1, Bytes(8, 0)), 2, 2, 0,
                                      "1 bit a pixel, not 24 or 32"));
    rows.push_back(bmpRefusedByCreate("BMP 4 bits per pixel", bmpFile(2, 2, 4, Bytes(8, 0)), 2, 2, 0,
                                      "4 bits a pixel, not 24 or 32"));
    rows.push_back(
        bmpRefusedByCreate("BMP 8 bits per pixel", bmpFile(2, 2, 8, Bytes(8, 0)), 2, 2, 1, "8 bits a pixel"));
    rows.push_back(
        bmpRefusedByCreate("BMP 16 bits per pixel", bmpFile(2, 2, 16, Bytes(8, 0)), 2, 2, 2, "16 bits a pixel"));
    // 31 / 8 rounds down to 3 bytes a pixel: read as a 24-bit file.
    rows.push_back(bmpLoads("BMP 31 bits per pixel", bmpFile(2, 2, 31, px24), 54, 2, 2, 3));
    // The compression field is not looked at: a type whose bit count gives 3
    // or 4 channels has its bytes taken as rows.
    rows.push_back(
        bmpRefusedByCreate("BMP RLE8 at 8 bits", bmpWith(2, 2, 8, Bytes(8, 0), kBiRle8), 2, 2, 1, "8 bits a pixel"));
    rows.push_back(
        bmpRefusedByCreate("BMP RLE4 at 4 bits", bmpWith(2, 2, 4, Bytes(8, 0), kBiRle4), 2, 2, 0, "4 bits a pixel"));
    rows.push_back(bmpLoads("BMP RLE8 declared at 24 bits", bmpWith(2, 2, 24, px24, kBiRle8), 54, 2, 2, 3));
    rows.push_back(bmpLoads("BMP bit fields at 32 bits", bmpWith(2, 2, 32, px32, kBiBitfields), 54, 2, 2, 4));
    rows.push_back(bmpLoads("BMP JPEG at 24 bits", bmpWith(2, 2, 24, px24, kBiJpeg), 54, 2, 2, 3));
    rows.push_back(bmpLoads("BMP PNG at 32 bits", bmpWith(2, 2, 32, px32, kBiPng), 54, 2, 2, 4));
    {
        // One file is patched again and again, so the order of these steps matters: each row
        // copies the file as it stands. Offsets 0 and 20 point into the headers and are still
        // obeyed, so header bytes become pixels; at offset 0 the first line begins with the
        // letters BM.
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
        rows.push_back(bmpRefused("BMP pixel offset 1000, past the end", file,
                                  "pixel data at 1000, past the end of its 70 bytes"));
    }
    rows.push_back(bmpLoads("BMP cut mid-row", cut(bmpFile(2, 2, 24, px24), 54 + 8 + 3), 54, 2, 2, 3));
    rows.push_back(
        bmpLoads("BMP cut mid-row at 32 bits, 3 x 3", cut(bmpFile(3, 3, 32, sequence(36)), 54 + 12 + 5), 54, 3, 3, 4));

    // TGA: 2 x 2 at 24 bits, 12 bytes of pixels, unless the row says otherwise.
    const Bytes tgaPx = sequence(12);
    {
        // The file needs 18 bytes of header, 255 of image ID and 12 of pixels, 285 in all, and has
        // 30. The shortage is found only after create, so the image has taken the file's size.
        Bytes file = tgaFile(2, 2, 2, 24, tgaPx);
        file[0] = 255;  // an image ID longer than everything after the header
        rows.push_back(tgaCase("TGA id length 255 past the end", file, Outcome::KeepsNewSize,
                               "truncated: 30 of 285 bytes", 2, 2, 3));
    }
    rows.push_back(
        tgaCase("TGA colour-mapped, type 1", tgaFile(1, 2, 2, 24, tgaPx), Outcome::KeepsImage, "palette image"));
    rows.push_back(tgaCase("TGA run-length colour-mapped, type 9", tgaFile(9, 2, 2, 24, tgaPx), Outcome::KeepsImage,
                           "run-length compressed palette image"));
    rows.push_back(tgaCase("TGA run-length true-colour, type 10", tgaFile(10, 2, 2, 24, tgaPx), Outcome::KeepsImage,
                           "run-length compressed image"));
    // 15 / 8 rounds down to 1 channel, which create refuses; the reason names the 15 bits.
    rows.push_back(tgaCase("TGA 15 bits per pixel", tgaFile(2, 2, 2, 15, Bytes(8, 0)), Outcome::RefusedByCreate,
                           "15 bits a pixel, not 24 or 32", 2, 2, 1));
    rows.push_back(tgaCase("TGA 16 bits per pixel", tgaFile(2, 2, 2, 16, Bytes(8, 0)), Outcome::RefusedByCreate,
                           "16 bits a pixel", 2, 2, 2));
    // The largest size the 16-bit fields can hold. At 4 bytes a pixel it would take 17179344900
    // bytes, which overflows 32 bits, so the cap has to be applied before the byte count is used.
    rows.push_back(tgaCase("TGA 65535 x 65535", tgaFile(2, 65535, 65535, 32, sequence(64)), Outcome::KeepsImage,
                           "width 65535 over the 16384 cap"));
    rows.push_back(tgaCase("TGA 16385 x 1", tgaFile(2, 16385, 1, 24, someBytes), Outcome::KeepsImage,
                           "width 16385 over the 16384 cap"));
    rows.push_back(
        tgaCase("TGA width 0", tgaFile(2, 0, 4, 32, someBytes), Outcome::KeepsImage, "width 0 is not positive"));
    rows.push_back(
        tgaCase("TGA height 0", tgaFile(2, 4, 0, 32, someBytes), Outcome::KeepsImage, "height 0 is not positive"));
    rows.push_back(tgaCase("TGA empty file", {}, Outcome::KeepsImage, "empty file"));
    rows.push_back(tgaCase("TGA two bytes", {0, 0}, Outcome::KeepsImage, "truncated: 2 of 18 bytes"));
    // Sixteen bytes end just before the bit count, with the type, width and height already
    // present. The header has to be complete before any field counts, so the image is untouched.
    rows.push_back(tgaCase("TGA header cut before the bit count", {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0},
                           Outcome::KeepsImage, "truncated: 16 of 18 bytes"));
    // TGA lines have no padding, so this keeps one whole line of 6 bytes and 2 bytes of the next.
    // The full file is 18 + 12 = 30 bytes.
    rows.push_back(tgaCase("TGA pixel data cut", cut(tgaFile(2, 2, 2, 24, tgaPx), 18 + 6 + 2), Outcome::KeepsNewSize,
                           "truncated: 26 of 30 bytes", 2, 2, 3));

    // PNG.
    const Bytes rgba = pngFile(rgbaPicture(3, 2));
    // The 8 bytes added to this offset below step over the chunk's length and type, to the first
    // byte of its data.
    const size_t idat = pngChunkOffset(rgba, "IDAT");
    rows.push_back(
        pngRefused("PNG cut inside the image data", cut(rgba, idat + 8 + chunkLength(rgba, idat) / 2), "truncated"));
    {
        Bytes file = rgba;
        // The last of the four checksum bytes. XOR with a value other than 0 is certain to change
        // it, whatever the checksum was.
        file[idat + 8 + chunkLength(rgba, idat) + 3] ^= 0x5A;
        rows.push_back(pngRefused("PNG image data with a bad checksum", file, "IDAT: CRC error"));
    }
    {
        PngPicture palette;
        palette.width = 2;
        palette.height = 2;
        palette.colorType = PNG_COLOR_TYPE_PALETTE;
        palette.rows = {0, 1, 1, 0};
        palette.palette = {{255, 0, 0}, {0, 0, 255}};
        rows.push_back(pngRefused("PNG palette of 257 entries",
                                  withChunk(pngFile(palette), "PLTE", pngChunk("PLTE", paletteEntries(257))),
                                  "PLTE: invalid"));
        palette.bitDepth = 1;
        // The same picture at one bit a pixel, highest bit first: 0x40 starts with the bits 0 and
        // 1, and 0x80 with 1 and 0. Each row takes a byte of its own.
        palette.rows = {0x40, 0x80};
        // Entries the bit depth cannot reach are dropped, so this decodes
        // and meets the format test.
        rows.push_back(pngRefused("PNG 1-bit palette of 3 entries",
                                  withChunk(pngFile(palette), "PLTE", pngChunk("PLTE", paletteEntries(3))),
                                  "palette image", true));
    }
    {
        // A suggested palette in an RGBA file does not change the rows; an
        // over-long one is only warned about.
        const PngPicture picture = rgbaPicture(3, 2);
        // The same over-long chunk that makes a palette picture fail above. Here the pixels do not
        // depend on it, so the picture must load with the rows it would have without the chunk.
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
        // Four channels of two bytes make 8 bytes a pixel. The picture decodes and is then refused
        // for its format, hence the message box.
        deep.rows = sequence(5 * 4 * 8);
        rows.push_back(pngRefused("PNG 16-bit interlaced RGBA", pngFile(deep), "16-bit channels", true));
    }
    rows.push_back(
        pngRefused("PNG width 2^31-1",
                   pngSignature() + pngHeaderChunk(0x7FFFFFFFu, 1) + pngChunk("IDAT", {}) + pngChunk("IEND", {}),
                   "width 2147483647 over the 16384 cap"));
    const Bytes pngEnd = pngChunk("IEND", {});
    // The width must be treated as unsigned: as a signed number it would be -1 and the reason
    // would be a different one.
    rows.push_back(pngRefused("PNG width 2^32-1", pngSignature() + pngHeaderChunk(0xFFFFFFFFu, 1) + pngEnd,
                              "width 4294967295 over the 16384 cap"));
    rows.push_back(pngRefused("PNG width 16385", pngSignature() + pngHeaderChunk(16385, 1) + pngEnd,
                              "width 16385 over the 16384 cap"));
    rows.push_back(pngRefused("PNG height 16385", pngSignature() + pngHeaderChunk(1, 16385) + pngEnd,
                              "height 16385 over the 16384 cap"));
    rows.push_back(
        pngRefused("PNG width 0", pngSignature() + pngHeaderChunk(0, 1) + pngEnd, "width 0 is not positive"));
    // Exactly at the cap, so the size passes and the file fails only for its missing IDAT. The
    // rows above lack IDAT as well, and their reasons show that the size is judged first.
    rows.push_back(pngRefused("PNG 16384 x 16384 with no image data",
                              pngSignature() + pngHeaderChunk(16384, 16384) + pngEnd, "IEND: out of place"));
    rows.push_back(pngRefused("PNG bit depth 3", pngSignature() + pngHeaderChunk(1, 1, 3) + pngEnd,
                              "Invalid color type/bit depth combination"));
    {
        // Built by hand to give a chunk a false length. PNG allows lengths up to 2^31 - 1, so 2^32
        // - 1 is refused as a number, while the 2^31 - 1 of the next block is legal and fails only
        // when the data runs out.
        Bytes file = pngSignature() + pngHeaderChunk(1, 1);
        putU32BigEndian(file, 0xFFFFFFFFu);
        rows.push_back(pngRefused("PNG chunk length 2^32-1", file + Bytes{'I', 'D', 'A', 'T'} + someBytes,
                                  "PNG unsigned integer out of range"));
    }
    {
        Bytes file = pngSignature() + pngHeaderChunk(1, 1);
        putU32BigEndian(file, 0x7FFFFFFFu);
        rows.push_back(pngRefused("PNG text chunk longer than the file", file + Bytes{'t', 'E', 'X', 't'} + someBytes,
                                  "truncated"));
    }
    rows.push_back(pngRefused("PNG no header chunk", pngSignature() + pngEnd, "IEND: out of place"));

    return rows;
}

const std::vector<Hostile>& table()
{
    // Built on the first call and kept, so the parameterised tests and pathCases share the same
    // rows.
    static const std::vector<Hostile> rows = hostileFiles();
    return rows;
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, and the names must
// be unique. Row names that differ in punctuation alone would therefore collide: "BMP width -1"
// becomes BMP_width__1.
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
    }
    return "";
}

// An image with content of its own, so that "unchanged" means something.
constexpr int32_t kEarlierWidth = 5;
// No row gives an image of 5 x 3, so an image that was wrongly replaced already shows in its size.
constexpr int32_t kEarlierHeight = 3;

// Each byte depends on its line and its place, so moved or swapped lines show. With 20 bytes a
// line the values run from 200 to 233 and do not wrap. A failed ASSERT leaves only this function,
// and the calling test goes on.
void makeEarlier(Image& image)
{
    ASSERT_TRUE(image.create(kEarlierWidth, kEarlierHeight, 4));
    for (int32_t n = 0; n < kEarlierHeight; ++n)
        for (int32_t i = 0; i < image.getPitch(); ++i)
            image.getLinePtr(n)[i] = uint8_t(200 + n * 7 + i);
}

// The size is asserted first, because the loops below run over the earlier height and must not
// start on an image that has fewer lines.
void expectEarlier(const Image& image)
{
    ASSERT_EQ(image.getWidth(), kEarlierWidth);
    ASSERT_EQ(image.getHeight(), kEarlierHeight);
    ASSERT_EQ(image.getChannels(), 4);
    for (int32_t n = 0; n < kEarlierHeight; ++n)
        for (int32_t i = 0; i < image.getPitch(); ++i)
            ASSERT_EQ(image.getLinePtr(n)[i], uint8_t(200 + n * 7 + i)) << "line " << n << " byte " << i;
}

class HostileInputs : public ::testing::TestWithParam<Hostile> {
protected:
    // Clears the message boxes recorded so far; otherwise one left by an earlier row would count
    // against this one.
    void SetUp() override { headless::reset(); }
};

TEST_P(HostileInputs, FailsSafelyOrLoadsAsTheRulesSay)
{
    const Hostile& h = GetParam();
    Image image;
    makeEarlier(image);
    const bool loaded = decode(image, h.format, h.file);
    switch (h.outcome) {
    case Outcome::KeepsImage:
        EXPECT_FALSE(loaded);
        expectEarlier(image);
        break;
    // Nothing is said about the pixels in these two cases, only that the image reports the size
    // and channel count the row names.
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
        // Guards the indexing into h.lines in the loop that follows.
        ASSERT_EQ(h.lines.size(), size_t(h.height));
        for (int32_t n = 0; n < h.height; ++n)
            EXPECT_EQ(imagebytes::lineOf(image, n), h.lines[size_t(n)]) << "line " << n;
        break;
    }

    const std::vector<headless::MessageBoxRecord>& boxes = headless::messageBoxes();
    if (h.boxText.empty()) {
        EXPECT_TRUE(boxes.empty()) << "no message box";
        return;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().text, h.boxText);
    EXPECT_EQ(boxes.back().caption, h.boxCaption);
    EXPECT_EQ(boxes.back().type, 0x10u);
    EXPECT_FALSE(boxes.back().ownerSet);
}

// The form with a reason is the same decode: the same result and image, no
// message box, and for a refusal the reason the row names.
TEST_P(HostileInputs, TheFormWithAReasonSaysWhy)
{
    const Hostile& h = GetParam();
    Image plain;
    makeEarlier(plain);
    const bool plainResult = decode(plain, h.format, h.file);
    // The plain form may have shown a message box for this row. It has to be forgotten here, or
    // the check that the other form shows none would fail.
    headless::reset();
    Image told;
    makeEarlier(told);
    std::string reason;
    const bool toldResult = decode(told, h.format, h.file, reason);
    EXPECT_EQ(toldResult, plainResult);
    EXPECT_TRUE(headless::messageBoxes().empty());
    expectSameImage(told, plain);
    if (h.outcome == Outcome::LoadsAsStored)
        return;
    ASSERT_FALSE(h.reason.empty()) << "each refusal row names its reason";
    // A search, not a comparison, so a row may give just the telling part, such as "truncated".
    EXPECT_NE(reason.find(h.reason), std::string::npos) << "said: " << reason;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInputs, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return testName(info.param.name); });

// A file for the path loaders: every row of the table, and the loader
// tests' good, cut and refused files.
struct PathCase {
    std::string name;
    Format format;
    Bytes file;
};

std::vector<PathCase> pathCases()
{
    std::vector<PathCase> cases;
    for (const Hostile& h : table())
        cases.push_back({h.name, h.format, h.file});
    PngPicture gray;
    gray.width = 2;
    gray.height = 1;
    gray.colorType = PNG_COLOR_TYPE_GRAY;
    gray.rows = {10, 20};
    PngPicture rgba;
    rgba.width = 2;
    rgba.height = 2;
    rgba.rows = sequence(16);
    const Bytes bmp = bmpFile(3, 2, 24, sequence(24));
    // The final 3 gives the file an image ID of 3 bytes. Cutting at 19 then leaves the 18-byte
    // header and a single byte of the ID.
    const Bytes tga = tgaFile(2, 2, 2, 32, sequence(16), 3);
    const Bytes png = pngFile(rgba);
    const PathCase loaderCases[] = {
        {"BMP", Format::Bmp, bmp},
        {"BMP cut in a line", Format::Bmp, Bytes(bmp.begin(), bmp.end() - 5)},
        {"BMP top-down", Format::Bmp, bmpFile(2, -2, 32, sequence(16))},
        {"BMP 16 bits", Format::Bmp, bmpFile(2, 2, 16, sequence(16))},
        {"BMP width 0", Format::Bmp, bmpHeaders(0, 2, 24) + sequence(16)},
        {"TGA", Format::Tga, tga},
        {"TGA cut in a line", Format::Tga, Bytes(tga.begin(), tga.end() - 3)},
        {"TGA cut in the image ID", Format::Tga, Bytes(tga.begin(), tga.begin() + 19)},
        {"TGA colour-mapped", Format::Tga, tgaFile(1, 2, 2, 32, sequence(16))},
        {"PNG", Format::Png, png},
        {"PNG grey", Format::Png, pngFile(gray)},
        {"PNG cut", Format::Png, Bytes(png.begin(), png.end() - 20)},
        {"empty BMP", Format::Bmp, {}},
        {"empty TGA", Format::Tga, {}},
        {"empty PNG", Format::Png, {}},
    };
    cases.insert(cases.end(), std::begin(loaderCases), std::end(loaderCases));
    return cases;
}

// Every file, written out and opened by its path loader, comes out as its
// bytes through the decoder: the same result, the same image, the same
// message boxes and the same reason.
TEST(PathLoads, GiveWhatTheDecodersGive)
{
    const std::string dir = makeTempDir();
    const std::vector<PathCase> cases = pathCases();
    std::map<Format, int> perFormat;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        ++perFormat[c.format];
        // One path for each format, written over by every case, so trunc is needed to drop the
        // tail of a longer file before it.
        const std::string path = dir + "/file." + extensionOf(c.format);
        {
            // The inner block closes the stream before the loader opens the path; without that,
            // the last bytes could still sit in its buffer. Binary mode keeps the bytes from being
            // translated as text.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
            ASSERT_TRUE(out.good()) << path;
        }
        // Over an earlier image of four channels and over one of three.
        for (int32_t earlierChannels : {4, 3}) {
            SCOPED_TRACE(earlierChannels);
            // Called for both images, so they start out equal and any difference at the end comes
            // from the two ways of loading.
            auto earlier = [&](Image& image) {
                if (earlierChannels == 4)
                    makeEarlier(image);
                else
                    ASSERT_TRUE(image.create(2, 1, 3));
            };
            headless::reset();
            Image decoded;
            earlier(decoded);
            const bool decodeResult = decode(decoded, c.format, c.file);
            // Counted before the next reset, which clears the record so that the path loader's
            // boxes are counted alone.
            const size_t decodeBoxes = headless::messageBoxes().size();
            headless::reset();
            Image loaded;
            earlier(loaded);
            EXPECT_EQ(load(loaded, c.format, path.c_str()), decodeResult);
            EXPECT_EQ(headless::messageBoxes().size(), decodeBoxes);
            expectSameImage(loaded, decoded);
            std::string loadReason;
            std::string decodeReason;
            // This second pass runs over the images the first pass left, which were just compared,
            // so both sides again start alike.
            EXPECT_EQ(load(loaded, c.format, path.c_str(), loadReason),
                      decode(decoded, c.format, c.file, decodeReason));
            EXPECT_EQ(loadReason, decodeReason);
            // The reason must be empty exactly when the load succeeds: a refusal without a reason
            // fails here, and so does a success that gives one.
            EXPECT_EQ(loadReason.empty(), decodeResult) << loadReason;
        }
    }
    std::printf("[ figures  ] %zu files through their path loaders: %d BMP, %d TGA, %d PNG\n", cases.size(),
                perFormat[Format::Bmp], perFormat[Format::Tga], perFormat[Format::Png]);
}

}  // namespace
