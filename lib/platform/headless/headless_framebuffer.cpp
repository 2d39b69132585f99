#include "headless_internal.h"

namespace headless {
namespace detail {

void resetFramebuffer() {}

}  // namespace detail
}  // namespace headless

namespace plat {
namespace detail {

// Placeholder until the window surface exists.
void presentToWindow(NativeWindow*, const Bitmap&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace detail
}  // namespace plat
