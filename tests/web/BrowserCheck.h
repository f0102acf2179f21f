// BrowserCheck: what the browser tests (tests/web/test_*.cpp) share: the page's GL canvas, a
// check that prints "FAIL: what" and counts, and the end that prints "NAME: N failures" and
// exits with the count, which tests/web/e2e.cjs reads from the page (tests/web/page.html.in).
// The browser's main thread only.
//
//     int main(int, char**) {
//         browsercheck::openCanvas(640, 480);
//         browsercheck::expect(glGetError() == GL_NO_ERROR, "no GL error");
//         browsercheck::finish("glstate");
//     }
#pragma once

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace browsercheck {

inline int failures = 0;

inline void expect(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("FAIL: %s\n", what.c_str());
        ++failures;
    }
}

// A GL context on the page's canvas, its viewport the whole canvas; exits with 100 without one.
inline void openCanvas(int width, int height) {
    SDL_Init(SDL_INIT_VIDEO);
    if (SDL_SetVideoMode(width, height, 16, SDL_OPENGL) == nullptr) {
        std::printf("FAIL: no GL context\n");
        std::exit(100);
    }
    glViewport(0, 0, width, height);
}

[[noreturn]] inline void finish(const char* name) {
    std::printf("%s: %d failures\n", name, failures);
    std::exit(failures);
}

} // namespace browsercheck
