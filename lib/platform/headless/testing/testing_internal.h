// Shared between the files of the headless backend's test controls.
#pragma once

#include "../headless_internal.h"
#include "headless_testing.h"

namespace headless {
namespace detail {

// Each part of the test controls puts its own state back to a fresh
// process's.
void resetFaults();
void resetRecords();
void resetDialogs();

}  // namespace detail
}  // namespace headless
