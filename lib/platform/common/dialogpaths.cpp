/*
 * Turns what a user types or picks in a file dialog into usable paths and patterns, by text alone.
 * parseFilter splits the dialog's filter into entries, whose patterns caselessPattern can widen to
 * both cases. On the way out, resolveTypedName makes a typed name absolute, withDefaultExtension
 * completes it and copyChosenPath hands it to the caller's buffer. No state is kept between calls.
 */
#include "dialogpaths.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace detail {
namespace {

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 characters pass through intact.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string withDefaultExtension(const FileDialog& dialog, std::string path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only after the last slash: in "/maps.old/town" the dot is at 5 and the slash at
    // 9, so the extension is still added. A leading or trailing dot in the name counts as an
    // extension.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (dialog.defExt && *dialog.defExt && !hasExtension)
        path += std::string(".") + dialog.defExt;
    return path;
}

bool copyChosenPath(FileDialog& dialog, const std::string& path)
{
    if (!dialog.file || dialog.maxFile == 0)
        return false;
    // The terminating zero needs a byte too: a path of 259 bytes fits a buffer of 260, one of 260
    // does not.
    if (path.size() + 1 > dialog.maxFile) {
        dialog.file[0] = '\0';
        return false;
    }
    std::memcpy(dialog.file, path.c_str(), path.size() + 1);
    return true;
}

std::vector<FilterEntry> parseFilter(const char* filter)
{
    std::vector<FilterEntry> entries;
    while (filter && filter[0]) {
        const char* name = filter;
        const char* patterns = name + std::strlen(name) + 1;
        if (!patterns[0])
            break;
        FilterEntry entry{name, {}};
        const std::string all = patterns;
        size_t start = 0;
        // For "*.bkm; *.txt" the first part ends at 5 and the second at 12, the text's length;
        // start then becomes 13 and the loop stops. Without the min, npos + 1 would wrap to 0 and
        // the loop would never end.
        while (start <= all.size()) {
            const size_t end = std::min(all.find(';', start), all.size());
            const std::string part = trimmed(all.substr(start, end - start));
            if (!part.empty())
                entry.patterns.push_back(part);
            start = end + 1;
        }
        entries.push_back(entry);
        // Steps over the zero that ends the patterns, to the next name or to the final zero that
        // ends the list.
        filter = patterns + std::strlen(patterns) + 1;
    }
    return entries;
}

std::string caselessPattern(const std::string& pattern)
{
    std::string result;
    bool inClass = false;
    for (const char c : pattern) {
        const char lower = lowerAscii(c);
        const char upper = upperAscii(c);
        if (c == '[')
            inClass = true;
        else if (c == ']')
            inClass = false;
        // Equal cases mean the character is not a letter, so it is copied as is, brackets
        // included. "[ab].c" becomes "[aAbB].[cC]": inside a class the pair is added without
        // brackets of its own.
        if (lower == upper)
            result += c;
        else if (inClass)
            result += std::string() + lower + upper;
        else
            result += std::string("[") + lower + upper + "]";
    }
    return result;
}

std::string resolveTypedName(const std::string& text, const std::string& home, const std::string& folder)
{
    std::string path = text;
    // Only "~" alone or before a slash means home; a name such as "~old" is treated as an ordinary
    // relative one.
    if (path == "~" || path.compare(0, 2, "~/") == 0)
        path = home + path.substr(1);
    if (path.empty() || path[0] != '/') {
        if (folder.empty() || folder[0] != '/')
            return std::string();
        path = folder + "/" + path;
    }
    // Works on the text only, so symbolic links are not followed. "../b//c.txt" in "/home/a"
    // becomes "/home/a/../b//c.txt", the ".." removes "a", and the result is "/home/b/c.txt".
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            // At the root there is nothing to remove, so "/.." stays "/".
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? std::string("/") : result;
}

}  // namespace detail
}  // namespace plat
