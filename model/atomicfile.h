// Replacing a file so that it is either the old one or the complete new one.
#pragma once

#include <cstddef>
#include <string>

// Writes size bytes to a temporary file beside path, flushes it to disk and
// renames it over path in one step. On failure path is left as it was, the
// temporary file is removed, and error says why (the system's text). A path
// that is a symbolic link is written at the file the link names (the
// temporary beside that file), so the link stays a link.
bool writeFileAtomically(const std::string& path, const void* data, size_t size, std::string& error);
