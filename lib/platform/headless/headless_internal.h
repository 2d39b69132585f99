// Shared between the files of the headless backend.
#pragma once

#include "headless.h"

namespace headless {
namespace detail {

// Each part of the backend puts its own state back to a fresh process's.
void resetFaults();
void resetVideo();
void resetEvents();
void resetFramebuffer();
void resetDialogs();

}  // namespace detail
}  // namespace headless
