#include "PNGImage.h"

#include "Debug.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace {

GLenum formatOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return GL_LUMINANCE;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return GL_LUMINANCE_ALPHA;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return GL_RGBA;
    default: // RGB; a palette is expanded to RGB before this is asked
        return GL_RGB;
    }
}

} // namespace

PNGImage::PNGImage(const char* path) {
    data = nullptr;

    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        rzError() << "PNG: Failed to open " << path << " for reading\n";
        return;
    }

    // No handlers of our own: libpng reports on stderr and longjmps back to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        rzError() << "PNG: png_create_read_struct() failed\n";
        fclose(file);
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        rzError() << "PNG: png_create_info_struct() failed\n";
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        return;
    }

    // The row table is the one local assigned after setjmp and read after a jump back, so it
    // must be volatile. png, info and file are fixed before setjmp. Nothing below may own a
    // destructor until decoding ends: longjmp would skip it.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        rzError() << "PNG: setjmp() failed\n";
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        free(rows);
        return;
    }

    png_init_io(png, file);
    png_read_info(png, info);

    png_uint_32 headerWidth = 0;
    png_uint_32 headerHeight = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &headerWidth, &headerHeight, &bitDepth, &colorType, nullptr, nullptr,
                 nullptr);

    if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);

    // Display gamma 1.0: a file that states its gamma is linearised, one that does not is kept.
    double fileGamma = 1.0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 1.0, fileGamma);
    else
        png_set_gamma(png, 1.0, 1.0);

    png_read_update_info(png, info);
    colorType = png_get_color_type(png, info);

    rows = static_cast<png_bytep*>(calloc(headerHeight, sizeof(png_bytep)));
    type = formatOf(colorType);
    if (png_get_bit_depth(png, info) == 16)
        sampleType = GL_UNSIGNED_SHORT;
    height = headerHeight;
    width = headerWidth;

    size_t rowBytes = png_get_rowbytes(png, info);
    data = static_cast<unsigned char*>(calloc(height, rowBytes));
    // A small file can claim a picture larger than memory: fail as a decoding error does,
    // rather than decode into a null buffer.
    if (rows == nullptr || data == nullptr)
        png_error(png, "picture too large for memory");
    // The file's top row lands in the buffer's last row: OpenGL puts buffer row 0 at t = 0.
    for (uint32_t i = 0; i < height; ++i)
        rows[height - 1 - i] = data + i * rowBytes;

    png_read_image(png, rows);
    png_read_end(png, info);

    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    fclose(file);
}

PNGImage::~PNGImage() {
    if (data != nullptr)
        free(data);
}
