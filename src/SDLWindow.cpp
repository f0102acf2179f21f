#include "SDLWindow.h"

#include "Debug.h"
#include "XConnection.h"

#include <cstring>
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <string>
#endif

namespace {

// SDL falls back to these when it finds no display: they open nothing anyone can see.
bool showsNothing(const char* driver) {
    return std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

#if defined(__SANITIZE_ADDRESS__)
// Keeps the OpenGL driver's modules mapped after SDL_Quit unloads them, so that the leak check
// at exit can still name the module its one-time state belongs to (and its suppression apply).
void keepGlDriverMapped() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (name.find("_dri.so") != std::string::npos ||
                name.find("libGLX_mesa.so") != std::string::npos)
                dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#endif

} // namespace

SDLWindow::SDLWindow(const char* title, int width, int height, int bpp, bool fullscreen) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        rzFatal() << "Unable to initialize SDL: " << SDL_GetError() << endl;
    } else {
        char driver[32] = "";
        SDL_VideoDriverName(driver, sizeof driver);
        if (showsNothing(driver)) {
            rzFatal() << "Unable to initialize SDL: no display (SDL chose its \"" << driver
                      << "\" video driver, which shows nothing)" << endl;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return;
        }
    }

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The colour depth doubles as the requested depth-buffer size.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, bpp);

    screen = SDL_SetVideoMode(width, height, bpp, videoFlags(fullscreen));
    if (screen == nullptr)
        rzFatal() << "Couldn't set video mode: " << SDL_GetError() << endl;

    SDL_WM_SetCaption(title, "");
    SDL_ShowCursor(SDL_DISABLE);
    SDL_EnableKeyRepeat(300, 40);
    queueOnlyKeyPressesAndQuit();
    if (screen != nullptr) {
        XConnection::watch();
        XConnection::fitFullScreen();
    }
}

SDLWindow::~SDLWindow() {
    SDL_FreeSurface(screen);
#if defined(__SANITIZE_ADDRESS__)
    keepGlDriverMapped();
#endif
    SDL_Quit();
}

void SDLWindow::queueOnlyKeyPressesAndQuit() {
    for (int type = SDL_ACTIVEEVENT; type < SDL_USEREVENT; ++type) {
        if (type != SDL_KEYDOWN && type != SDL_QUIT)
            SDL_EventState(static_cast<Uint8>(type), SDL_IGNORE);
    }
}

Uint32 SDLWindow::videoFlags(bool fullscreen) {
    return fullscreen ? (SDL_OPENGL | SDL_FULLSCREEN) : SDL_OPENGL;
}
