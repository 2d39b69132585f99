/*
 * Turns a dialog request into one string and back. encode appends the members in a fixed order
 * through putField, numbers as decimal text; decode takes them off the front in that same order.
 * The fields carry no names, so a member added, dropped or moved in one must change alike in the
 * other.
 */
#include "dialog_request.h"

#include <cerrno>
#include <cstdlib>

namespace plat {
namespace dialogs {
namespace {

bool takeNumber(std::string& in, uint64_t& value, uint64_t limit)
{
    std::string field;
    // Digits only, since strtoull would also accept blanks and a sign; 20 digits are enough for
    // UINT64_MAX.
    if (!takeField(in, field) || field.empty() || field.size() > 20
        || field.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    const unsigned long long parsed = std::strtoull(field.c_str(), nullptr, 10);
    if (errno != 0 || parsed > limit)
        return false;
    value = parsed;
    return true;
}

bool takeNumber32(std::string& in, uint32_t& value)
{
    uint64_t wide = 0;
    if (!takeNumber(in, wide, UINT32_MAX))
        return false;
    value = uint32_t(wide);
    return true;
}

}  // namespace

void putField(std::string& out, const std::string& field)
{
    out += std::to_string(field.size());
    out += '\n';
    out += field;
}

bool takeField(std::string& in, std::string& field)
{
    const size_t end = in.find('\n');
    // The first non-digit must be the line feed itself, so "+3" or " 3" is no length.
    if (end == std::string::npos || end == 0 || end > 20 || in.find_first_not_of("0123456789") != end)
        return false;
    errno = 0;
    const unsigned long long length = std::strtoull(in.c_str(), nullptr, 10);
    // Compared with what is left, not added to end, so a huge length cannot wrap around. For
    // "3\nabc1\n7", 6 bytes are left after the line feed; field becomes "abc" and in "1\n7".
    if (errno != 0 || length > in.size() - end - 1)
        return false;
    field = in.substr(end + 1, size_t(length));
    in.erase(0, end + 1 + size_t(length));
    return true;
}

std::string encode(const Request& request)
{
    std::string out;
    putField(out, std::to_string(uint32_t(request.kind)));
    putField(out, std::to_string(request.owner));
    putField(out, request.title);
    putField(out, request.filter);
    putField(out, std::to_string(request.filterIndex));
    putField(out, request.file);
    putField(out, request.initialDir);
    putField(out, std::to_string(request.flags));
    putField(out, request.defExt);
    putField(out, request.text);
    putField(out, request.caption);
    putField(out, std::to_string(request.type));
    return out;
}

bool decode(std::string text, Request& request)
{
    uint32_t kind = 0;
    // Stops at the first bad field, with the earlier members already overwritten; bytes left over
    // at the end also fail.
    const bool whole = takeNumber32(text, kind) && takeNumber(text, request.owner, UINT64_MAX)
                       && takeField(text, request.title) && takeField(text, request.filter)
                       && takeNumber32(text, request.filterIndex) && takeField(text, request.file)
                       && takeField(text, request.initialDir) && takeNumber32(text, request.flags)
                       && takeField(text, request.defExt) && takeField(text, request.text)
                       && takeField(text, request.caption) && takeNumber32(text, request.type) && text.empty();
    if (!whole || kind < uint32_t(Kind::Open) || kind > uint32_t(Kind::Message))
        return false;
    request.kind = Kind(kind);
    return true;
}

}  // namespace dialogs
}  // namespace plat
