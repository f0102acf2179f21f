/*
 * Turns a Picture into a PNG file with libpng. Samples are packed row by row into the file's bit
 * layout and the palette is gathered into png_color entries. The optional chunks are then set on
 * the info struct before the header, the image and the end are written. Errors inside libpng
 * return through setjmp and fail the calling test.
 */
#include "PngFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace pngfiles {

namespace {

// Samples per pixel for a colour type; grey and palette (types 0 and 3) fall to the default of
// one.
int channelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;
    }
}

// Packs one row of samples into the file's layout: MSB-first bit fields below 8 bits, big-endian
// pairs at 16 bits.
std::vector<png_byte> packRow(const Picture& picture, uint32_t row) {
    // Example of the byte count: width 3 in 2-bit grey is 3 samples of 2 bits, 6 bits, and (6 + 7)
    // / 8 gives 1 byte.
    const size_t count = size_t(picture.width) * channelsOf(picture.colorType);
    const uint16_t* samples = picture.samples.data() + row * count;
    std::vector<png_byte> bytes((count * picture.bitDepth + 7) / 8, 0);
    for (size_t i = 0; i < count; ++i) {
        if (picture.bitDepth == 16) {
            bytes[2 * i] = png_byte(samples[i] >> 8);
            bytes[2 * i + 1] = png_byte(samples[i] & 0xFF);
        } else if (picture.bitDepth == 8) {
            bytes[i] = png_byte(samples[i]);
        } else {
            const size_t bit = i * picture.bitDepth;
            // Places each sample MSB first within its byte: at 2 bits, sample 1 starts at bit 2,
            // so the shift is 8 - 2 - 2 = 4 and it lands in bits 5 and 4.
            const int shift = 8 - picture.bitDepth - int(bit % 8);
            bytes[bit / 8] |= png_byte(samples[i] << shift);
        }
    }
    return bytes;
}

} // namespace

void write(const std::string& path, const Picture& picture) {
    // ASSERT_ returns from this void function on failure, so a picture with the wrong sample count
    // writes nothing.
    ASSERT_EQ(picture.samples.size(),
              size_t(picture.width) * picture.height * channelsOf(picture.colorType));
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<png_byte>> rows;
    for (uint32_t y = 0; y < picture.height; ++y)
        rows.push_back(packRow(picture, y));
    std::vector<png_color> palette;
    // Only whole triples become palette entries; one or two trailing bytes are dropped.
    for (size_t i = 0; i + 2 < picture.paletteRGB.size(); i += 3)
        palette.push_back(
            {picture.paletteRGB[i], picture.paletteRGB[i + 1], picture.paletteRGB[i + 2]});
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows)
        rowPointers.push_back(row.data());

    // Everything with a destructor exists before this point: a longjmp skips no destructor.
    if (setjmp(png_jmpbuf(png))) {
        // Reached when libpng longjmps after an error: its structures are freed and the file is
        // closed before the test fails.
        png_destroy_write_struct(&png, &info);
        fclose(file);
        FAIL() << "libpng could not write " << path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colorType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!picture.paletteAlpha.empty())
        png_set_tRNS(png, info, picture.paletteAlpha.data(), int(picture.paletteAlpha.size()),
                     nullptr);
    if (!picture.transparentColor.empty()) {
        png_color_16 color = {};
        // gray always takes the first value; with three values the RGB fields are filled too, and
        // the PNG colour type decides which fields the tRNS chunk uses.
        color.gray = picture.transparentColor[0];
        if (picture.transparentColor.size() == 3) {
            color.red = picture.transparentColor[0];
            color.green = picture.transparentColor[1];
            color.blue = picture.transparentColor[2];
        }
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    if (picture.gamma > 0)
        png_set_gAMA(png, info, picture.gamma);
    if (picture.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (!picture.iccProfile.empty())
        png_set_iCCP(png, info, "fixture", PNG_COMPRESSION_TYPE_BASE, picture.iccProfile.data(),
                     png_uint_32(picture.iccProfile.size()));
    // Order libpng needs: the header and chunks, then all rows (png_write_image runs the interlace
    // passes itself), then the end.
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

} // namespace pngfiles
