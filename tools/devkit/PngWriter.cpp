#include "PngWriter.h"

#include "OpenFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace devkit {

namespace {

int colourType(int channels) {
    switch (channels) {
    case 1:
        return PNG_COLOR_TYPE_GRAY;
    case 2:
        return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3:
        return PNG_COLOR_TYPE_RGB;
    default:
        return PNG_COLOR_TYPE_RGBA;
    }
}

bool fail(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
    return false;
}

// A file that was not written whole must not stay behind looking like a picture. Only a regular
// file is removed, where a link leads: never a device such as /dev/full.
bool failWritten(std::string* error, const std::string& path, const std::string& text) {
    std::error_code ignored;
    const std::filesystem::path written =
        std::filesystem::canonical(std::filesystem::u8path(path), ignored);
    if (!written.empty() && std::filesystem::is_regular_file(written, ignored))
        std::filesystem::remove(written, ignored);
    return fail(error, text);
}

} // namespace

bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              PngPreset preset, RowOrder rows, std::string* error) {
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4 || pixels == nullptr)
        return fail(error, path + ": no picture of " + std::to_string(width) + "x" +
                               std::to_string(height) + "x" + std::to_string(channels) +
                               " to write");
    errno = 0;
    std::FILE* file = openFile(path, "wb");
    if (file == nullptr)
        return fail(error, path + ": " + std::strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Nothing with a destructor lives past this point: a longjmp skips none.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        // libpng's default writer fails on a short fwrite; errno tells why.
        const int writeError = errno;
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return failWritten(error, path,
                           path + ": " +
                               (writeError != 0 ? std::strerror(writeError)
                                                : "libpng could not write the picture"));
    }
    png_init_io(png, file);
    if (preset == PngPreset::Small) {
        png_set_compression_level(png, 9);
        png_set_compression_mem_level(png, 9);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    } else {
        png_set_compression_level(png, 1);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType(channels),
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    const size_t stride = size_t(width) * size_t(channels);
    for (int y = 0; y < height; ++y) {
        const int stored = rows == RowOrder::TopFirst ? y : height - 1 - y;
        png_write_row(png, pixels + size_t(stored) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // A full disk shows when a buffer is flushed, as late as the close.
    const bool flushed = std::fflush(file) == 0;
    const int flushError = errno;
    if (std::fclose(file) != 0 || !flushed)
        return failWritten(error, path, path + ": " + std::strerror(flushed ? errno : flushError));
    return true;
}

} // namespace devkit
