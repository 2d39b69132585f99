// The clipboard through SDL: on X11 SDL owns the selection with a window of
// its own and answers other programs' requests while events are pumped.
#include "../common/cliptext.h"
#include "sdl_internal.h"

#include <cstring>

namespace plat {

bool setClipboardText(const char* utf8)
{
    size_t len = 0;
    std::string text;
    if (!cliptext::placeable(utf8, len) || !cliptext::bounded(utf8, len, text) || !sdl::ensureVideo())
        return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

bool getClipboardText(std::string& utf8)
{
    utf8.clear();
    if (!sdl::ensureVideo())
        return false;
    if (!SDL_HasClipboardText())
        return true;
    char* held = SDL_GetClipboardText();
    if (!held)
        return false;
    const bool read = cliptext::bounded(held, strnlen(held, kMaxClipboardText + 1), utf8);
    SDL_free(held);
    return read;
}

}  // namespace plat
