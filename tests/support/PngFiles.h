// Small PNG fixtures written with libpng into a private temporary directory, for tests that need
// files with exact contents (sizes, depths, palettes, tRNS, colour chunks) that no shipped file
// has.
#pragma once

#include "TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pngfiles {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 8;
    int colorType = 2; // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    // One sample (or palette index) per entry, rows top first as in the file; 16-bit samples are
    // whole values. Packed to the file's bit depth when written.
    std::vector<uint16_t> samples;
    std::vector<uint8_t> paletteRGB;   // three bytes per entry
    std::vector<uint8_t> paletteAlpha; // written as tRNS when not empty
    // A tRNS colour for grey (first value) or RGB (three values); none when empty.
    std::vector<uint16_t> transparentColor;
    double gamma = 0;                // written as gAMA when greater than 0
    bool srgb = false;               // written as an sRGB chunk (perceptual intent)
    std::vector<uint8_t> iccProfile; // written as iCCP when not empty
    bool interlaced = false;
};

// The tests' temporary folder (TempDir.h), under the name older tests use.
using TempDir = ::TempDir;

// Writes the picture as a PNG file; fails the calling test if libpng refuses.
void write(const std::string& path, const Picture& picture);

} // namespace pngfiles
