#include "headless_internal.h"

namespace headless {
namespace detail {

void resetEvents() {}

}  // namespace detail
}  // namespace headless
