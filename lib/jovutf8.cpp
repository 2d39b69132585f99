#include "jovutf8.h"

#include <cstdint>

namespace utf8 {
namespace {

// The well-formed sequences by their first byte: how many bytes follow, and
// the range the second byte must lie in (every later one is 0x80-0xBF). The
// narrowed ranges keep out overlong forms, surrogates and values above
// U+10FFFF.
struct Lead {
    uint8_t first, last;
    int trail;
    uint8_t low, high;
};
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

}  // namespace

char32_t next(const char* text, size_t len, size_t& pos)
{
    const uint8_t first = uint8_t(text[pos++]);
    if (first < 0x80)
        return first;
    for (const Lead& lead : kLeads) {
        if (first < lead.first || first > lead.last)
            continue;
        char32_t code = first & (0x3F >> lead.trail);
        uint8_t low = lead.low;
        uint8_t high = lead.high;
        for (int i = 0; i < lead.trail; ++i) {
            // A byte out of range ends the subpart; it starts the next one.
            if (pos >= len || uint8_t(text[pos]) < low || uint8_t(text[pos]) > high)
                return kReplacement;
            code = code << 6 | (uint8_t(text[pos++]) & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        return code;
    }
    return kReplacement;  // a continuation byte, or one that starts no sequence
}

std::u32string decode(const char* text, size_t len)
{
    std::u32string codes;
    for (size_t pos = 0; pos < len;)
        codes.push_back(next(text, len, pos));
    return codes;
}

void append(std::string& out, char32_t code)
{
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = kReplacement;
    if (code < 0x80) {
        out.push_back(char(code));
        return;
    }
    // The lead byte's marker and the number of continuation bytes.
    const int trail = code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
    const uint8_t marker = trail == 1 ? 0xC0 : trail == 2 ? 0xE0 : 0xF0;
    out.push_back(char(marker | (code >> (6 * trail))));
    for (int i = trail - 1; i >= 0; --i)
        out.push_back(char(0x80 | ((code >> (6 * i)) & 0x3F)));
}

std::string repaired(const char* text, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t pos = 0; pos < len;)
        append(out, next(text, len, pos));
    return out;
}

}  // namespace utf8
