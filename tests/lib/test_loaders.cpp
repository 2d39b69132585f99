// The image loaders: BMP, TGA, PNG files and bitmap resources, valid,
// refused and cut short (files built to break them, and every path load
// against its decoder, are in test_hostile_inputs.cpp).
#include "imagefiles.h"
#include "imageloads.h"
#include "jovimage.h"
#include "platform/headless/testing/headless_testing.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace imagefiles;
using namespace imageloads;

namespace {

// Identifiers of the resources embedded into this test (tests/CMakeLists.txt).
constexpr uint16_t kResource24 = 101;
// Two by two pixels with alpha bytes of 0, 64, 128 and 255. The last test loads it again after
// each injected fault.
constexpr uint16_t kResource32 = 102;
constexpr uint16_t kResource1 = 110;
constexpr uint16_t kResource4 = 111;
constexpr uint16_t kResource8 = 112;
constexpr uint16_t kResource16 = 113;
constexpr uint16_t kResource32Bitfields = 114;
constexpr uint16_t kResource32Swapped = 115;

Bytes line(const Image& image, int32_t lineNum, size_t count)
{
    const uint8_t* p = image.getLinePtr(lineNum);
    return Bytes(p, p + count);
}

// A top-down RGBA picture for libpng, one {r, g, b, a} per pixel.
PngPicture rgbaPicture(uint32_t width, uint32_t height, const Bytes& rgba)
{
    // Bit depth, colour type and interlacing keep the defaults of PngPicture; a test that wants
    // another kind changes them on the result.
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    // The size of rgba is not checked here: an 8-bit picture needs width * height * 4 bytes, and a
    // caller that raises bitDepth to 16 must supply twice as many.
    picture.rows = rgba;
    return picture;
}

// Gives each test a reset headless platform and a temporary directory of its own. A typical test
// builds file bytes in memory, stores them with write, loads the path and looks at the lines.
// Tests of refusals call mark before the load and expectMarked after it, which tells a load that
// left the image alone from one that had already reached create.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Message boxes are recorded globally, so without this a test could count those of an
        // earlier one.
        headless::reset();
        mDir = makeTempDir();
    }

    // Creates or overwrites a file in the test's directory and returns its path. Failures are
    // reported with EXPECT because the ASSERT macros return without a value and cannot be used in
    // a function that returns one. The path comes back even if writing failed, and the test goes
    // on.
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = mDir + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr) << path;
        if (file) {
            // data() of an empty vector may be null, so nothing is passed to fwrite then. The file
            // still exists with length zero, which the empty PNG case needs.
            const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
            EXPECT_EQ(written, bytes.size());
            std::fclose(file);
        }
        return path;
    }

    // Gives the image earlier content that a load which fails early keeps.
    static void mark(Image& image)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. Two pixels of 3
        // channels give the 6 marker bytes written below.
        ASSERT_TRUE(image.create(2, 1, 3));
        const Bytes marker = {11, 22, 33, 44, 55, 66};
        std::copy(marker.begin(), marker.end(), image.getLinePtr(0));
    }

    static void expectMarked(const Image& image)
    {
        // The size and the DC are asserted before the bytes are read, since line would otherwise
        // copy from an image that has another shape or no pixels.
        ASSERT_EQ(image.getWidth(), 2);
        ASSERT_EQ(image.getHeight(), 1);
        ASSERT_EQ(image.getChannels(), 3);
        ASSERT_NE(image.getDC(), nullptr);
        EXPECT_EQ(line(image, 0, 6), (Bytes{11, 22, 33, 44, 55, 66}));
    }

    std::string mDir;
};

// --- PNG -------------------------------------------------------------------

