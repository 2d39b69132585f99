// Headless file watches: the disk is not watched; a watch is changed only
// when the test controls say its file was (headless::reportFileChange).
#include "headless_internal.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace plat {

struct FileWatch {
    std::string path;
    bool changed = false;
};

}  // namespace plat

namespace headless {
namespace detail {

std::vector<plat::FileWatch*>& fileWatches()
{
    static std::vector<plat::FileWatch*> watches;
    return watches;
}

void markFileChanged(const std::string& path)
{
    for (plat::FileWatch* watch : fileWatches())
        if (watch->path == path)
            watch->changed = true;
}

// The watches belong to their callers and outlive a reset; only what they
// were told goes.
void resetFileWatches()
{
    for (plat::FileWatch* watch : fileWatches())
        watch->changed = false;
}

}  // namespace detail
}  // namespace headless

namespace plat {

FileWatch* watchFile(const char* utf8Path)
{
    if (!utf8Path || !*utf8Path || headless::detail::failing(headless::Fault::WatchFile))
        return nullptr;
    // The folder must exist, as the systems' watches need it to.
    std::filesystem::path folder = std::filesystem::u8path(utf8Path).parent_path();
    if (folder.empty())
        folder = ".";
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return nullptr;
    FileWatch* watch = new FileWatch{utf8Path};
    headless::detail::fileWatches().push_back(watch);
    return watch;
}

bool fileChanged(FileWatch* watch)
{
    if (!watch)
        return false;
    const bool changed = watch->changed;
    watch->changed = false;
    return changed;
}

void unwatchFile(FileWatch* watch)
{
    if (!watch)
        return;
    std::vector<FileWatch*>& watches = headless::detail::fileWatches();
    watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
    delete watch;
}

}  // namespace plat
