// The web build's client-side GL state record (src/web/WebGLState.cpp) against the browser's
// real GL: each case changes state the engine's way, saves and restores it with the attribute
// stacks, then asks the real GL (through the unwrapped calls, or by drawing and reading pixels)
// whether it is back. Built by web/CMakeLists.txt, run in headless Chromium by tests/web/e2e.cjs;
// prints one line per failed check and "glstate: N failures" at the end, exits with that count.
#include "BrowserCheck.h"
#include "Scene.h"

#include <GL/gl.h>
#include <SDL.h>
#include <cstdio>
#include <cstdlib>

extern "C" void __real_glGetIntegerv(GLenum pname, GLint* params);
extern "C" GLenum __real_glGetError(void);

namespace {

using browsercheck::expect;
// WebGL knows the blend factors only by their OpenGL 1.4 names.
const GLenum blendSrcRgb = 0x80C9;
const GLenum blendDstRgb = 0x80C8;

GLint realInteger(GLenum pname) {
    GLint values[4] = {0, 0, 0, 0};
    __real_glGetIntegerv(pname, values);
    return values[0];
}

// The colour an untextured, unblended full-screen quad comes out with: the current colour.
void drawnColour(unsigned char rgb[3]) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(-1, 1);
    glVertex2f(1, 1);
    glVertex2f(1, -1);
    glEnd();
    unsigned char rgba[4];
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    rgb[0] = rgba[0];
    rgb[1] = rgba[1];
    rgb[2] = rgba[2];
}

void enables() {
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glPopAttrib();
    expect(glIsEnabled(GL_BLEND), "enable bit: blending back on");
    expect(!glIsEnabled(GL_DEPTH_TEST), "enable bit: depth test back off");
    expect(!glIsEnabled(GL_CULL_FACE), "enable bit: a cap first touched after the push is off");
    glDisable(GL_BLEND);
}

void currentColour() {
    glColor3f(1.0f, 0.0f, 0.0f);
    glPushAttrib(GL_CURRENT_BIT);
    glColor3ub(0, 255, 0);
    glPopAttrib();
    unsigned char rgb[3];
    drawnColour(rgb);
    expect(rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0, "current bit: red again");
    glPushAttrib(GL_CURRENT_BIT);
    glColor4f(0.0f, 0.0f, 1.0f, 0.5f);
    glPopAttrib();
    drawnColour(rgb);
    expect(rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0,
           "current bit: red after a four-part colour");
    glColor3f(1, 1, 1);
}

void colourBuffer() {
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(1.0f, 1.0f, 0.0f, 0.0f);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_BLEND);
    glPopAttrib();
    expect(realInteger(blendSrcRgb) == GL_SRC_ALPHA, "colour buffer bit: blend source");
    expect(realInteger(blendDstRgb) == GL_ONE_MINUS_SRC_ALPHA, "colour buffer bit: blend dest");
    expect(!glIsEnabled(GL_BLEND), "colour buffer bit: blending off again");
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char rgba[4];
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    expect(rgba[0] == 0 && rgba[1] == 0 && rgba[2] == 255, "colour buffer bit: clear colour");
}

void viewportAndNesting() {
    glViewport(0, 0, 640, 480);
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(0, 0, 320, 240);
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glViewport(10, 10, 80, 60);
    glMatrixMode(GL_PROJECTION);
    GLint recorded[4];
    glGetIntegerv(GL_VIEWPORT, recorded);
    GLint real[4];
    __real_glGetIntegerv(GL_VIEWPORT, real);
    expect(recorded[0] == real[0] && recorded[1] == real[1] && recorded[2] == real[2] &&
               recorded[3] == real[3],
           "glGetIntegerv(GL_VIEWPORT) answers what the GL has");
    glPopAttrib();
    __real_glGetIntegerv(GL_VIEWPORT, real);
    expect(real[2] == 320 && real[3] == 240, "nested pop: the inner viewport");
    expect(realInteger(GL_MATRIX_MODE) == GL_MODELVIEW, "transform bit: model-view again");
    glPopAttrib();
    __real_glGetIntegerv(GL_VIEWPORT, real);
    expect(real[2] == 640 && real[3] == 480, "outer pop: the outer viewport");
}

void textureBinding() {
    GLuint names[2];
    glGenTextures(2, names);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    glPushAttrib(GL_TEXTURE_BIT);
    glBindTexture(GL_TEXTURE_2D, names[1]);
    glPopAttrib();
    expect(realInteger(GL_TEXTURE_BINDING_2D) == static_cast<GLint>(names[0]),
           "texture bit: the first texture bound again");
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(2, names);
}

void pixelStore() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    expect(realInteger(GL_UNPACK_ALIGNMENT) == 1, "pixel store: set inside");
    glPopClientAttrib();
    expect(realInteger(GL_UNPACK_ALIGNMENT) == 4, "pixel store: alignment 4 again");
}

// The engine's own pairing: everything a scene changes between init and deinit comes back.
void sceneInitAndDeinit() {
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
    Scene scene;
    scene.init();
    glEnable(GL_BLEND);
    glClearColor(1, 1, 1, 0);
    glViewport(0, 0, 16, 16);
    scene.deinit();
    expect(!glIsEnabled(GL_BLEND), "scene deinit: blending off again");
    GLint real[4];
    __real_glGetIntegerv(GL_VIEWPORT, real);
    expect(real[2] == 640 && real[3] == 480, "scene deinit: the viewport again");
}

} // namespace

int main(int, char**) {
    browsercheck::openCanvas(640, 480);
    enables();
    currentColour();
    colourBuffer();
    viewportAndNesting();
    textureBinding();
    pixelStore();
    sceneInitAndDeinit();
    expect(__real_glGetError() == GL_NO_ERROR, "no GL error");
    browsercheck::finish("glstate");
}