TEST_F(LoaderTest, PngTopLeftRedLandsInTheLastLineAsBgra)
{
    const Bytes rgba = {255, 0, 0, 255, 0, 0, 0, 0,   // top row
                        0,   0, 0, 0,   0, 0, 0, 0};  // bottom row
    Image image;
    ASSERT_TRUE(image.loadPNG(write("red.png", pngFile(rgbaPicture(2, 2, rgba))).c_str()));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(line(image, 1, 8), (Bytes{0, 0, 255, 255, 0, 0, 0, 0}));
    EXPECT_EQ(line(image, 0, 8), Bytes(8, 0));
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(LoaderTest, PngEveryChannelReorderedPlainAndInterlaced)
{
    // 3 x 2, every byte distinct, so any swap of channels, pixels or rows shows.
    const Bytes rgba = sequence(24);
    // Interlacing changes the order of the pixels in the file but not the picture, so both rounds
    // expect the same lines.
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "plain");
        PngPicture picture = rgbaPicture(3, 2, rgba);
        picture.interlaced = interlaced;
        Image image;
        ASSERT_TRUE(image.loadPNG(write("seq.png", pngFile(picture)).c_str()));
        // The top row holds the bytes 1 to 12. In each pixel the first and third byte change
        // places and alpha stays: {1, 2, 3, 4} becomes {3, 2, 1, 4}.
        EXPECT_EQ(line(image, 1, 12), (Bytes{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12}));
        EXPECT_EQ(line(image, 0, 12), (Bytes{15, 14, 13, 16, 19, 18, 17, 20, 23, 22, 21, 24}));
    }
}

