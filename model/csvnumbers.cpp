/*
 * Cuts CSV text into lines and reads one signed 32-bit number at a time, while the caller holds
 * the position that each scan moves forward.
 */
#include "csvnumbers.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace csvnumbers {

std::string nextLine(const std::string& text, size_t& pos)
{
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
        end = text.size();
    std::string line = text.substr(pos, end - pos);
    // Without an LF this becomes text.size() + 1, so a caller compares pos with the size before
    // asking again: substr throws past the end.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

size_t skipBlanks(const std::string& line, size_t pos)
{
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    return pos;
}

Scan scanNumber(const std::string& line, size_t& pos, int32_t& value)
{
    const size_t start = pos;
    if (pos < line.size() && (line[pos] == '-' || line[pos] == '+'))
        ++pos;
    const size_t digits = pos;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9')
        ++pos;
    if (pos == digits)
        return Scan::NotANumber;
    // strtoll reports overflow through errno and leaves it alone on success, so an ERANGE from an
    // earlier call has to be cleared first.
    errno = 0;
    const long long number = std::strtoll(line.c_str() + start, nullptr, 10);
    if (errno == ERANGE || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return Scan::OutOfRange;
    value = int32_t(number);
    return Scan::Number;
}

}  // namespace csvnumbers
