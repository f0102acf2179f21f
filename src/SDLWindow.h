// SDLWindow: the demo's OpenGL window through SDL 1.2. Owned by Core; its destructor shuts SDL
// down. A failed SDL_Init or video mode is logged at fatal level and construction goes on
// (screen stays null); so is a video driver that shows nothing (SDL's "offscreen" or "dummy",
// which it picks when it finds no display): the caller decides to end the run.
// On X11 the window also gets XConnection's care: the end of the run when the display is lost,
// and the whole screen in full screen without a window manager.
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
