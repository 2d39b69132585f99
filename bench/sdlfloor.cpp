// sdlfloor: the least a program can do between an input event and new
// pixels with SDL2: on each key, button or wheel event it fills its whole
// window surface with the next colour and updates the window. The latency
// benchmark's floor (bench/latency.py).
#include <SDL.h>

#include <cstdint>

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("sdlfloor", 0, 0, 1024, 768, SDL_WINDOW_SHOWN);
    if (!window)
        return 1;
    uint8_t shade = 0;
    bool running = true;
    bool repaint = true;
    while (running) {
        if (repaint) {
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (surface) {
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, shade, uint8_t(255 - shade), 128));
                SDL_UpdateWindowSurface(window);
            }
            repaint = false;
        }
        SDL_Event event;
        if (!SDL_WaitEvent(&event))
            break;
        switch (event.type) {
        case SDL_QUIT: running = false; break;
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            shade = uint8_t(shade + 40);
            repaint = true;
            break;
        case SDL_WINDOWEVENT: repaint = repaint || event.window.event == SDL_WINDOWEVENT_EXPOSED; break;
        default: break;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
