/*
 * Turns the text of a tile layer into exactly count gids, or returns false with a reason.
 * Comma-separated text is parsed directly; base64 text is stripped of blanks, decoded to bytes,
 * decompressed if a compression is named, and then joined into 32-bit numbers. The decompressors
 * get an output buffer one byte larger than the expected size, which bounds memory and still
 * reveals data that is too long. The functions share no state, and after a false return the output
 * may be partly filled. Support for zstd depends on BKMTOOL_ZSTD at build time.
 */
#include "formats/layerdata.h"

#include <zlib.h>
#ifdef BKMTOOL_ZSTD
#include <zstd.h>
#include <zstd_errors.h>
#endif

#include <cstring>
#include <limits>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Gives -1 for everything outside the alphabet, including '=', so padding in the middle of the
// data is refused as a foreign character.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Example: "AQAAAA==" leaves six symbols, 36 bits, which give the bytes 1, 0, 0, 0, that is gid 1;
// the last 4 bits are dropped.
bool decodeBase64(const std::string& text, std::vector<uint8_t>& bytes, std::string& reason)
{
    std::string symbols;
    symbols.reserve(text.size());
    for (char c : text)
        if (!isBlank(c))
            symbols += c;
    size_t padding = 0;
    // At most two signs are taken off. A third stays among the symbols and fails later in
    // base64Value.
    while (!symbols.empty() && symbols.back() == '=' && padding < 2) {
        symbols.pop_back();
        ++padding;
    }
    // Padding is required: symbols and padding together must fill groups of four, so "QUI" without
    // its '=' is refused.
    if ((symbols.size() + padding) % 4 != 0 || symbols.size() % 4 == 1) {
        reason = "base64 data of a length no encoder writes";
        return false;
    }
    bytes.clear();
    bytes.reserve(symbols.size() / 4 * 3 + 2);
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : symbols) {
        const int value = base64Value(c);
        if (value < 0) {
            reason = "a character that is not base64 in the layer data";
            return false;
        }
        // Bits already written out are not cleared; they move up and fall off the top, and the
        // cast to uint8_t below cuts the rest. At most 12 unread bits are held at a time.
        buffer = buffer << 6 | uint32_t(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(uint8_t(buffer >> bits));
        }
    }
    return true;
}

// Inflates zlib (windowBits 15) or gzip (15 + 16) data into exactly
// expected bytes; more or fewer is refused.
bool inflateExactly(const std::vector<uint8_t>& in, int windowBits, size_t expected, std::vector<uint8_t>& out,
                    std::string& reason)
{
    z_stream stream;
    // Zeroed allocator fields tell zlib to use its own allocation functions; inflateInit2 reads
    // them.
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        reason = "the decompressor could not start";
        return false;
    }
    // One byte of room past the expected size tells "too much" from "just so".
    out.assign(expected + 1, 0);
    // zlib declares next_in without const by default, but inflate only reads from it.
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = uInt(in.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    // One call is enough, as the whole input and all the room for output are present. Z_STREAM_END
    // then means that the stream was complete and its checksum matched.
    const int result = inflate(&stream, Z_FINISH);
    const size_t produced = out.size() - stream.avail_out;
    const size_t unused = stream.avail_in;
    // Released before any of the checks, so that no refusal below can leak the state; the counts
    // needed were copied out first.
    inflateEnd(&stream);
    // Must come before the test of result: data that is too long fills the buffer and usually ends
    // without Z_STREAM_END, and would be reported as damaged.
    if (produced > expected) {
        reason = "compressed data inflates past the map's " + std::to_string(expected) + " bytes";
        return false;
    }
    if (result != Z_STREAM_END) {
        reason = "damaged or cut compressed data";
        return false;
    }
    if (unused != 0) {
        reason = "bytes after the end of the compressed data";
        return false;
    }
    out.resize(produced);
    return true;
}

