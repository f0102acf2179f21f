#include "Variform.h"

#include "Projection.h"

#include <GL/glext.h> // GL_CLAMP_TO_EDGE: OpenGL 1.2, beyond Windows' gl.h
#include <algorithm>
#include <cstdlib>

namespace {
// Four GL_UNSIGNED_INT components a texel.
const size_t bytesPerTexel = 16;
} // namespace

Variform::Variform(int width, int height)
    : width(width), height(height), madeWidth(width), madeHeight(height) {
    data = static_cast<unsigned int*>(
        calloc(static_cast<size_t>(width) * static_cast<size_t>(height), bytesPerTexel));
    savedViewport[0] = savedViewport[1] = savedViewport[2] = savedViewport[3] = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The quad samples only inside [0, 1]; clamping keeps a size that is not a power of two
    // drawable where repeating it is not allowed (WebGL 1).
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The buffer is all zeros, so bytes give the same transparent black as 32-bit components;
    // WebGL accepts no 32-bit integer components for this format.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
}

Variform::~Variform() {
    free(data);
    glDeleteTextures(1, &texture);
}

void Variform::begin(int width, int height) {
    setNewRes(width, height);
    begin();
}

void Variform::begin() {
    glGetIntegerv(GL_VIEWPORT, savedViewport);
    glViewport(0, 0, width, height);
}

void Variform::end() {
    glBindTexture(GL_TEXTURE_2D, texture);
    // The colour of the pass only: a window without alpha bits (the engine asks for none) gives
    // opaque texels either way, and WebGL refuses an RGBA copy from a framebuffer without alpha.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, width, height, 0);
    glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    glLoadIdentity();

    projection::pushUnitOrtho();
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glEnd();
    projection::pop();
}

void Variform::setNewRes(int width, int height) {
    this->width = std::clamp(width, 1, std::max(1, madeWidth));
    this->height = std::clamp(height, 1, std::max(1, madeHeight));
}
