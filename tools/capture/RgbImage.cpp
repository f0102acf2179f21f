#include "RgbImage.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

RgbImage RgbImage::scaled(int w, int h) const {
    RgbImage out(w, h);
    for (int y = 0; y < h; ++y) {
        const int top = y * height / h;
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
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    if (ok && setjmp(png_jmpbuf(png))) {
        ok = false;
    } else if (ok) {
        png_init_io(png, file);
        png_set_compression_level(png, fast ? 1 : 9);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, fast ? PNG_FILTER_NONE : PNG_ALL_FILTERS);
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y)
            png_write_row(png, row(y));
        png_write_end(png, info);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(file) == 0 && ok;
}
