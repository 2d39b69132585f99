// UTF-8 text: every string the library, its backends and the editor draw
// or show is UTF-8. Bytes that are no UTF-8 read as U+FFFD, one for each
// maximal subpart of an ill-formed sequence (the longest start of a
// well-formed sequence that is there, or else a single byte).
#pragma once

#include <cstddef>
#include <string>

namespace utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at text[pos] (pos < len); pos moves past it.
char32_t next(const char* text, size_t len, size_t& pos);
// Every code point of the len bytes at text.
std::u32string decode(const char* text, size_t len);
// Appends the code point's UTF-8 form; a surrogate or a value above
// U+10FFFF goes in as U+FFFD.
void append(std::string& out, char32_t code);
// The text as well-formed UTF-8, each ill-formed part replaced by U+FFFD.
std::string repaired(const char* text, size_t len);

}  // namespace utf8
