// Helpers shared by the test files.
#pragma once

#include <string>

// A fresh, empty folder for one test; removed with its contents at exit.
std::string makeTempDir();

// Programs started from here on keep their per-user state in dir
// (XDG_STATE_HOME; LOCALAPPDATA on Windows), never in the user's own.
void useStateFolder(const std::string& dir);

// The death-test pattern of a failed JOV_ASSERT of this expression in the
// named source file.
std::string assertionPattern(const std::string& expression, const std::string& sourceFile);

// One or more digits in a death test's expected message: on Windows
// GoogleTest matches with its own simple expressions, which know \d but no
// bracket lists.
#ifdef _WIN32
#define JOV_DIGITS "\\d+"
#else
#define JOV_DIGITS "[0-9]+"
#endif
