// The two ways the POSIX replaceFile writes its temporary: an unnamed file
// (O_TMPFILE) given a name only once it is complete, or, where the file
// system has no unnamed files, a named one from the start.
#pragma once

#include <cstddef>
#include <string>

namespace plat {
namespace files {

enum class Temporary { Unnamed, Named };

// replaceFile with the way chosen; Unnamed takes Named where the file
// system cannot make an unnamed file.
// folder: null to flush the folder here, otherwise it receives the folder
// the caller must flush.
bool replaceFileUsing(Temporary temporary, const char* path, const void* data, size_t size, std::string& error,
                      std::string* folder = nullptr);

// Seconds a temporary of a save must have been left untouched before a
// later save beside it takes it for the leftover of a crash and removes it.
constexpr long kStaleTemporarySeconds = 10 * 60;

}  // namespace files
}  // namespace plat
