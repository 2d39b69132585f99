// Tile layer data as Tiled writes it: comma-separated numbers, or base64 of
// little-endian 32-bit gids, raw or compressed with zlib, gzip or zstd.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Gids as written, flip bits included; empty is 0.
using Gids = std::vector<uint32_t>;

// Decimal numbers separated by commas, blanks and line ends around them;
// one comma may end a line (TMX rows end so). Every number must fit 32 bits
// unsigned, and there must be exactly count of them.
bool parseCsvGids(const std::string& text, size_t count, Gids& gids, std::string& reason);

// base64 text (blanks and line ends ignored) of count little-endian gids,
// compressed as compression says: "" none, "zlib", "gzip" or "zstd". The
// decompressed size must be exactly count * 4 bytes; decompression stops as
// soon as it would pass that, so a bomb never fills memory.
bool decodeBase64Gids(const std::string& text, const std::string& compression, size_t count, Gids& gids,
                      std::string& reason);

// Whether this build reads zstd-compressed layers.
bool haveZstd();
