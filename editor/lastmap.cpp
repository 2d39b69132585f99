/*
 * Stores one path as a newline-terminated line and reads it back, treating a missing or malformed
 * file as no path.
 */
#include "lastmap.h"

#include "atomicfile.h"
#include "platform/platform.h"

#include <cstdio>

namespace {

// A path longer than this is no path the editor wrote.
constexpr size_t kMaxLine = 4096;

}  // namespace

std::string readLastMap(const std::string& memoryFile)
{
    std::FILE* file = plat::openFile(memoryFile.c_str(), "rb");
    if (!file)
        return std::string();
    // The byte beyond kMaxLine holds the newline, so a 4096-byte path still reads back; a longer
    // line shows no newline and is rejected.
    std::string text(kMaxLine + 1, '\0');
    text.resize(std::fread(&text[0], 1, text.size(), file));
    std::fclose(file);
    const size_t end = text.find('\n');
    // Without a NUL, find gives npos, which is never below end.
    if (end == std::string::npos || end == 0 || text.find('\0') < end)
        return std::string();
    text.resize(end);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

bool writeLastMap(const std::string& memoryFile, const std::string& mapPath, std::string& reason)
{
    if (mapPath.empty() || mapPath.size() > kMaxLine || mapPath.find_first_of("\r\n") != std::string::npos) {
        reason = "the map's path does not fit on one line";
        return false;
    }
    const std::string line = mapPath + "\n";
    return writeFileAtomically(memoryFile, line.data(), line.size(), reason);
}
