/*
 * Makes temporary folders, remembered in a file-level list whose destructor deletes them at exit,
 * builds the pattern for an assertion's failure message, and points the per-user state variable at
 * a folder.
 */
#include "testsupport.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

struct TempDirs {
    std::vector<std::string> paths;
    ~TempDirs()
    {
        // The discarded error code keeps one folder that cannot be removed from stopping the rest.
        for (const std::string& path : paths) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

TempDirs gTempDirs;

}  // namespace

std::string makeTempDir()
{
    // A new folder of a random name, made by this call and no other.
    static std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = (base / ("jovtest-" + std::to_string(random() % 1000000000u))).string();
        std::error_code error;
        // False also when the name already exists, so a collision draws again and only folders
        // made here are listed for deletion.
        if (std::filesystem::create_directory(path, error)) {
            gTempDirs.paths.push_back(path);
            return path;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string assertionPattern(const std::string& expression, const std::string& sourceFile)
{
    // Makes operators match literally: "a+b" becomes "a\+b".
    auto escaped = [](const std::string& text) {
        std::string result;
        for (char c : text) {
            if (std::string("()[]{}.*+?^$|\\").find(c) != std::string::npos)
                result += '\\';
            result += c;
        }
        return result;
    };
    // The unescaped ".*" accepts whatever directory precedes the file name.
    return "Assertion failed: " + escaped(expression) + ", file .*" + escaped(sourceFile) + ", line " JOV_DIGITS;
}

void useStateFolder(const std::string& dir)
{
#ifdef _WIN32
    _putenv_s("LOCALAPPDATA", dir.c_str());
#else
    // The 1 overwrites a value already set.
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
#endif
}
