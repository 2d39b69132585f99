#include "headless_internal.h"

namespace headless {
namespace detail {

void resetVideo() {}

}  // namespace detail
}  // namespace headless
