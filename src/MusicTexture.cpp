/*
 * Owns one GL texture name and fills it from MusicAnalysis. The constructor uploads the whole
 * image with its parameters once; update then uploads only the pixels, and only when
 * analysis.update reports new rows.
 */
#include "MusicTexture.h"

#include <GL/gl.h>
#include <GL/glext.h> // GL_CLAMP_TO_EDGE: OpenGL 1.2, beyond Windows' gl.h

// Each analysis row is uploaded as one byte per texel, so both widths must be equal.
static_assert(MusicTexture::width == MusicAnalysis::width, "one byte per texel of a row");

MusicTexture::MusicTexture(const std::string& musicPath) : analysis(musicPath) {
    GLuint name = 0;
    glGenTextures(1, &name);
    id = name;
    upload(true);
}

MusicTexture::~MusicTexture() {
    GLuint name = id;
    glDeleteTextures(1, &name);
}

void MusicTexture::update(unsigned musicMs) {
    if (analysis.update(musicMs))
        upload(false);
}

void MusicTexture::upload(bool whole) {
    GLint found = 0;
    // The previous 2D binding is saved here and restored after the upload, so the caller's bound
    // texture stays bound.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &found);
    glBindTexture(GL_TEXTURE_2D, id);
    if (whole) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE,
                     GL_UNSIGNED_BYTE, analysis.rows());
    } else {
        // Later uploads replace only the pixels and keep the storage and parameters set at
        // construction.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                        analysis.rows());
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(found));
}
