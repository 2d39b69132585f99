// The pieces of comma-separated whole numbers that every CSV reader here
// shares: lines, blanks and one signed 32-bit number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace csvnumbers {

// The line that starts at text[pos], without its LF and a CR before it;
// pos moves past the LF (past the end for a last line without one).
std::string nextLine(const std::string& text, size_t& pos);

// The first position from pos on that is no space or tab.
size_t skipBlanks(const std::string& line, size_t pos);

enum class Scan { Number, NotANumber, OutOfRange };
// A sign ('-' or '+') and decimal digits at line[pos]; pos moves past
// whatever of them is there. Number (value set) when there are digits and
// they fit in 32 signed bits.
Scan scanNumber(const std::string& line, size_t& pos, int32_t& value);

}  // namespace csvnumbers
