// Writes the fuzzers' seed corpus: fuzz_seeds <folder> makes <folder>/bmp,
// <folder>/tga and <folder>/png with small valid and broken files of each
// format, built by the same code as the loader tests' fixtures, and
// <folder>/map with map files.
#include "imagefiles.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace imagefiles;

namespace {

// The name becomes the file name inside the format's folder, so it must be unique there; bytes
// must not be empty, or writeSeeds stops.
struct Seed {
    std::string name;
    Bytes bytes;
};

// The first length bytes; a length past the end gives the whole file, as the min keeps the
// iterator in range.
Bytes cut(const Bytes& file, size_t length)
{
    return Bytes(file.begin(), file.begin() + long(std::min(length, file.size())));
}

std::vector<Seed> bmpSeeds()
{
    // Rows are padded to 4 bytes: 3 pixels of 3 bytes make 9, padded to 12, so two rows take 24.
    // The "cut" seed below keeps the 54 header bytes, one row and 5 bytes of the next; "offset"
    // puts 6 filler bytes after the headers, so its pixels start at 60.
    const Bytes valid24 = bmpFile(3, 2, 24, sequence(24));
    return {
        {"valid24", valid24},
        {"valid32", bmpFile(2, 2, 32, sequence(16))},
        {"topdown", bmpFile(2, -2, 32, sequence(16))},
        {"offset", bmpHeaders(1, 1, 24, 60) + Bytes(6, 0xCC) + sequence(4)},
        {"cut", cut(valid24, 54 + 12 + 5)},
        {"palette8", bmpFile(4, 1, 8, Bytes(4, 0))},
        {"offsetpastend", bmpHeaders(2, 2, 24, 0xFFFFFFFFu) + sequence(16)},
        {"shortheader", cut(valid24, 30)},
    };
}

std::vector<Seed> tgaSeeds()
{
    // TGA rows have no padding: 3 * 2 pixels of 3 bytes are 18. "cut" keeps the 18-byte header and
    // 10 of them.
    const Bytes valid24 = tgaFile(2, 3, 2, 24, sequence(18));
    return {
        {"valid24", valid24},
        {"valid32id", tgaFile(2, 2, 2, 32, sequence(16), 3)},
        {"rle", tgaFile(10, 2, 2, 32, sequence(16))},
        {"cut", cut(valid24, 18 + 10)},
        {"bits16", tgaFile(2, 2, 2, 16, sequence(8))},
    };
}

// rowBytes must agree with width, depth and colour type, as nothing here checks it: 3 RGBA pixels
// at 8 bits are 12 bytes, 2 at 16 bits are 16.
PngPicture picture(uint32_t width, uint32_t height, int bitDepth, int colorType, size_t rowBytes)
{
    PngPicture result;
    result.width = width;
    result.height = height;
    result.bitDepth = bitDepth;
    result.colorType = colorType;
    result.rows = sequence(rowBytes * height);
    return result;
}

std::vector<Seed> pngSeeds()
{
    const Bytes rgba = pngFile(picture(3, 2, 8, PNG_COLOR_TYPE_RGBA, 12));
    PngPicture interlaced = picture(9, 9, 8, PNG_COLOR_TYPE_RGBA, 36);
    interlaced.interlaced = true;
    PngPicture palette = picture(4, 2, 8, PNG_COLOR_TYPE_PALETTE, 4);
    // All 8 pixels use index 1, the second of the two colours set next, so no index points past
    // the palette.
    palette.rows = Bytes(8, 1);
    palette.palette = {{255, 0, 0}, {0, 255, 0}};
    Bytes badCrc = rgba;
    // Flipped after the file is built, so the stored checksum is not worked out again and no
    // longer matches.
    badCrc[pngChunkOffset(rgba, "IDAT") + 9] ^= 1;
    return {
        {"rgba", rgba},
        {"interlaced", pngFile(interlaced)},
        {"rgb", pngFile(picture(3, 2, 8, PNG_COLOR_TYPE_RGB, 9))},
        {"rgba16", pngFile(picture(2, 2, 16, PNG_COLOR_TYPE_RGBA, 16))},
        {"gray", pngFile(picture(4, 4, 8, PNG_COLOR_TYPE_GRAY, 4))},
        {"palette", pngFile(palette)},
        {"cut", cut(rgba, rgba.size() / 2)},
        {"badcrc", badCrc},
        {"wide", pngSignature() + pngHeaderChunk(0x7FFFFFFFu, 1) + pngChunk("IEND", {})},
    };
}

// A map file: version, blockInfo 8 9 8 9, dataSize, then cellCount cells,
// 0 but for the few set. Sparse, as a fuzzed map's redraw costs a draw for
// each cell that differs from the map before.
Bytes mapFile(uint32_t version, uint32_t dataSize, size_t cellCount, const std::map<size_t, int32_t>& set)
{
    // dataSize is written as given and never compared with cellCount, which lets a seed's header
    // disagree with its cells. Numbers go through uint32_t, so -1 is stored as 0xFFFFFFFF.
    Bytes out;
    putU32(out, version);
    out.insert(out.end(), {8, 9, 8, 9});
    putU32(out, dataSize);
    for (size_t i = 0; i < cellCount; ++i) {
        const auto cell = set.find(i);
        putU32(out, uint32_t(cell == set.end() ? 0 : cell->second));
    }
    return out;
}

std::vector<Seed> mapSeeds()
{
    // 5184 cells of 4 bytes are the 20736 of a valid dataSize.
    constexpr size_t kCells = 64 * 81;
    // The corners, and cells on the edges between the columns.
    const Bytes valid =
        mapFile(1, 20736, kCells, {{0, 1}, {80, 1}, {81, 1}, {2600, 1}, {kCells - 81, 1}, {kCells - 1, 1}});
    Bytes otherBlockInfo = valid;
    // Bytes 4 to 7 are blockInfo. Version and dataSize stay good, so fuzz_mapeditor still counts
    // this file as valid.
    std::fill(otherBlockInfo.begin() + 4, otherBlockInfo.begin() + 8, 0xFF);
    // The header is 12 bytes, so "short" lacks its last byte and "headeronly" has no cells;
    // "cutcells" ends halfway through the 101st. "datasize" agrees with itself, 5185 cells making
    // 20740 bytes, but is not the size the fuzz targets expect.
    return {
        {"valid", valid},
        {"odd", mapFile(1, 20736, kCells, {{1, -1}, {2, 2}, {3, 1000}, {500, INT32_MIN}, {kCells - 1, INT32_MAX}})},
        {"short", cut(valid, 11)},
        {"headeronly", cut(valid, 12)},
        {"cutcells", cut(valid, 12 + 4 * 100 + 2)},
        {"long", valid + Bytes(64, 0xEE)},
        {"version2", mapFile(2, 20736, kCells, {{0, 1}})},
        {"datasize", mapFile(1, 20740, kCells + 1, {{0, 1}})},
        {"blockinfo", otherBlockInfo},
    };
}

bool writeSeeds(const std::filesystem::path& folder, const std::vector<Seed>& seeds)
{
    std::filesystem::create_directories(folder);
    for (const Seed& seed : seeds) {
        const std::string path = (folder / seed.name).string();
        // Checked apart, because writing 0 bytes returns 0, equal to the size, and would pass the
        // test below.
        if (seed.bytes.empty()) {
            std::fprintf(stderr, "fuzz_seeds: %s came out empty\n", path.c_str());
            return false;
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) != seed.bytes.size()) {
            std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", path.c_str());
            if (file)
                std::fclose(file);
            return false;
        }
        std::fclose(file);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // The && stops at the first folder that fails: later ones are not written, earlier ones stay
    // on disk, and the exit code is 1.
    const bool written = writeSeeds(root / "bmp", bmpSeeds()) && writeSeeds(root / "tga", tgaSeeds())
                         && writeSeeds(root / "png", pngSeeds()) && writeSeeds(root / "map", mapSeeds());
    return written ? 0 : 1;
}
