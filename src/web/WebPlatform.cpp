// Where SDL 1.2 in the browser must act differently from the desktop, web build only. The linker
// routes the engine's calls here (-Wl,--wrap=..., see scripts/build-web.sh); the engine's
// sources stay as they are.
//
// - SDL_GL_SwapBuffers: the browser shows the canvas only when control returns to it. The swap
//   therefore yields until the next animation frame (with ASYNCIFY), so the engine's endless
//   main loop draws once per display frame, as a swap with vertical sync does on the desktop.
// - SDL_WM_ToggleFullScreen: Emscripten's asks for full screen with pointer lock; the demo wants
//   the page's stage in full screen and the pointer free.
// - exit: inside a frame the runtime is still kept alive by SDL's audio timers, so a plain exit
//   would neither shut it down nor tell the page. A forced exit runs the at-exit release (as on
//   the desktop), stops the runtime and reports the status to the page (Module.onExit).
// - glGetError: every call waits for the browser's GPU process to finish all drawing so far
//   (measured: most of each frame). GL error flags stay set until read, so asking once a second
//   still reports every kind of error that happened, a little later, without that wait in the
//   other frames.
// - SDL_CloseAudio: Web Audio keeps playing what SDL has already scheduled; closing the sound
//   layer silences it at once (the end of the demo, Escape, the at-exit release).
#include "Core.h"
#include "Music.h"

#include <SDL.h>
#include <emscripten.h>

#include <GL/gl.h>

namespace {
const double glErrorCheckIntervalMs = 1000.0;
double lastGlErrorCheckMs = -glErrorCheckIntervalMs;
} // namespace

extern "C" {
GLenum __real_glGetError(void);
void __real_SDL_GL_SwapBuffers(void);
void __real_SDL_CloseAudio(void);
// web/library_tirv.js
void tirv_web_wait_frame(void);
void tirv_web_toggle_fullscreen(void);
void tirv_web_audio_stop(void);

void __wrap_SDL_GL_SwapBuffers(void) {
    __real_SDL_GL_SwapBuffers();
    tirv_web_wait_frame();
}

int __wrap_SDL_WM_ToggleFullScreen(SDL_Surface*) {
    tirv_web_toggle_fullscreen();
    return 1;
}

GLenum __wrap_glGetError(void) {
    double now = emscripten_get_now();
    if (now - lastGlErrorCheckMs < glErrorCheckIntervalMs)
        return GL_NO_ERROR;
    lastGlErrorCheckMs = now;
    return __real_glGetError();
}

[[noreturn]] void __wrap_exit(int status) {
    emscripten_force_exit(status);
    __builtin_unreachable();
}

void __wrap_SDL_CloseAudio(void) {
    __real_SDL_CloseAudio();
    tirv_web_audio_stop();
}

// For the page (and its tests): the music position the demo's timeline follows, or 0 when the
// program plays no music. Called between frames, never inside one.
EMSCRIPTEN_KEEPALIVE unsigned tirv_web_music_ms(void) {
    Music* music = Core::getInstance()->getMusic();
    return music ? music->getTime() : 0;
}
}
