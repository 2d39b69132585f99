// Linked into every Windows program of the project, tests included: a
// failed assertion, an abort or a crash must end the process with a report
// on standard error, never wait on a modal box that nobody will close.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>

namespace {

struct QuietFailures {
    QuietFailures()
    {
        _set_error_mode(_OUT_TO_STDERR);
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    }
};

const QuietFailures gQuietFailures;

}  // namespace
