// tirv-frametool: screenshots for the end-to-end tests and the README. Turns an X window dump
// (xwd) into PNG, compares a frame with a golden frame or with a source picture stretched over the
// screen, and tiles frames into a strip. Exit status 0 on success or a match, 1 on a mismatch,
// 2 on bad input or a failed write (with a message naming the file and the reason).
#include "PngWriter.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // top row first, three bytes a pixel

    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

uint32_t readBigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Screenshots and golden frames are screen-sized; a header claiming more is damage, refused
// before anything is allocated for it.
bool sizeAllowed(uint32_t width, uint32_t height, std::string& why) {
    const uint64_t maxSide = 32767, maxPixels = uint64_t(1) << 26; // 8192 x 8192
    if (width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
        uint64_t(width) * height <= maxPixels)
        return true;
    why = "picture size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
    return false;
}

int maskShift(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A ZPixmap dump of a TrueColor screen of 24 or 32 bits a pixel, as xwd writes it. Every header
// field that leads to an offset is checked against the file before a pixel is read; on a
// mismatch the reason is written to why.
bool readXwd(const std::string& path, Image& image, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    const size_t headerFields = 25; // the fixed part of an X11 (version 7) dump header
    if (file.size() < headerFields * 4)
        return why = "shorter than an xwd header", false;
    auto field = [&](int index) { return readBigEndian32(&file[index * 4]); };
    const uint32_t headerSize = field(0), version = field(1), format = field(2);
    const uint32_t width = field(4), height = field(5);
    const uint32_t byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12);
    const uint32_t redMask = field(14), greenMask = field(15), blueMask = field(16);
    const uint32_t colours = field(19);
    if (version != 7 || headerSize < headerFields * 4)
        return why = "not an X11 window dump", false;
    if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24))
        return why = "not a 24- or 32-bit ZPixmap dump", false;
    if (!sizeAllowed(width, height, why))
        return false;
    const size_t bytes = bitsPerPixel / 8;
    if (bytesPerLine < width * bytes)
        return why = "lines shorter than their pixels", false;
    // 64-bit sizes: none of these products can overflow.
    const size_t pixels = static_cast<size_t>(headerSize) + static_cast<size_t>(colours) * 12;
    if (file.size() < pixels || file.size() - pixels < static_cast<size_t>(bytesPerLine) * height)
        return why = "shorter than its header says", false;

    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &file[pixels + static_cast<size_t>(y) * bytesPerLine + x * bytes];
            uint32_t value = 0;
            for (size_t b = 0; b < bytes; ++b) {
                const size_t shift = byteOrder == 0 ? 8 * b : 8 * (bytes - 1 - b);
                value |= uint32_t(p[b]) << shift;
            }
            uint8_t* out = &image.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = static_cast<uint8_t>((value & redMask) >> maskShift(redMask));
            out[1] = static_cast<uint8_t>((value & greenMask) >> maskShift(greenMask));
            out[2] = static_cast<uint8_t>((value & blueMask) >> maskShift(blueMask));
        }
    }
    return true;
}

// Any PNG, composited over black when it has alpha, since that is how the demo's clear shows.
bool readPng(const std::string& path, Image& image, std::string& why) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return why = png.message, false;
    if (!sizeAllowed(png.width, png.height, why)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
        return why = png.message, false;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0; i < static_cast<size_t>(image.width) * image.height; ++i)
        for (int c = 0; c < 3; ++c)
            image.rgb[i * 3 + c] = static_cast<uint8_t>(rgba[i * 4 + c] * rgba[i * 4 + 3] / 255);
    return true;
}

// Golden frames and the pictures in docs/ are committed: the same frame gives the same bytes.
// Exit status 0 when the whole file is written, 2 with a message when not (the writer removes a
// partial regular file, never a device).
int writePng(const std::string& path, const Image& image) {
    std::string error;
    if (devkit::writePng(path, image.width, image.height, 3, image.rgb.data(),
                         devkit::PngPreset::Small, devkit::RowOrder::TopFirst, &error))
        return 0;
    std::cerr << "cannot write " << error << "\n";
    return 2;
}

