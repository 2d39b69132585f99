// The clipboard's text rules (platform.h), shared by the backends: the
// length bound both ways, and UTF-8 repaired on the way in and out.
#pragma once

#include "../platform.h"

#include <cstddef>
#include <string>

namespace plat {
namespace cliptext {

// True when the text may be placed: not null, at most kMaxClipboardText
// bytes (no byte past that is read). len receives its length.
bool placeable(const char* utf8, size_t& len);
// The len bytes (a text meant to be placed, or one read from the system)
// as well-formed UTF-8 into utf8. False, utf8 empty, when they or their
// repaired form are longer than kMaxClipboardText.
bool bounded(const char* bytes, size_t len, std::string& utf8);

}  // namespace cliptext
}  // namespace plat
