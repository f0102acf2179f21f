/*
 * Turns read-back BGRA frames, stored bottom row first, into top-first RGB rows and studio-range
 * Y'CbCr planes. Each output sample is one matrix row dotted with the pixel's R, G and B, plus a
 * bias, then shifted right. The 4:2:0 path sums each 2x2 block and shifts two bits further, so the
 * same coefficients give the block's mean. Callers size the output: 3 * width * height bytes for
 * 4:4:4, yCbCr420Bytes for 4:2:0.
 */
#include "FramePixels.h"

#include <algorithm>

namespace {

// Offsets added before the shift keep it off negative numbers and round to the nearest.
const int lumaBias = 128 + (16 << 8);
// A grey comes out at exactly 128 because the chroma rows sum to 0: for r=g=b=200 the dot product
// is 0, and (0 + 128 + 32768) >> 8 = 128.
const int chromaBias = 128 + (128 << 8);

inline uint8_t applyRow(const int (&row)[3], int r, int g, int b, int bias, int shift) {
    // The bias is scaled to the shift, four times as large at shift 10, to match a sum of four
    // pixels; shift must be at least 8. White in bt601: 220 * 255 + 4224 = 60324, and 60324 >> 8 =
    // 235.
    return static_cast<uint8_t>((row[0] * r + row[1] * g + row[2] * b + (bias << (shift - 8))) >>
                                shift);
}

} // namespace

// Each luma row sums to 220, so 0..255 maps to 16..235.
const YCbCrMatrix bt601 = {{66, 129, 25}, {-38, -74, 112}, {112, -94, -18}};
const YCbCrMatrix bt709 = {{47, 157, 16}, {-26, -86, 112}, {112, -102, -10}};

void bgraRowToRgb(const uint8_t* bgra, int width, uint8_t* rgb) {
    for (int x = 0; x < width; ++x) {
        rgb[3 * x] = bgra[4 * x + 2];
        rgb[3 * x + 1] = bgra[4 * x + 1];
        rgb[3 * x + 2] = bgra[4 * x];
    }
}

// The output takes 3 * width * height bytes; rowFromTop undoes the bottom-first storage.
void toYCbCr444(const FramePixels& frame, const YCbCrMatrix& matrix, uint8_t* planes) {
    const size_t pixels = static_cast<size_t>(frame.width) * frame.height;
    uint8_t* luma = planes;
    uint8_t* blue = luma + pixels;
    uint8_t* red = blue + pixels;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* source = frame.rowFromTop(y);
        const size_t at = static_cast<size_t>(y) * frame.width;
        for (int x = 0; x < frame.width; ++x) {
            // Byte 3 of each pixel, alpha, is never read.
            const int b = source[4 * x], g = source[4 * x + 1], r = source[4 * x + 2];
            luma[at + x] = applyRow(matrix.y, r, g, b, lumaBias, 8);
            blue[at + x] = applyRow(matrix.cb, r, g, b, chromaBias, 8);
            red[at + x] = applyRow(matrix.cr, r, g, b, chromaBias, 8);
        }
    }
}

size_t yCbCr420Bytes(int width, int height) {
    // Odd sizes round up: a 5x3 frame has 3x2 chroma, so 15 + 2 * 6 = 27 bytes.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    return static_cast<size_t>(width) * height + 2 * chroma;
}

void toYCbCr420(const FramePixels& frame, const YCbCrMatrix& matrix, uint8_t* planes) {
    const int width = frame.width, height = frame.height;
    const int chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    uint8_t* luma = planes;
    uint8_t* blue = luma + static_cast<size_t>(width) * height;
    uint8_t* red = blue + static_cast<size_t>(chromaWidth) * chromaHeight;
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = frame.rowFromTop(y);
        uint8_t* out = luma + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = applyRow(matrix.y, source[4 * x + 2], source[4 * x + 1], source[4 * x],
                              lumaBias, 8);
    }
    for (int cy = 0; cy < chromaHeight; ++cy) {
        const uint8_t* top = frame.rowFromTop(2 * cy);
        // With an odd height the last chroma row reads the last pixel row twice.
        const uint8_t* bottom = frame.rowFromTop(std::min(2 * cy + 1, height - 1));
        const size_t at = static_cast<size_t>(cy) * chromaWidth;
        for (int cx = 0; cx < chromaWidth; ++cx) {
            // These are byte offsets; at width 5 and cx=2 both are 16, so column 4 counts twice.
            const int left = 4 * (2 * cx), right = 4 * std::min(2 * cx + 1, width - 1);
            // Sums of four: the same coefficients with two more bits of shift.
            const int b = top[left] + top[right] + bottom[left] + bottom[right];
            const int g = top[left + 1] + top[right + 1] + bottom[left + 1] + bottom[right + 1];
            const int r = top[left + 2] + top[right + 2] + bottom[left + 2] + bottom[right + 2];
            // Shift 10 divides by 256 and by the 4 pixels summed.
            blue[at + cx] = applyRow(matrix.cb, r, g, b, chromaBias, 10);
            red[at + cx] = applyRow(matrix.cr, r, g, b, chromaBias, 10);
        }
    }
}