bool readAny(const std::string& path, Image& image) {
    std::string why;
    const bool isXwd = path.size() > 4 && path.compare(path.size() - 4, 4, ".xwd") == 0;
    if (isXwd ? readXwd(path, image, why) : readPng(path, image, why))
        return true;
    std::cerr << "cannot read " << path << ": " << why << "\n";
    return false;
}

// The source picture stretched over the frame with nearest sampling, as a full-screen quad shows
// it.
Image stretch(const Image& source, int width, int height) {
    Image out;
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(&out.rgb[(static_cast<size_t>(y) * width + x) * 3],
                        source.at(x * source.width / width, y * source.height / height), 3);
    return out;
}

// Mean absolute difference over all samples, 0 to 255.
double meanDifference(const Image& a, const Image& b) {
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / static_cast<double>(a.rgb.size());
}

int compare(const Image& frame, const Image& reference, double limit, const char* what) {
    if (frame.width != reference.width || frame.height != reference.height) {
        std::cerr << what << ": size " << frame.width << "x" << frame.height << " vs "
                  << reference.width << "x" << reference.height << "\n";
        return 1;
    }
    double difference = meanDifference(frame, reference);
    std::cout << what << ": mean difference " << difference << " (limit " << limit << ")\n";
    return difference <= limit ? 0 : 1;
}

// Frames side by side, each scaled down by an integer factor with box filtering.
Image strip(const std::vector<Image>& frames, int factor, int gap) {
    Image out;
    for (const Image& f : frames) {
        out.width += f.width / factor + (out.width ? gap : 0);
        out.height = std::max(out.height, f.height / factor);
    }
    out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    int left = 0;
    for (const Image& f : frames) {
        for (int y = 0; y < f.height / factor; ++y)
            for (int x = 0; x < f.width / factor; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < factor; ++dy)
                        for (int dx = 0; dx < factor; ++dx)
                            sum += f.at(x * factor + dx, y * factor + dy)[c];
                    out.rgb[(static_cast<size_t>(y) * out.width + left + x) * 3 + c] =
                        static_cast<uint8_t>(sum / (factor * factor));
                }
        left += f.width / factor + gap;
    }
    return out;
}

int usage() {
    std::cerr << "usage:\n"
                 "  tirv-frametool topng FRAME.xwd OUT.png\n"
                 "  tirv-frametool compare FRAME GOLDEN.png [LIMIT [FACTOR]]\n"
                 "  tirv-frametool compare-source FRAME SOURCE.png [LIMIT]\n"
                 "  tirv-frametool strip OUT.png FACTOR FRAME...\n"
                 "FRAME is an .xwd dump or a PNG; LIMIT is the largest mean difference (0-255);\n"
                 "FACTOR compares FACTOR x FACTOR block averages, which evens out frame-to-frame\n"
                 "noise.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return usage();
    const std::string command = argv[1];
    Image frame;
    if (command == "topng") {
        if (!readAny(argv[2], frame))
            return 2;
        return writePng(argv[3], frame);
    }
    if (command == "compare" || command == "compare-source") {
        Image reference;
        if (!readAny(argv[2], frame))
            return 2;
        std::string why;
        if (!readPng(argv[3], reference, why))
            return std::cerr << "cannot read " << argv[3] << ": " << why << "\n", 2;
        double limit = argc > 4 ? std::atof(argv[4]) : 8.0;
        int factor = argc > 5 ? std::max(1, std::atoi(argv[5])) : 1;
        if (command == "compare-source")
            reference = stretch(reference, frame.width, frame.height);
        if (factor > 1) {
            frame = strip({frame}, factor, 0);
            reference = strip({reference}, factor, 0);
        }
        return compare(frame, reference, limit, argv[2]);
    }
    if (command == "strip") {
        int factor = std::atoi(argv[3]);
        if (factor < 1 || argc < 5)
            return usage();
        std::vector<Image> frames;
        for (int i = 4; i < argc; ++i) {
            frames.emplace_back();
            if (!readAny(argv[i], frames.back()))
                return 2;
        }
        return writePng(argv[2], strip(frames, factor, 4));
    }
    return usage();
}
