// RgbImage: one captured frame in memory, eight-bit RGB, top row first, and the few things the
// capture tool does with one: write it as PNG, shrink it into a thumbnail, paste it into a
// sheet. A value type; writePng returns false when libpng or the file refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    uint8_t* row(int y) { return &rgb[static_cast<size_t>(y) * width * 3]; }
    const uint8_t* row(int y) const { return &rgb[static_cast<size_t>(y) * width * 3]; }

    // Box-filtered down (or nearest up) to the given size.
    RgbImage scaled(int w, int h) const;
    // Copies source with its top left corner at (left, top); what falls outside is cut.
    void paste(const RgbImage& source, int left, int top);
    // Fast: the devkit's Fast preset, for the thousands of frames of a capture (their noise
    // hardly compresses anyway); otherwise its Small preset.
    bool writePng(const std::string& path, bool fast) const;
};
