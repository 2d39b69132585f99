// The reset of the whole backend and its test controls.
#include "testing_internal.h"

namespace headless {

void reset()
{
    detail::resetFaults();
    detail::resetVideo();
    detail::resetEvents();
    detail::resetRecords();
    detail::resetDialogs();
    detail::resetClipboard();
    detail::resetFileWatches();
    detail::executableFolder().clear();
}

void setExecutableFolder(const std::string& folder)
{
    detail::executableFolder() = folder;
}

}  // namespace headless
