// The clipboard as another program would fill it.
#include "testing_internal.h"

namespace headless {

void placeClipboard(const std::string& bytes)
{
    detail::clipboard() = bytes;
}

std::string clipboard()
{
    return detail::clipboard();
}

}  // namespace headless