#ifdef BKMTOOL_ZSTD
bool unzstdExactly(const std::vector<uint8_t>& in, size_t expected, std::vector<uint8_t>& out, std::string& reason)
{
    out.assign(expected + 1, 0);
    const size_t produced = ZSTD_decompress(out.data(), out.size(), in.data(), in.size());
    // Errors come back in the same size_t as sizes, so this test has to precede any use of
    // produced as a length.
    if (ZSTD_isError(produced)) {
        if (ZSTD_getErrorCode(produced) == ZSTD_error_dstSize_tooSmall)
            reason = "compressed data inflates past the map's " + std::to_string(expected) + " bytes";
        else
            reason = std::string("damaged zstd data: ") + ZSTD_getErrorName(produced);
        return false;
    }
    // Data just one byte too long fits the buffer and raises no error, so it is caught here.
    if (produced > expected) {
        reason = "compressed data inflates past the map's " + std::to_string(expected) + " bytes";
        return false;
    }
    out.resize(produced);
    return true;
}
#endif

}  // namespace

bool haveZstd()
{
#ifdef BKMTOOL_ZSTD
    return true;
#else
    return false;
#endif
}

// Each round reads a number, then a comma or the end of the text. "5,0,\n7" gives three gids, and
// a comma at the very end is accepted, but "1,,2" and "1 2" are refused.
bool parseCsvGids(const std::string& text, size_t count, Gids& gids, std::string& reason)
{
    gids.clear();
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        if (text[i] == '-') {
            reason = "a negative number in the layer data";
            return false;
        }
        if (text[i] < '0' || text[i] > '9') {
            reason = std::string("unexpected '") + text[i] + "' in the layer data";
            return false;
        }
        uint64_t value = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + uint64_t(text[i] - '0');
            // Tested after each digit, so value stays small enough that the next multiplication by
            // 10 cannot overflow 64 bits.
            if (value > std::numeric_limits<uint32_t>::max()) {
                reason = "a number past 32 bits in the layer data";
                return false;
            }
            ++i;
        }
        // Tested before the push, so gids never grows past count however long the text is.
        if (gids.size() == count) {
            reason = "more than " + std::to_string(count) + " cells in the layer data";
            return false;
        }
        gids.push_back(uint32_t(value));
        skipBlanks();
        if (i < n && text[i] == ',') {
            ++i;
            skipBlanks();
        } else if (i < n) {
            reason = std::string("unexpected '") + text[i] + "' in the layer data";
            return false;
        }
    }
    if (gids.size() != count) {
        reason = std::to_string(gids.size()) + " cells in the layer data, expected " + std::to_string(count);
        return false;
    }
    return true;
}

bool decodeBase64Gids(const std::string& text, const std::string& compression, size_t count, Gids& gids,
                      std::string& reason)
{
    const size_t expected = count * 4;
    std::vector<uint8_t> packed;
    if (!decodeBase64(text, packed, reason))
        return false;
    std::vector<uint8_t> bytes;
    if (compression.empty()) {
        bytes = std::move(packed);
    } else if (compression == "zlib" || compression == "gzip") {
        // For zlib, 15 is the largest window, and adding 16 makes it expect a gzip header instead
        // of a zlib one.
        if (!inflateExactly(packed, compression == "zlib" ? 15 : 15 + 16, expected, bytes, reason))
            return false;
    } else if (compression == "zstd") {
#ifdef BKMTOOL_ZSTD
        if (!unzstdExactly(packed, expected, bytes, reason))
            return false;
#else
        reason = "zstd-compressed layer data, which this build does not read (save the map with zlib or gzip)";
        return false;
#endif
    } else {
        reason = "unknown compression \"" + compression + "\"";
        return false;
    }
    // Raw data of any wrong length and decompressed data that came out short are refused here,
    // before the loop indexes the bytes.
    if (bytes.size() != expected) {
        reason = std::to_string(bytes.size()) + " bytes of layer data, expected " + std::to_string(expected);
        return false;
    }
    gids.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const uint8_t* p = &bytes[k * 4];
        // Built byte by byte, so the result does not depend on the machine's byte order: 2, 1, 0,
        // 0 gives 258.
        gids[k] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    return true;
}
