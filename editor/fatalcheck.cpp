#include "fatalcheck.h"

#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

void fatalCheckFailed(const char* expression, const char* file, int line)
{
    const std::string report =
        std::string("Assertion failed: ") + expression + ", file " + file + ", line " + std::to_string(line);
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
    plat::messageBox(nullptr, report.c_str(), "Fatal Error", plat::kMbIconError);
    std::exit(kFatalExitCode);
}