// The form with a reason names the kind instead and shows no message box.
TEST_F(LoaderTest, PngNotEightBitRgbaShowsTheMessageAndKeepsTheImage)
{
    PngPicture rgb;
    rgb.width = 2;
    rgb.height = 1;
    rgb.colorType = PNG_COLOR_TYPE_RGB;
    rgb.rows = sequence(6);
    // Two pixels of four channels at two bytes each make 16 bytes.
    PngPicture rgba16 = rgbaPicture(2, 1, sequence(16));
    rgba16.bitDepth = 16;
    PngPicture palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    // One index byte per pixel, both within the two-entry palette below.
    palette.rows = {0, 1};
    palette.palette = {{255, 0, 0}, {0, 0, 255}};
    PngPicture grayAlpha;
    grayAlpha.width = 2;
    grayAlpha.height = 1;
    grayAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grayAlpha.rows = sequence(4);

    const struct {
        const char* name;
        PngPicture picture;
        const char* reason;
    } cases[] = {{"8-bit RGB", rgb, "RGB image without alpha"},
                 {"16-bit RGBA", rgba16, "16-bit channels"},
                 {"palette", palette, "palette image"},
                 {"grey + alpha", grayAlpha, "greyscale image with alpha"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The count of exactly one message box below holds only if the boxes of the previous case
        // are gone.
        headless::reset();
        const Bytes file = pngFile(c.picture);
        ASSERT_FALSE(file.empty());
        Image image;
        mark(image);
        EXPECT_FALSE(image.loadPNG(write("refused.png", file).c_str()));
        expectMarked(image);
        ASSERT_EQ(headless::messageBoxes().size(), 1u);
        const headless::MessageBoxRecord& box = headless::messageBoxes()[0];
        EXPECT_EQ(box.text, "PNG Load Error - only 32 bit supported");
        EXPECT_EQ(box.caption, "PNG Load Error");
        EXPECT_EQ(box.type, plat::kMbIconError | plat::kMbOk);
        EXPECT_FALSE(box.ownerSet);

        // Clears the box that the first form has just shown, so that the empty list at the end
        // speaks for the second form alone.
        headless::reset();
        std::string reason;
        EXPECT_FALSE(image.loadPNG(write("refused.png", file).c_str(), reason));
        EXPECT_EQ(reason, c.reason);
        expectMarked(image);
        EXPECT_TRUE(headless::messageBoxes().empty());
    }
}

#ifdef __linux__
namespace {

// A whole picture of 16-bit RGBA zeros, every row unfiltered, compressed
// as a real encoder would: a 16384-sided one is a few megabytes on disk
// and 2 GiB of pixels.
Bytes zeroPng16(uint32_t side)
{
    // One filter byte, zero for an unfiltered row, then 8 bytes a pixel. For a side of 16384 that
    // is 131073 bytes. The same buffer serves for all rows, so the pixels never exist in memory as
    // a whole.
    const Bytes row(1 + size_t(side) * 8, 0);
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 1), Z_OK);
    Bytes compressed;
    Bytes out(1 << 20);
    for (uint32_t y = 0; y < side; ++y) {
        // The cast is needed where zlib declares next_in without const; deflate only reads from
        // it.
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = uInt(row.size());
        // Z_FINISH may come only with the last row, as it ends the stream and no input can follow
        // it.
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer means deflate may have more to give, so it is called again until
        // some room is left. By then it has taken the whole row, and next_in can point at the next
        // one.
        do {
            stream.next_out = out.data();
            stream.avail_out = uInt(out.size());
            deflate(&stream, flush);
            compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return pngSignature() + pngHeaderChunk(side, side, 16) + pngChunk("IDAT", compressed) + pngChunk("IEND", {});
}

// The kernel's high-water mark of this process's resident memory, in kB.
long peakKilobytes()
{
    // Looks for the line that starts with the six characters "VmHWM:". stol skips the blanks after
    // them and stops at the unit.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    // No such line was found. The caller notices the minus sign, so this value does not pass for a
    // measurement.
    return -1;
}

}  // namespace

// Refused at its header, a picture costs what its file costs to read, not
// what its pixels would: measured as the rise of the peak resident memory
// of a child that loads it.
TEST_F(LoaderTest, PngRefusedAtItsHeaderCostsNoMoreThanItsHeader)
{
    // 64 MiB leaves room for reading the file and for libpng, yet is far below the 16384 * 16384 *
    // 8 bytes = 2 GiB that the pixels would take.
    constexpr long kLimitKilobytes = 64 * 1024;
    std::string path;
    {
        // The inner block releases the file's bytes before the fork, so the child does not inherit
        // them as a live buffer.
        const Bytes file = zeroPng16(16384);
        path = write("huge16.png", file);
    }
    // Carries the child's result to the parent: an expectation that failed in the child would be
    // recorded only in the child's copy of the test state.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must not return into the test runner, or the remaining tests would run twice. It
    // sends one line of text and leaves through _exit, which also skips the exit handlers and the
    // flushing of buffers copied from the parent.
    if (pid == 0) {
        ::close(fds[0]);
        // 5: reset the high-water mark to the memory resident now.
        std::ofstream("/proc/self/clear_refs") << "5";
        // Read after the reset above, so the difference covers the load and not the memory that
        // building the picture took in the parent.
        const long before = peakKilobytes();
        Image image;
        std::string reason;
        const bool loaded = image.loadPNG(path.c_str(), reason);
        // Three fields split by bars: the outcome, the rise and the starting mark, for example
        // "16-bit channels|900|12000".
        const std::string out = (loaded ? "loaded" : reason) + "|" + std::to_string(peakKilobytes() - before) + "|"
                                + std::to_string(before);
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    // read returns 0 only when no write end of the pipe is open any more. That is why the parent
    // closed its own end first; otherwise this loop would wait for ever.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    ::close(fds[0]);
    // The child is collected after the pipe has been drained, so it cannot be stuck writing while
    // the parent waits for it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    const size_t bar = text.find('|');
    // Without a bar the text is not a report, and the stol below would throw on it.
    ASSERT_NE(bar, std::string::npos) << text;
    EXPECT_EQ(text.substr(0, bar), "16-bit channels");
    // stol stops at the second bar, so this reads the middle field.
    const long rise = std::stol(text.substr(bar + 1));
    // Compares strings, not numbers: a failed reading gives "-1", and '-' sorts before '0', while
    // a number without a sign starts with a digit and passes.
    EXPECT_GE(text.substr(text.rfind('|') + 1), "0") << "the high-water mark can be read";
    EXPECT_LE(rise, kLimitKilobytes) << "peak memory rose by " << rise << " kB for a refused picture";
    std::printf("[ figures  ] a refused 16384 x 16384 16-bit PNG of %ld kB raised the peak memory by %ld kB\n",
                long(std::ifstream(path, std::ios::ate | std::ios::binary).tellg() / 1024), rise);
}
#endif

TEST_F(LoaderTest, PngDamagedFilesFailSilentlyAndKeepTheImage)
{
    const Bytes good = pngFile(rgbaPicture(3, 2, sequence(24)));
    ASSERT_FALSE(good.empty());
    const size_t idat = pngChunkOffset(good, "IDAT");
    // The offsets below are counted from idat, so the chunk must have been found.
    ASSERT_LT(idat, good.size());

    Bytes badDataCrc = good;
    // A chunk starts with 4 bytes of length and 4 of type, so idat + 9 is the second data byte. It
    // belongs to the two-byte zlib header, whose own check fails once a bit is flipped. The reason
    // expected below is therefore zlib's and not a checksum error of the chunk.
    badDataCrc[idat + 9] ^= 0x01;  // a byte of the compressed data
    Bytes badHeaderCrc = good;
    // 8 bytes of signature and 8 of length and type put the big-endian width at offsets 16 to 19.
    // Its low byte goes from 3 to 67 while the stored checksum stays as it was.
    badHeaderCrc[8 + 8 + 3] ^= 0x40;  // the low byte of the width
    const Bytes bmpMagic = bmpFile(1, 1, 24, Bytes(4, 0));

    // Offset 20 lies inside the header chunk's data, which starts at 16. The last 12 bytes are the
    // end chunk: length, type and checksum without data. Cutting them off leaves all the pixels in
    // the file, and the load must still fail.
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"starts with BM", bmpMagic, "not a PNG file"},
        {"empty", {}, "empty file"},
        {"seven signature bytes", Bytes(good.begin(), good.begin() + 7), "truncated: 7 of 8 bytes"},
        {"signature only", Bytes(good.begin(), good.begin() + 8), "truncated"},
        {"cut inside the header chunk", Bytes(good.begin(), good.begin() + 20), "truncated"},
        {"cut inside the image data", Bytes(good.begin(), good.begin() + long(idat) + 12), "truncated"},
        {"cut before the end chunk", Bytes(good.begin(), good.end() - 12), "truncated"},
        {"last byte missing", Bytes(good.begin(), good.end() - 1), "truncated"},
        {"bad image data checksum", badDataCrc, "IDAT: incorrect header check"},
        {"bad header checksum", badHeaderCrc, "IHDR: CRC error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        mark(image);
        EXPECT_FALSE(image.loadPNG(write("damaged.png", c.file).c_str()));
        expectMarked(image);
        std::string reason;
        // Both forms must fail and keep the image; this one also says why.
        EXPECT_FALSE(image.loadPNG(write("damaged.png", c.file).c_str(), reason));
        EXPECT_EQ(reason, c.reason);
        expectMarked(image);
        EXPECT_TRUE(headless::messageBoxes().empty());
    }
}

TEST_F(LoaderTest, PngAncillaryChunksDoNotChangeThePixels)
{
    const Bytes good = pngFile(rgbaPicture(1, 1, {1, 2, 3, 4}));
    const size_t idat = pngChunkOffset(good, "IDAT");
    // The NUL that separates keyword and text is added as a single character, since a string
    // literal would be cut off at it.
    const std::string text = std::string("Comment") + '\0' + "made by hand";
    Bytes gamma;
    putU32BigEndian(gamma, 45455);
    Bytes damagedText = pngChunk("tEXt", Bytes(text.begin(), text.end()));
    damagedText.back() ^= 0xFF;  // an ancillary checksum: not worth failing for
    // The extra chunks go between the header and the image data. The zTXt one has no NUL to end
    // its keyword and so is malformed, which must not stop the load either.
    const Bytes file = Bytes(good.begin(), good.begin() + long(idat)) + pngChunk("gAMA", gamma)
                       + pngChunk("zTXt", Bytes(50, 0xFF)) + damagedText + Bytes(good.begin() + long(idat), good.end());
    Image image;
    ASSERT_TRUE(image.loadPNG(write("chunks.png", file).c_str()));
    EXPECT_EQ(line(image, 0, 4), (Bytes{3, 2, 1, 4}));
}

TEST_F(LoaderTest, PngLoadWorksAgainAfterADamagedOne)
{
    const Bytes good = pngFile(rgbaPicture(1, 1, {1, 2, 3, 4}));
    Image image;
    // Five bytes less cut into the end chunk only. The same Image object is then loaded again, so
    // nothing left by the failure may get in the way.
    EXPECT_FALSE(image.loadPNG(write("cut.png", Bytes(good.begin(), good.end() - 5)).c_str()));
    ASSERT_TRUE(image.loadPNG(write("good.png", good).c_str()));
    EXPECT_EQ(line(image, 0, 4), (Bytes{3, 2, 1, 4}));
}

// --- BMP -------------------------------------------------------------------

TEST_F(LoaderTest, Bmp24BitReadsWholePitchIncludingPadding)
{
    // 3 pixels take 9 bytes, rounded up to 12. Padding and pixels all have distinct values, so the
    // expectations show that the padding bytes of the file arrive in the image too.
    const Bytes pixels = sequence(24);  // 2 lines of 12 bytes, 3 of them padding
    Image image;
    ASSERT_TRUE(image.loadBMP(write("a.bmp", bmpFile(3, 2, 24, pixels)).c_str()));
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getChannels(), 3);
    EXPECT_EQ(image.getPitch(), 12);
    EXPECT_EQ(line(image, 0, 12), Bytes(pixels.begin(), pixels.begin() + 12));
    EXPECT_EQ(line(image, 1, 12), Bytes(pixels.begin() + 12, pixels.end()));
}

