/*
 * Reports a failed check and ends the program; standard error is written and flushed first, so the
 * report is out before the message box opens.
 */
#include "fatalcheck.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>

void fatalCheckFailed(const char* expression, const char* file, int line, const std::string& why)
{
    const std::string report =
        std::string("Assertion failed: ") + expression + ", file " + file + ", line " + std::to_string(line);
    const std::string text = why.empty() ? report : why + "\n\n" + report;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    plat::messageBox(nullptr, text.c_str(), "Fatal Error", plat::kMbIconError);
    std::exit(kFatalExitCode);
}
