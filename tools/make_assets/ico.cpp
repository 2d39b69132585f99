// The .ico container: a directory of images, each a 32-bit bottom-up
// bitmap with its AND mask (what every Windows version reads), or a PNG
// file for 256 pixels (Windows Vista and later, and windres, take it).
#include "icon.h"
#include "jobs.h"

namespace assets {
namespace {

void put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

std::vector<uint8_t> iconBitmap(int size, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> out;
    put32(out, 40);  // BITMAPINFOHEADER
    put32(out, uint32_t(size));
    put32(out, uint32_t(size * 2));  // the colour rows and the mask's
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);  // BI_RGB
    const uint32_t maskRow = uint32_t((size + 31) / 32 * 4);
    put32(out, uint32_t(size * size * 4) + maskRow * uint32_t(size));
    for (int i = 0; i < 4; ++i)
        put32(out, 0);
    for (int y = size - 1; y >= 0; --y)
        for (int x = 0; x < size; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            out.insert(out.end(), {p[2], p[1], p[0], p[3]});
        }
    // The AND mask: set where the picture is fully clear.
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < size; ++x)
            if (rgba[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3] == 0)
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

}  // namespace

bool writeIco(const std::string& path, const std::vector<int>& sizes)
{
    std::vector<std::vector<uint8_t>> images;
    for (int size : sizes) {
        std::vector<uint8_t> rgba = drawIcon(size);
        images.push_back(size >= 256 ? encodePng(size, size, rgba) : iconBitmap(size, rgba));
        if (images.back().empty())
            return false;
    }
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, 1);  // an icon
    put16(out, unsigned(sizes.size()));
    uint32_t offset = uint32_t(6 + 16 * sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint8_t side = sizes[i] >= 256 ? 0 : uint8_t(sizes[i]);  // 0 means 256
        out.insert(out.end(), {side, side, 0, 0});
        put16(out, 1);
        put16(out, 32);
        put32(out, uint32_t(images[i].size()));
        put32(out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return writeFile(path, out);
}

}  // namespace assets
