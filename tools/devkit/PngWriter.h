// PngWriter: writes 8-bit PNG files (grey, grey + alpha, RGB or RGBA) with libpng, with no time,
// gamma, sRGB or text chunk, for the tools, tests, benchmarks and the showcase. Two presets:
// Small, the highest zlib level with every row filter tried, gives the same bytes for the same
// pixels on every run (generated data that is committed: data/, golden frames, docs/); Fast, the
// lowest zlib level and no row filter, is for the thousands of frames of a capture. A failure
// returns false and, when asked, says why ("PATH: reason"); nothing is printed, and a file not
// written whole is removed (a regular file only, never a device such as /dev/full).
// encodePng makes the same bytes in memory; every call has its own libpng state, so threads may
// compress pictures side by side (the capture's workers do).
//
//     std::string error;
//     if (!devkit::writePng("out.png", 640, 480, 3, rgb.data(), devkit::PngPreset::Small,
//                           devkit::RowOrder::TopFirst, &error))
//         std::fprintf(stderr, "%s\n", error.c_str());
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace devkit {

enum class PngPreset { Small, Fast };
// How the rows lie in memory: top row first (as in the file), or bottom row first (as
// glReadPixels returns them).
enum class RowOrder { TopFirst, BottomFirst };

// pixels: width * height * channels bytes, channels 1 to 4, rows without padding.
bool writePng(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
              PngPreset preset, RowOrder rows = RowOrder::TopFirst, std::string* error = nullptr);

// Row y of a picture (0 is the top), width * channels bytes, read before the next call.
using PngRowSource = std::function<const uint8_t*(int y)>;

// The PNG file of a picture whose rows come from rowAt, into out (replaced). Fails only on a
// bad size or when memory runs out; error then says why (without a path).
bool encodePng(int width, int height, int channels, const PngRowSource& rowAt, PngPreset preset,
               std::vector<uint8_t>& out, std::string* error = nullptr);

} // namespace devkit