TEST_F(LoaderTest, Bmp32BitKeepsAlphaAsStored)
{
    const Bytes pixels = {1, 2, 3, 0, 4, 5, 6, 77, 7, 8, 9, 255, 10, 11, 12, 128};
    Image image;
    ASSERT_TRUE(image.loadBMP(write("a.bmp", bmpFile(2, 2, 32, pixels)).c_str()));
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(line(image, 0, 8), Bytes(pixels.begin(), pixels.begin() + 8));
    EXPECT_EQ(line(image, 1, 8), Bytes(pixels.begin() + 8, pixels.end()));
}

TEST_F(LoaderTest, BmpPixelDataIsReadFromItsOffset)
{
    // Six bytes (a palette or masks) between the headers and the pixels.
    const Bytes file = bmpHeaders(1, 1, 24, 60) + Bytes(6, 0xCC) + Bytes{7, 8, 9, 10};
    Image image;
    ASSERT_TRUE(image.loadBMP(write("a.bmp", file).c_str()));
    EXPECT_EQ(line(image, 0, 4), (Bytes{7, 8, 9, 10}));
}

TEST_F(LoaderTest, BmpWithOtherBitCountsIsRefused)
{
    // The division by 8 expected below drops the remainder: 1 and 4 bits give 0 channels, 8 gives
    // 1 and 65535 gives 8191.
    for (uint16_t bits : {1, 4, 8, 16, 0, 48, 64, 65535}) {
        SCOPED_TRACE(bits);
        Image image;
        const std::string path = write("a.bmp", bmpFile(2, 2, bits, Bytes(64, 1)));
        EXPECT_FALSE(image.loadBMP(path.c_str()));
        // As a refused create leaves it: the sizes asked for, no pixels.
        EXPECT_EQ(image.getChannels(), bits / 8);
        EXPECT_EQ(image.getDC(), nullptr);
        std::string reason;
        EXPECT_FALSE(image.loadBMP(path.c_str(), reason));
        EXPECT_EQ(reason, std::to_string(bits) + (bits == 1 ? " bit" : " bits") + " a pixel, not 24 or 32");
    }
}

