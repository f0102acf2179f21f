// Writes 8-bit RGB or RGBA PNG files with libpng, with fixed compression settings and no
// time, gamma or text chunks, so the same pixels always give the same bytes. Reports a failure
// by returning false after printing the reason on standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PngWriter {
public:
    // pixels: rows top to bottom, channels (3 or 4) bytes per pixel.
    static bool write(const std::string& path, int width, int height, int channels,
                      const std::vector<uint8_t>& pixels);
};
