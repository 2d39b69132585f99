// The memory of a working folder: the map last opened or saved there, kept
// in a small file of the launcher's choosing, so the next start in that
// folder can open it again.
#pragma once

#include <string>

// The map path the file names; empty when there is no file or it names none.
std::string readLastMap(const std::string& memoryFile);
// Records the map path (as the editor opened or saved it). False with
// reason when it could not, or when the path cannot be kept on one line.
bool writeLastMap(const std::string& memoryFile, const std::string& mapPath, std::string& reason);