TEST_F(LoaderTest, BmpCutShortKeepsZerosInTheUnreadLines)
{
    // 3 x 4 at 24 bits: 4 lines of 12 bytes, of which 18 are in the file.
    const Bytes pixels = sequence(18);
    Image image;
    ASSERT_TRUE(image.loadBMP(write("cut.bmp", bmpFile(3, 4, 24, pixels)).c_str()));
    EXPECT_EQ(image.getHeight(), 4);
    EXPECT_EQ(line(image, 0, 12), Bytes(pixels.begin(), pixels.begin() + 12));
    EXPECT_EQ(line(image, 1, 12), Bytes(pixels.begin() + 12, pixels.end()) + Bytes(6, 0));
    EXPECT_EQ(line(image, 2, 12), Bytes(12, 0));
    EXPECT_EQ(line(image, 3, 12), Bytes(12, 0));
}

TEST_F(LoaderTest, BmpWithNoPixelDataAtAllLoadsBlank)
{
    Image image;
    // The file ends right after its headers; the load succeeds all the same and the pixels are
    // zero.
    ASSERT_TRUE(image.loadBMP(write("empty.bmp", bmpHeaders(2, 2, 32)).c_str()));
    EXPECT_EQ(line(image, 0, 8), Bytes(8, 0));
    EXPECT_EQ(line(image, 1, 8), Bytes(8, 0));
}

