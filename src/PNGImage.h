// PNGImage: one PNG file decoded into a bottom-up pixel buffer that glTexImage2D takes as it is
// (palettes, small grey depths and tRNS expanded, the gamma of a gAMA chunk applied; sRGB and
// iCCP alone leave the samples as stored). The file is read from its path (UTF-8) or given as
// the bytes someone already read (a live picture: the bytes its FileWatch took, so what is
// decoded is exactly what was checked whole). Short-lived: Texture makes one, uploads the pixels
// and deletes it. A failed load is logged and leaves no pixels: a decoding error releases the
// buffer it had allocated.
//
// Pictures are refused from their header, before any pixel buffer exists, when a side is longer
// than the caller's maxSide (Texture passes GL_MAX_TEXTURE_SIZE; 0 means no such limit) or when the
// decoded pixels would take more than maxPixelBytes; a file longer than maxFileBytes is refused
// before it is read. A refusal is one error line naming the file and the cause:
//
//     PNGImage image("big.png", 8192); // "PNG: Refused big.png: 30000x30000 pixels, ..."
//     if (image.getData() == nullptr) { /* nothing to upload */ }
#pragma once

#include <GL/gl.h>
#include <cstddef>
#include <cstdint>
#include <string>

class PNGImage {
public:
    // The most one decoded picture may take: 256 MiB, an 8192 x 8192 RGBA picture. The GL driver
    // keeps a second copy while it uploads, so one load peaks near twice this.
    static constexpr size_t maxPixelBytes = size_t(256) << 20;
    // The longest file taken: room for a picture at the pixel bound stored without compression,
    // with its chunks' overhead and the text of a generous metadata chunk.
    static constexpr size_t maxFileBytes = maxPixelBytes + (size_t(64) << 20);

    explicit PNGImage(const char* path, uint32_t maxSide = 0);
    // The bytes of a PNG file; name stands for the file in messages.
    PNGImage(const char* name, const std::string& bytes, uint32_t maxSide = 0);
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
    void decode(const char* name, const std::string& bytes, uint32_t maxSide);

    uint32_t width = 0;
    uint32_t height = 0;
    GLenum type = 0;
    unsigned char* data = nullptr;
    GLenum sampleType = GL_UNSIGNED_BYTE;
};
