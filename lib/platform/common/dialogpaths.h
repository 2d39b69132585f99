// What every backend's file dialogs do with names and filters, as plain
// functions of their arguments (no display, no file system; handBackPath
// alone may show a box).
#pragma once

#include "../platform.h"

#include <string>
#include <vector>

namespace plat {
namespace detail {

// The path with ".defExt" appended when its last component has no
// extension and the dialog names a default one.
std::string withDefaultExtension(const FileDialog& dialog, std::string path);

// Copies the chosen path into the dialog's buffer. A path that does not fit
// (terminating zero included) is refused: the buffer then holds an empty
// name and the result is false; it is never truncated.
bool copyChosenPath(FileDialog& dialog, const std::string& path);
// copyChosenPath, and a refusal is explained in a message box captioned
// with the dialog's title. Inline, so that the dialog program, which shows
// boxes itself, links these rules without the backend's message box.
inline bool handBackPath(FileDialog& dialog, const std::string& path)
{
    if (copyChosenPath(dialog, path))
        return true;
    if (dialog.file && dialog.maxFile > 0)
        messageBox(dialog.owner, "The chosen path is too long.", dialog.title, kMbIconError);
    return false;
}

// One entry of a dialog filter: its name and its patterns (split at ';',
// blanks around them dropped, empty ones left out).
struct FilterEntry {
    std::string name;
    std::vector<std::string> patterns;
};
// The (name, patterns) pairs of a filter: NUL-ended texts ended by one more
// NUL. A name without patterns ends the list.
std::vector<FilterEntry> parseFilter(const char* filter);

// A pattern that matches names regardless of case, for file choosers that
// compare case-sensitively: "*.bkm" becomes "*.[bB][kK][mM]"; inside a
// bracket class both cases join the class.
std::string caselessPattern(const std::string& pattern);

// A name typed into a file dialog as an absolute path: "~" and "~/..." are
// in home; anything else not absolute is relative to folder. "." and ".."
// components and repeated slashes are resolved. Empty when a relative name
// has no folder to be relative to.
std::string resolveTypedName(const std::string& text, const std::string& home, const std::string& folder);

}  // namespace detail
}  // namespace plat
