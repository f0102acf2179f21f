// SDLWindow: the demo's OpenGL window through SDL 1.2. Owned by Core; its destructor shuts SDL
// down. A failed SDL_Init or video mode is logged at fatal level and construction goes on
// (screen stays null); so is a video driver that shows nothing (SDL's "offscreen" or "dummy",
// which it picks when it finds no display): the caller decides to end the run.
// On X11 the window also gets XConnection's care: the end of the run when the display is lost,
// and the whole screen in full screen without a window manager.
//
// Input: only key presses and the close request reach the event queue. SDL 1.2 keeps at most 128
// queued events and drops what arrives while the queue is full; with key releases, mouse motion,
// focus and expose events also queued, a long frame (a full-screen toggle, a busy machine) filled
// it with events nobody reads and key presses were lost. Now 128 presses fit into one stall: over
// four seconds of a key held at the fastest keyboard repeat (30 a second).
#pragma once

#include <SDL.h>

class SDLWindow {
public:
    SDLWindow(const char* title, int width, int height, int bpp, bool fullscreen);
    ~SDLWindow();

    SDL_Surface* getScreenPointer() { return screen; }

    // The SDL_SetVideoMode flags for the given full-screen setting.
    static Uint32 videoFlags(bool fullscreen);

    // Turns off queueing of every event type but key presses and the close request (and the
    // user events a program may push). Called by the constructor.
    static void queueOnlyKeyPressesAndQuit();

private:
    SDL_Surface* screen = nullptr;
};
