// The headless clipboard: one text for the whole process.
#include "../common/cliptext.h"
#include "headless_internal.h"

#include <algorithm>

namespace headless {
namespace detail {

std::string& clipboard()
{
    static std::string text;
    return text;
}

void resetClipboard()
{
    clipboard().clear();
}

}  // namespace detail
}  // namespace headless

namespace plat {

bool setClipboardText(const char* utf8)
{
    size_t len = 0;
    std::string text;
    if (!cliptext::placeable(utf8, len) || !cliptext::bounded(utf8, len, text))
        return false;
    if (headless::detail::failing(headless::Fault::SetClipboardText))
        return false;
    headless::detail::clipboard() = std::move(text);
    return true;
}

bool getClipboardText(std::string& utf8)
{
    utf8.clear();
    if (headless::detail::failing(headless::Fault::GetClipboardText))
        return false;
    // Text ends at its first zero, as the systems' clipboard text does.
    const std::string& held = headless::detail::clipboard();
    return cliptext::bounded(held.data(), std::min(held.find('\0'), held.size()), utf8);
}

}  // namespace plat
