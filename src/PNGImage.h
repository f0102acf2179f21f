// PNGImage: one PNG file decoded into a bottom-up pixel buffer that glTexImage2D takes as it is
// (palettes, small grey depths and tRNS expanded, the file's gamma applied). Short-lived: Texture
// makes one, uploads the pixels and deletes it. A failed load is logged and leaves no pixels.
#pragma once

#include <GL/gl.h>
#include <cstdint>

class PNGImage {
public:
    explicit PNGImage(const char* path);
    ~PNGImage();

    PNGImage(const PNGImage&) = delete;
    PNGImage& operator=(const PNGImage&) = delete;

    // Rows of the picture, bottom row first, tightly packed; null after a failed load.
    unsigned char* getData() { return data; }
    // GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB or GL_RGBA; 0 if the load ended before the header.
    GLenum getType() { return type; }
    // GL_UNSIGNED_BYTE, or GL_UNSIGNED_SHORT for 16-bit files (most significant byte first).
    GLenum getSampleType() { return sampleType; }
    uint32_t getWidth() { return width; }
    uint32_t getHeight() { return height; }

private:
    uint32_t width = 0;
    uint32_t height = 0;
    GLenum type = 0;
    unsigned char* data = nullptr;
    GLenum sampleType = GL_UNSIGNED_BYTE;
};
