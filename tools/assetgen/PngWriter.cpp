/*
 * Checks that the pixel buffer matches the stated size, then streams it row by row through libpng
 * into a file at the highest compression level with every row filter allowed. Every failure prints
 * a message to standard error and returns false.
 */
#include "PngWriter.h"

#include <png.h>

#include <cstdio>

bool PngWriter::write(const std::string& path, int width, int height, int channels,
                      const std::vector<uint8_t>& pixels) {
    // Only RGB or RGBA is accepted, and the buffer must hold exactly width*height*channels bytes
    // before any file is created. For example, a 2x2 RGBA picture needs exactly 16 bytes.
    if ((channels != 3 && channels != 4) ||
        pixels.size() != size_t(width) * size_t(height) * size_t(channels)) {
        std::fprintf(stderr, "%s: pixel buffer does not match %dx%dx%d\n", path.c_str(), width,
                     height, channels);
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back here, and setjmp then returns nonzero. That path and
    // a failed info allocation share one cleanup, which frees both structs and closes the file.
    if (!info || setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "%s: libpng could not write the picture\n", path.c_str());
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Rows are packed with no padding, so row y starts y*stride bytes into the buffer.
    size_t stride = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + size_t(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned, so a failure to flush the last bytes still counts as a
    // failed write.
    return std::fclose(file) == 0;
}
