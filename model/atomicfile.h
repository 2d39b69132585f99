// Replacing a file so that it is either the old one or the complete new one.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <string>

// Writes size bytes to a temporary file beside path, flushes it to disk and
// puts it in path's place in one step (the platform layer's replaceFile).
// On failure path is left as it was, the temporary file is removed, and
// error says why (the system's text). textMode: line ends as the system
// writes them in text files. A path that is a symbolic link is written at
// the file the link names (the temporary beside that file), so the link
// stays a link.
inline bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error,
                                bool textMode = false)
{
    return plat::replaceFile(path.c_str(), data, size, textMode, error);
}
