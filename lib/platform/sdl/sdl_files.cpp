// The SDL backend's file operations beyond the shared ones: the
// executable's folder, read from /proc/self/exe.
#include "../platform.h"

#include <unistd.h>

namespace plat {

std::string executableFolder()
{
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || size_t(length) >= sizeof self)
        return std::string();
    const std::string path(self, size_t(length));
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace plat
