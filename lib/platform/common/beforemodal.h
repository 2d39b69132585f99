// The hook a program sets to run before each modal dialog or box.
#pragma once

namespace plat {
namespace detail {

// Runs the hook set by setBeforeModal, unless it is running already.
void beforeModal();

}  // namespace detail
}  // namespace plat
