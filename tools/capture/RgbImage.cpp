/*
 * Implements RgbImage's pixel work: resampling by box averages, clipped pasting, and PNG output
 * through the devkit writer.
 */
#include "RgbImage.h"

#include "PngWriter.h"

#include <algorithm>
#include <cstdio>

RgbImage RgbImage::scaled(int w, int h) const {
    RgbImage out(w, h);
    for (int y = 0; y < h; ++y) {
        const int top = y * height / h;
        // Each output row takes the source rows from its own start up to the next row's start. The
        // max keeps at least one row when enlarging, which makes that case nearest sampling.
        // Example: 1080 rows scaled to 108 give output row 5 the source rows 50 to 59.
        const int bottom = std::max(top + 1, (y + 1) * height / h);
        for (int x = 0; x < w; ++x) {
            const int left = x * width / w;
            const int right = std::max(left + 1, (x + 1) * width / w);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = top; sy < bottom; ++sy)
                for (int sx = left; sx < right; ++sx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += row(sy)[sx * 3 + c];
            const unsigned count = static_cast<unsigned>((bottom - top) * (right - left));
            for (int c = 0; c < 3; ++c)
                out.row(y)[x * 3 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

void RgbImage::paste(const RgbImage& source, int left, int top) {
    for (int y = 0; y < source.height; ++y) {
        const int ty = top + y;
        // Clipping is done pixel by pixel, so a source that lies partly or wholly off the image is
        // allowed.
        if (ty < 0 || ty >= height)
            continue;
        for (int x = 0; x < source.width; ++x) {
            const int tx = left + x;
            if (tx < 0 || tx >= width)
                continue;
            std::copy_n(source.row(y) + x * 3, 3, row(ty) + tx * 3);
        }
    }
}

bool RgbImage::writePng(const std::string& path, bool fast) const {
    return devkit::writePng(path, width, height, 3, rgb.data(),
                            fast ? devkit::PngPreset::Fast : devkit::PngPreset::Small);
}
