#include "TestEngine.h"

#include "DemoDefinition.h"
#include "EngineSetup.h"

#include "Core.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace testengine {

namespace {
// Keeps the GL driver mapped after SDL_Quit, so that leak reports from inside it still name
// its module and the sanitizer's suppressions can match them.
void pinGlDriver() {
    const char* modules[] = {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char* module : modules)
        dlopen(module, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace

void start(const std::string& musicFile) {
    EngineSetup setup;
    // Not "TIRV": end-to-end scripts find the demo's window by that name while these tests run.
    setup.caption = "TIRV test";
    setup.width = demodef::width;
    setup.height = demodef::height;
    setup.bpp = demodef::bpp;
    setup.fullscreen = false;
    setup.musicPath = musicFile;
    startEngine(setup);
    pinGlDriver();
    // Without a window nothing the cases wait for (keys, frames, the clock) ever happens: a case
    // would spin until ctest's timeout instead of failing here, at the cause.
    if (Core::getInstance()->getScreenPointer() == nullptr) {
        std::fprintf(stderr, "testengine: no window could be opened (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset");
        std::_Exit(1);
    }
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

uint32_t pixelAt(int x, int y) {
    std::vector<uint8_t> p = readPixels(x, y, 1, 1);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void drawBoundTextureOverScreen() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const float* corner : corners) {
        glTexCoord2f(corner[0], corner[1]);
        glVertex2f(2 * corner[0] - 1, 2 * corner[1] - 1);
    }
    glEnd();
}

} // namespace testengine
