// Checks that must stop the program even when a user is watching the window,
// not a terminal: the report goes to standard error and into a message box,
// and the program exits with kFatalExitCode.
//
// Write the condition as a message text joined by && to the test, so that the
// quoted expression carries the message:
//     FATAL_CHECK("Error loading tileset image - Tileset::init()" && loaded);
// FATAL_CHECK_WHY puts a text for the user (what failed and why, UTF-8)
// before the report; it is worked out only when the check fails.
#pragma once

#include <string>

constexpr int kFatalExitCode = 3;

[[noreturn]] void fatalCheckFailed(const char* expression, const char* file, int line,
                                   const std::string& why = std::string());

#define FATAL_CHECK(expression)                                                                                        \
    ((expression) ? static_cast<void>(0) : fatalCheckFailed(#expression, __FILE__, __LINE__))

#define FATAL_CHECK_WHY(expression, why)                                                                               \
    ((expression) ? static_cast<void>(0) : fatalCheckFailed(#expression, __FILE__, __LINE__, (why)))
