// The headless file operations the system does not share: the executable's
// folder is whatever the test controls name, none at first.
#include "headless_internal.h"

namespace headless {
namespace detail {

std::string& executableFolder()
{
    static std::string folder;
    return folder;
}

}  // namespace detail
}  // namespace headless

namespace plat {

std::string executableFolder()
{
    return headless::detail::executableFolder();
}

}  // namespace plat
