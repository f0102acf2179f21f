#include "SDLWindow.h"

#include "Debug.h"

SDLWindow::SDLWindow(const char* title, int width, int height, int bpp, bool fullscreen) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        rzFatal() << "Unable to initialize SDL: " << SDL_GetError() << endl;

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The colour depth doubles as the requested depth-buffer size.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bpp);

    screen = SDL_SetVideoMode(width, height, bpp, videoFlags(fullscreen));
    if (screen == nullptr)
        rzFatal() << "Couldn't set video mode: " << SDL_GetError() << endl;

    SDL_WM_SetCaption(title, "");
    SDL_ShowCursor(SDL_DISABLE);
    SDL_EnableKeyRepeat(300, 40);
}

SDLWindow::~SDLWindow() {
    SDL_FreeSurface(screen);
    SDL_Quit();
}

Uint32 SDLWindow::videoFlags(bool fullscreen) {
    return fullscreen ? (SDL_OPENGL | SDL_FULLSCREEN) : SDL_OPENGL;
}
