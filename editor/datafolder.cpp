/*
 * Probes at most two folders for the data files and turns the chosen one into ready paths.
 * findDataFolder looks in the working folder, then beside the executable, and the first candidate
 * with a tileset wins; a missing background never decides. When neither has a tileset, the working
 * folder's paths are returned and the recorded probes become the searched text.
 */
#include "datafolder.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool isFile(const std::string& path)
{
    // The error_code form returns false instead of throwing, so a path that cannot be examined
    // counts as no file.
    std::error_code error;
    return fs::is_regular_file(fs::u8path(path), error);
}

bool sameFolder(const std::string& a, const std::string& b)
{
    std::error_code error;
    return fs::equivalent(fs::u8path(a), fs::u8path(b), error);
}

// A folder's data paths: prefix "" is the working folder.
struct Candidate {
    std::string prefix;
    bool tileset;
    bool background;
};

Candidate look(const std::string& prefix)
{
    return {prefix, isFile(prefix + kTilesetPath), isFile(prefix + kBackgroundPath)};
}

DataFolder dataIn(const std::string& prefix)
{
    return {prefix + kTilesetPath, prefix + kBackgroundPath, prefix + kMapsFolder, std::string()};
}

std::string lacks(const Candidate& candidate)
{
    std::string text = absolutePath(candidate.prefix.empty() ? "." : candidate.prefix);
    if (!candidate.tileset && !candidate.background)
        return text + " (no " + kTilesetPath + ", no " + kBackgroundPath + ")";
    if (!candidate.tileset)
        return text + " (no " + kTilesetPath + ")";
    if (!candidate.background)
        return text + " (no " + kBackgroundPath + ")";
    return text;
}

}  // namespace

std::string absolutePath(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::u8path(path), error);
    if (error)
        return path;
    std::string text = absolute.lexically_normal().u8string();
    // Normalizing "/home/map/." leaves "/home/map/", so the trailing separator is cut; the size
    // test keeps the root "/" whole.
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    return text;
}

DataFolder findDataFolder(const std::string& executableFolder)
{
    std::vector<Candidate> candidates{look("")};
    if (!executableFolder.empty() && !sameFolder(".", executableFolder)) {
        const char last = executableFolder.back();
        // The data paths are appended directly, so the prefix must end in a separator: "/opt/app"
        // becomes "/opt/app/", giving "/opt/app/tiles/worldtile.png".
        candidates.push_back(look(executableFolder + (last == '/' || last == '\\' ? "" : "/")));
    }
    for (const Candidate& candidate : candidates)
        if (candidate.tileset)
            return dataIn(candidate.prefix);
    DataFolder data = dataIn("");
    data.searched = lacks(candidates[0]);
    if (candidates.size() > 1)
        data.searched += ", and beside the program in " + lacks(candidates[1]);
    return data;
}
