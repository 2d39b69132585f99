/*
 * Makes temporary folders that last until the program's static objects are destroyed, and builds a
 * regular expression matching the message of a failed assertion.
 */
#include "testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs()
    {
        for (const std::string& path : paths) {
            std::error_code ignored;
            // The overload with an error code does not throw for a folder it cannot remove; an
            // exception leaving a destructor would end the program.
            std::filesystem::remove_all(path, ignored);
        }
    }
};

TempDirs gTempDirs;

}  // namespace

std::string makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "jovtest-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    gTempDirs.paths.push_back(pattern);
    return pattern;
}

std::string assertionPattern(const std::string& expression, const std::string& sourceFile)
{
    auto escaped = [](const std::string& text) {
        std::string result;
        for (char c : text) {
            // A backslash makes each special character literal: a[i] becomes a\[i\].
            if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos)
                result += '\\';
            result += c;
        }
        return result;
    };
    return "Assertion failed: " + escaped(expression) + ", file .*" + escaped(sourceFile) + ", line [0-9]+";
}
