// File changes as another program would make them.
#include "testing_internal.h"

namespace headless {

void reportFileChange(const std::string& path)
{
    detail::markFileChanged(path);
}

int fileWatchCount()
{
    return int(detail::fileWatches().size());
}

}  // namespace headless
