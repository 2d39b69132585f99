/*
 * Turns the cell grid into the binary map file and back, and into a text of brace-enclosed blocks.
 * Two shift helpers fix the byte order, so the bytes do not depend on the host. Encoding writes
 * the header and then the array in its own order, column after column; decoding checks header and
 * length before it writes to the caller's cells. The text walks the same grid block by block, so
 * its order differs from the file's.
 */
#include "mapfile.h"

namespace {

// Blocks of the export: 8 columns by 9 rows, 8 across and 9 down.
constexpr int32_t kBlockColumns = 8;
constexpr int32_t kBlockRows = 9;
static_assert(MAPCOLUMNS % kBlockColumns == 0 && MAPROWS % kBlockRows == 0, "blocks tile the map");

void putUint32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 24));
}

uint32_t getUint32(const uint8_t* bytes)
{
    // Each byte is widened before its shift, because a plain uint8_t promotes to int and a high
    // top byte would reach the sign bit. Bytes 00 51 00 00 give 0x5100 = 20736.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

std::vector<uint8_t> encodeMapFile(const MapCells& cells)
{
    std::vector<uint8_t> out;
    out.reserve(kMapFileSize);
    putUint32(out, kMapVersion);
    for (int32_t info : {kBlockColumns, kBlockRows, kBlockColumns, kBlockRows})
        out.push_back(uint8_t(info));
    putUint32(out, kMapDataSize);
    for (int32_t cell : cells)
        putUint32(out, uint32_t(cell));
    return out;
}

bool decodeMapFile(const uint8_t* data, size_t size, MapCells& cells)
{
    std::string reason;
    return decodeMapFile(data, size, cells, reason);
}

bool decodeMapFile(const uint8_t* data, size_t size, MapCells& cells, std::string& reason)
{
    if (size < kMapHeaderSize) {
        reason = "short header: " + std::to_string(size) + " of " + std::to_string(kMapHeaderSize) + " bytes";
        return false;
    }
    const uint32_t version = getUint32(data);
    if (version != kMapVersion) {
        reason = "version " + std::to_string(version) + ", expected " + std::to_string(kMapVersion);
        return false;
    }
    const uint32_t dataSize = getUint32(data + 8);
    if (dataSize != kMapDataSize) {
        reason = "data size " + std::to_string(dataSize) + ", expected " + std::to_string(kMapDataSize);
        return false;
    }
    // A header that promises more cells than arrived is refused, not half-read.
    if (size < kMapFileSize) {
        // The first check left size at 12 or more, so this subtraction cannot wrap.
        reason = "short cell data: " + std::to_string(size - kMapHeaderSize) + " of " + std::to_string(kMapDataSize)
                 + " bytes";
        return false;
    }
    const uint8_t* cellBytes = data + kMapHeaderSize;
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = int32_t(getUint32(cellBytes + 4 * i));
    return true;
}

std::string exportMapText(const MapCells& cells)
{
    std::string text;
    for (int32_t blockRow = 0; blockRow < MAPROWS / kBlockRows; ++blockRow) {
        for (int32_t blockColumn = 0; blockColumn < MAPCOLUMNS / kBlockColumns; ++blockColumn) {
            text += "{";
            for (int32_t r = 0; r < kBlockRows; ++r) {
                // Block row 2 with r = 3 is map row 2 * 9 + 3 = 21.
                const int32_t row = blockRow * kBlockRows + r;
                for (int32_t c = 0; c < kBlockColumns; ++c) {
                    const int32_t column = blockColumn * kBlockColumns + c;
                    text += std::to_string(cells[cellIndex(column, row)]);
                    const bool lastOfBlock = r == kBlockRows - 1 && c == kBlockColumns - 1;
                    if (!lastOfBlock)
                        text += ", ";
                }
                // The comma and space are already written when a row ends, so inner rows end in ",
                // " before the line break, and that trailing space is part of the text.
                text += r < kBlockRows - 1 ? "\n " : "};\n\n";
            }
        }
    }
    return text;
}