TEST_F(LoaderTest, BmpTopDownLoadsTheRightWayUp)
{
    // Stored top row first: the file's first row is the picture's top line.
    const Bytes topRow = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes bottomRow = {9, 10, 11, 12, 13, 14, 15, 16};
    Image image;
    ASSERT_TRUE(image.loadBMP(write("td.bmp", bmpFile(2, -2, 32, topRow + bottomRow)).c_str()));
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(line(image, 1, 8), topRow);
    EXPECT_EQ(line(image, 0, 8), bottomRow);
}

// --- TGA -------------------------------------------------------------------

TEST_F(LoaderTest, TgaSkipsTheImageId)
{
    const Bytes pixels = sequence(8, 50);
    const Bytes file = tgaFile(2, 2, 1, 32, pixels, 3);
    // The header is 18 bytes and the image id 3, so the pixels start at 21. A loader that ignored
    // the id would begin three bytes too early.
    ASSERT_EQ(file[21], 50);  // the first pixel byte
    Image image;
    ASSERT_TRUE(image.loadTGA(write("id.tga", file).c_str()));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 1);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(line(image, 0, 8), pixels);
}

TEST_F(LoaderTest, Tga24BitFillsWidthTimesThreeAndLeavesTheSpareBytes)
{
    const Bytes pixels = sequence(18);  // 2 rows of 9 bytes, no padding
    Image image;
    ASSERT_TRUE(image.loadTGA(write("a.tga", tgaFile(2, 3, 2, 24, pixels)).c_str()));
    EXPECT_EQ(image.getPitch(), 12);
    EXPECT_EQ(line(image, 0, 12), Bytes(pixels.begin(), pixels.begin() + 9) + Bytes(3, 0));
    EXPECT_EQ(line(image, 1, 12), Bytes(pixels.begin() + 9, pixels.end()) + Bytes(3, 0));
}

TEST_F(LoaderTest, TgaOtherImageTypesAreRefusedAndKeepTheImage)
{
    const struct {
        uint8_t type;
        const char* reason;
    } cases[] = {
        {0, "no image data"},
        {1, "palette image"},
        {3, "greyscale image"},
        {9, "run-length compressed palette image"},
        {10, "run-length compressed image"},
        {11, "run-length compressed greyscale image"},
        {32, "unknown image type 32"},
        {255, "unknown image type 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        Image image;
        mark(image);
        // Size and depth are ones that the loader takes, so the type alone causes the refusal.
        const std::string path = write("a.tga", tgaFile(c.type, 2, 2, 32, Bytes(16, 1)));
        EXPECT_FALSE(image.loadTGA(path.c_str()));
        expectMarked(image);
        std::string reason;
        EXPECT_FALSE(image.loadTGA(path.c_str(), reason));
        EXPECT_EQ(reason, c.reason);
        expectMarked(image);
    }
}

TEST_F(LoaderTest, TgaWithOtherBitCountsIsRefused)
{
    for (uint8_t bits : {8, 15, 16, 0, 40, 255}) {
        SCOPED_TRACE(int(bits));
        Image image;
        const std::string path = write("a.tga", tgaFile(2, 2, 2, bits, Bytes(64, 1)));
        EXPECT_FALSE(image.loadTGA(path.c_str()));
        EXPECT_EQ(image.getDC(), nullptr);
        std::string reason;
        EXPECT_FALSE(image.loadTGA(path.c_str(), reason));
        // to_string gets the uint8_t promoted to int, so it prints a number and not a character.
        EXPECT_EQ(reason, std::to_string(bits) + " bits a pixel, not 24 or 32");
    }
}

TEST_F(LoaderTest, TgaCutShortFailsButKeepsTheNewSize)
{
    // 2 x 4 at 32 bits wants 32 bytes; 20 are there: lines 0 and 1, half of 2.
    const Bytes pixels = sequence(20);
    Image image;
    mark(image);
    const std::string path = write("cut.tga", tgaFile(2, 2, 4, 32, pixels));
    EXPECT_FALSE(image.loadTGA(path.c_str()));
    // The mark is gone: create had already succeeded with the new size when the pixels ran out.
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 4);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(line(image, 0, 8), Bytes(pixels.begin(), pixels.begin() + 8));
    EXPECT_EQ(line(image, 1, 8), Bytes(pixels.begin() + 8, pixels.begin() + 16));
    EXPECT_EQ(line(image, 3, 8), Bytes(8, 0));
    // The header (18 bytes) and 20 of the 32 pixel bytes.
    std::string reason;
    EXPECT_FALSE(image.loadTGA(path.c_str(), reason));
    // 18 + 20 = 38 bytes are there, and 18 + 32 = 50 are needed.
    EXPECT_EQ(reason, "truncated: 38 of 50 bytes");
}

