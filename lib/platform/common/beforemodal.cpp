/*
 * Keeps one hook with its context and runs it on request; while it runs, gRunning makes a nested
 * request return at once.
 */
#include "beforemodal.h"

#include "../platform.h"

namespace {

void (*gHook)(void*) = nullptr;
void* gContext = nullptr;
bool gRunning = false;

}  // namespace

namespace plat {

void setBeforeModal(void (*hook)(void* context), void* context)
{
    gHook = hook;
    gContext = context;
}

namespace detail {

void beforeModal()
{
    if (!gHook || gRunning)
        return;
    gRunning = true;
    gHook(gContext);
    gRunning = false;
}

}  // namespace detail
}  // namespace plat
