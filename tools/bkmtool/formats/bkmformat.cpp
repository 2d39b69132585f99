/*
 * Adapts the map model's byte buffers to the strings used for file contents, adding no checks of
 * its own.
 */
#include "formats/bkmformat.h"

std::string writeBkm(const MapCells& cells)
{
    const std::vector<uint8_t> bytes = encodeMapFile(cells);
    return std::string(bytes.begin(), bytes.end());
}

bool readBkm(const std::string& bytes, MapCells& cells, std::string& reason)
{
    return decodeMapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cells, reason);
}