// --- All files -------------------------------------------------------------

TEST_F(LoaderTest, NullPathAndMissingFileFail)
{
    // Kept in a local because the table below holds a bare pointer into it.
    const std::string missing = mDir + "/missing";
#ifdef _WIN32
    const char* folderReason = "cannot open: Permission denied";
#else
    // Here a folder can be opened for reading and the first read fails; on Windows the open itself
    // fails.
    const char* folderReason = "cannot read: Is a directory";
#endif
    const struct {
        const char* name;
        const char* path;
        const char* reason;
    } cases[] = {
        {"no path", nullptr, "no file name given"},
        {"missing", missing.c_str(), "cannot open: No such file or directory"},
        {"a folder", mDir.c_str(), folderReason},
    };
    for (Format format : {Format::Bmp, Format::Tga, Format::Png}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(formatName(format)) + " " + c.name);
            Image image;
            mark(image);
            EXPECT_FALSE(load(image, format, c.path));
            std::string reason;
            EXPECT_FALSE(load(image, format, c.path, reason));
            EXPECT_EQ(reason, c.reason);
            expectMarked(image);
        }
    }
    // Checked once for all formats: the PNG message box belongs to pictures of an unsupported
    // kind, not to files that cannot be read.
    EXPECT_TRUE(headless::messageBoxes().empty());
}

// --- Bitmap resources ------------------------------------------------------

TEST_F(LoaderTest, ResourcesOf24And32BitsLoadAsStored)
{
    Image image24;
    ASSERT_TRUE(image24.loadResource(kResource24));
    EXPECT_EQ(image24.getWidth(), 3);
    EXPECT_EQ(image24.getHeight(), 2);
    EXPECT_EQ(image24.getChannels(), 3);
    // tests/data/resource24.bmp: the padding bytes there are 0xEE; the
    // block transfer copies pixels only, so here they stay zero.
    EXPECT_EQ(line(image24, 0, 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));
    EXPECT_EQ(line(image24, 1, 12), (Bytes{11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0}));

    Image image32;
    ASSERT_TRUE(image32.loadResource(kResource32));
    EXPECT_EQ(image32.getWidth(), 2);
    EXPECT_EQ(image32.getHeight(), 2);
    EXPECT_EQ(image32.getChannels(), 4);
    EXPECT_EQ(line(image32, 0, 8), (Bytes{1, 2, 3, 0, 4, 5, 6, 64}));
    EXPECT_EQ(line(image32, 1, 8), (Bytes{7, 8, 9, 128, 10, 11, 12, 255}));
}

