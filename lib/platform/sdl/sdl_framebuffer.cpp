// SDL2 backend: to be written
