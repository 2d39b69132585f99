// The key list (editor/keylist.h) written out for the documents: the KEYS
// entries of the manual page and the key list of the Windows README.txt,
// each command in the same words. A template names where the list goes
// with a line of its own, kKeysMarker.
#pragma once

#include <string>

namespace keydocs {

inline constexpr const char* kKeysMarker = "@KEY_LIST@";

// One .TP entry for each command: the keys in bold as the list writes them,
// then the text, bold where it marks a key.
std::string manualEntries();
// One row for each command: the keys indented two blanks, the text in a
// column of its own, wrapped to 78 columns.
std::string readmeRows();

// The template with its marker line replaced by the entries and every
// "@PROJECT_VERSION@" by the version. False when the marker is missing.
bool fillTemplate(const std::string& in, const std::string& entries, const std::string& version, std::string& out);

}  // namespace keydocs
