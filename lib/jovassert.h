// Assertions that stay on in every build. A failed one prints the quoted
// expression, the source file and the line on standard error, then aborts.
#pragma once

[[noreturn]] void jovAssertFailed(const char* expression, const char* file, int line);

#define JOV_ASSERT(expression) ((expression) ? static_cast<void>(0) : jovAssertFailed(#expression, __FILE__, __LINE__))
