// Checks that must stop the program even when a user is watching the window,
// not a terminal: the report goes to standard error and into a message box,
// and the program exits with kFatalExitCode.
//
// Write the condition as a message text joined by && to the test, so that the
// quoted expression carries the message:
//     FATAL_CHECK("Error loading tileset image - Tileset::init()" && loaded);
#pragma once

constexpr int kFatalExitCode = 3;

[[noreturn]] void fatalCheckFailed(const char* expression, const char* file, int line);

#define FATAL_CHECK(expression)                                                                                        \
    ((expression) ? static_cast<void>(0) : fatalCheckFailed(#expression, __FILE__, __LINE__))