// A 32-bit BI_BITFIELDS resource with the standard masks is the same
// picture as the plain one; other masks are refused before create.
TEST_F(LoaderTest, BitfieldResourcesLoadOnlyWithTheStandardMasks)
{
    Image image;
    ASSERT_TRUE(image.loadResource(kResource32Bitfields));
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 2);
    EXPECT_EQ(image.getChannels(), 4);
    EXPECT_EQ(line(image, 0, 8), (Bytes{1, 2, 3, 0, 4, 5, 6, 64}));
    EXPECT_EQ(line(image, 1, 8), (Bytes{7, 8, 9, 128, 10, 11, 12, 255}));

    Image other;
    mark(other);
    EXPECT_FALSE(other.loadResource(kResource32Swapped));
    expectMarked(other);
}

// Resources of 1, 4, 8 and 16 bits load as bitmaps of their own depth and
// reach create with bits / 8 channels (0, 0, 1, 2), which it refuses: the
// image is left as a refused create leaves it.
TEST_F(LoaderTest, ResourcesOfOtherDepthsReachCreateAndFailThere)
{
    const struct {
        uint16_t id;
        int bits;
        int32_t width;
        int32_t height;
    } cases[] = {{kResource1, 1, 5, 3}, {kResource4, 4, 3, 2}, {kResource8, 8, 3, 2}, {kResource16, 16, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // The resource is first loaded without Image, which shows that it exists and has the
        // expected depth. The failure further down then comes from the image and not from a
        // missing resource.
        plat::Bitmap* bitmap = plat::loadBitmapResource(c.id);
        ASSERT_NE(bitmap, nullptr) << "the resource itself loads";
        plat::BitmapInfo info{};
        ASSERT_EQ(plat::getBitmapInfo(bitmap, plat::kBitmapInfoSize, &info), plat::kBitmapInfoSize);
        EXPECT_EQ(info.bitsPerPixel, c.bits);
        // The test got this bitmap from the platform itself and so has to delete it; the image
        // load below makes its own.
        EXPECT_TRUE(plat::deleteBitmap(bitmap));

        Image image;
        mark(image);
        EXPECT_FALSE(image.loadResource(c.id));
        // create kept the size and channels it was given and made no pixels.
        EXPECT_EQ(image.getDC(), nullptr);
        // None of these sizes equals the marked 2 x 1, so create must have stored them before it
        // refused.
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
        EXPECT_EQ(image.getChannels(), c.bits / 8);
    }
}

TEST_F(LoaderTest, UnknownResourceFailsAndKeepsTheImage)
{
    // 100 and 103 lie right beside the identifiers 101 and 102 that do exist.
    for (uint16_t id : {0, 100, 103, 65535}) {
        SCOPED_TRACE(id);
        Image image;
        mark(image);
        EXPECT_FALSE(image.loadResource(id));
        expectMarked(image);
    }
}

// Each failure gives back what the load had acquired (the leak checker of
// the sanitizer build sees the rest); the resource loads afterwards.
TEST_F(LoaderTest, ResourceFailuresCleanUpAndLeaveTheResourceUsable)
{
    using headless::Fault;
    // keepsImage tells on which side of create a fault strikes. The first three stop the load
    // before create, so the mark survives; the last one makes create itself fail, and the old
    // pixels are gone by then.
    const struct {
        const char* name;
        Fault fault;
        bool keepsImage;
    } cases[] = {
        {"no bitmap", Fault::LoadBitmapResource, true},
        {"no memory context", Fault::CreateMemoryDC, true},
        {"selection fails", Fault::SelectBitmap, true},
        {"create fails", Fault::CreateDibSection, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        headless::reset();
        Image image;
        mark(image);
        // Set after mark, whose own create would otherwise use up the CreateDibSection fault.
        headless::failNext(c.fault);
        EXPECT_FALSE(image.loadResource(kResource32));
        if (c.keepsImage)
            expectMarked(image);
        else
            EXPECT_EQ(image.getDC(), nullptr);
        // The fault hits one call only, so the same image now loads the resource normally.
        ASSERT_TRUE(image.loadResource(kResource32));
        EXPECT_EQ(line(image, 1, 8), (Bytes{7, 8, 9, 128, 10, 11, 12, 255}));
    }
}

}  // namespace
