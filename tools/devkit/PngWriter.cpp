#include "PngWriter.h"

#include "OpenFile.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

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

bool validShape(int width, int height, int channels) {
    return width > 0 && height > 0 && channels >= 1 && channels <= 4;
}

std::string noPicture(int width, int height, int channels) {
    return "no picture of " + std::to_string(width) + "x" + std::to_string(height) + "x" +
           std::to_string(channels) + " to write";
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

// libpng's output, gathered in memory. Out of memory ends the picture through libpng's own
// error path, outside the catch block.
struct MemoryOutput {
    std::vector<uint8_t>* bytes;
};

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* output = static_cast<MemoryOutput*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        output->bytes->insert(output->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored)
        png_error(png, "out of memory");
}

void flushNothing(png_structp) {}

} // namespace

bool encodePng(int width, int height, int channels, const PngRowSource& rowAt, PngPreset preset,
               std::vector<uint8_t>& out, std::string* error) {
    out.clear();
    if (!validShape(width, height, channels))
        return fail(error, noPicture(width, height, channels));
    MemoryOutput output{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Nothing with a destructor lives past this point: a longjmp skips none.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return fail(error, "libpng could not make the picture (out of memory)");
    }
    png_set_write_fn(png, &output, appendBytes, flushNothing);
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
    for (int y = 0; y < height; ++y)
        png_write_row(png, rowAt(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              PngPreset preset, RowOrder rows, std::string* error) {
    if (pixels == nullptr || !validShape(width, height, channels))
        return fail(error, path + ": " + noPicture(width, height, channels));
    const size_t stride = size_t(width) * size_t(channels);
    std::vector<uint8_t> bytes;
    const PngRowSource rowAt = [&](int y) {
        const int stored = rows == RowOrder::TopFirst ? y : height - 1 - y;
        return pixels + size_t(stored) * stride;
    };
    if (!encodePng(width, height, channels, rowAt, preset, bytes, error)) {
        if (error != nullptr)
            *error = path + ": " + *error;
        return false;
    }
    errno = 0;
    std::FILE* file = openFile(path, "wb");
    if (file == nullptr)
        return fail(error, path + ": " + std::strerror(errno));
    // A full disk shows when a buffer is flushed, as late as the close.
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        return failWritten(error, path, path + ": " + std::strerror(written ? errno : writeError));
    return true;
}

} // namespace devkit
