// Fuzz target: PNGImage on arbitrary bytes. Besides the sanitizers' checks it asserts what
// Texture relies on when it uploads: a buffer of exactly height rows of width pixels in the
// named format, or no buffer at all.
#include "MemFile.h"
#include "PNGImage.h"

#include <cstdio>
#include <cstdlib>

namespace {

size_t channelsOf(GLenum type) {
    switch (type) {
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_png: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file;
    const std::string& path = file.write(data, size);
    PNGImage image(path.c_str());
    const unsigned char* pixels = image.getData();
    if (pixels == nullptr)
        return 0;
    size_t channels = channelsOf(image.getType());
    if (channels == 0)
        fail("pixels without a GL format");
    if (image.getWidth() == 0 || image.getHeight() == 0)
        fail("pixels for an empty picture");
    size_t sampleBytes = image.getSampleType() == GL_UNSIGNED_SHORT ? 2 : 1;
    size_t rowBytes = image.getWidth() * channels * sampleBytes;
    // The upload reads exactly this much: ASan flags a shorter buffer on the last byte.
    size_t total = rowBytes * image.getHeight();
    volatile unsigned char sink = pixels[0] ^ pixels[total - 1];
    (void)sink;
    return 0;
}
