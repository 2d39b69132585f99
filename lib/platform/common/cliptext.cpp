/*
 * Holds clipboard text to kMaxClipboardText, checking byte runs both before and after their UTF-8
 * repair.
 */
#include "cliptext.h"

#include "jovutf8.h"

#include <cstring>

namespace plat {
namespace cliptext {

bool placeable(const char* utf8, size_t& len)
{
    len = 0;
    if (!utf8)
        return false;
    // One byte beyond the limit is enough to tell a text that is too long from one that just fits.
    len = strnlen(utf8, kMaxClipboardText + 1);
    return len <= kMaxClipboardText;
}

bool bounded(const char* bytes, size_t len, std::string& utf8)
{
    utf8.clear();
    if (len > kMaxClipboardText)
        return false;
    std::string repaired = utf8::repaired(bytes, len);
    if (repaired.size() > kMaxClipboardText)
        return false;
    utf8 = std::move(repaired);
    return true;
}

}  // namespace cliptext
}  // namespace plat
