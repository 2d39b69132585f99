/*
 * Reports a failed JOV_ASSERT, then aborts; abort need not flush streams, hence fflush.
 */
#include "jovassert.h"

#include <cstdio>
#include <cstdlib>

void jovAssertFailed(const char* expression, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}
