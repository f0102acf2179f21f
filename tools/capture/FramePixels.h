// FramePixels: one frame as the capture reads it back, and what the outputs make of it. The
// bytes are glReadPixels' GL_BGRA order, bottom row first: the read-back stays a plain copy on
// the render thread, and the workers turn the frame into RGB rows top first (PNG), Y'CbCr 4:4:4
// planes (YUV4MPEG2 files) or Y'CbCr 4:2:0 planes (the video), in studio range with 8-bit fixed
// point coefficients. A value type; the conversions are pure functions, safe on any thread.
//
//     FramePixels frame(640, 480);
//     glReadPixels(0, 0, 640, 480, GL_BGRA, GL_UNSIGNED_BYTE, frame.bgra.data());
//     std::vector<uint8_t> planes(yCbCr420Bytes(640, 480));
//     toYCbCr420(frame, bt709, planes.data());
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bgra; // width * height * 4, bottom row first

    FramePixels() = default;
    FramePixels(int w, int h) : width(w), height(h), bgra(static_cast<size_t>(w) * h * 4, 0) {}
    // Row y counted from the top of the picture.
    const uint8_t* rowFromTop(int y) const {
        return &bgra[static_cast<size_t>(height - 1 - y) * width * 4];
    }
};

// R'G'B' to Y'CbCr in studio range, each row of coefficients times 256; the Cb and Cr rows sum
// to 0, so that every grey has neutral chroma.
struct YCbCrMatrix {
    int y[3];
    int cb[3];
    int cr[3];
};
// BT.601 (standard definition; the YUV4MPEG2 files) and BT.709 (high definition; the video,
// tagged as such).
extern const YCbCrMatrix bt601;
extern const YCbCrMatrix bt709;

// One row of BGRA pixels as RGB.
void bgraRowToRgb(const uint8_t* bgra, int width, uint8_t* rgb);
// The Y' plane, then Cb, then Cr, each width * height bytes, top row first.
void toYCbCr444(const FramePixels& frame, const YCbCrMatrix& matrix, uint8_t* planes);
// The Y' plane, then Cb and Cr at half width and half height (rounded up), each chroma sample
// the mean of its 2x2 pixels (centred between them); an odd last column or row counts twice.
void toYCbCr420(const FramePixels& frame, const YCbCrMatrix& matrix, uint8_t* planes);
size_t yCbCr420Bytes(int width, int height);
