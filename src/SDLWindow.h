// SDLWindow: the demo's OpenGL window through SDL 1.2. Owned by Core; its destructor shuts SDL
// down. A failed SDL_Init or video mode is logged at fatal level and construction goes on
// (screen stays null).
#pragma once

#include <SDL.h>

class SDLWindow {
public:
    SDLWindow(const char* title, int width, int height, int bpp, bool fullscreen);
    ~SDLWindow();

    SDL_Surface* getScreenPointer() { return screen; }

    // The SDL_SetVideoMode flags for the given full-screen setting.
    static Uint32 videoFlags(bool fullscreen);

private:
    SDL_Surface* screen = nullptr;
};
