#include "PNGImage.h"

#include "Debug.h"
#include "OpenFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

GLenum formatOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return GL_LUMINANCE;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return GL_LUMINANCE_ALPHA;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return GL_RGBA;
    default: // RGB; a palette is expanded to RGB before this is asked
        return GL_RGB;
    }
}

uint32_t bigEndian32(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) |
           uint32_t(bytes[3]);
}

// What the chunks before the image data say, read from their headers and the gAMA value.
struct ChunkScan {
    bool isPng = false;
    double gamma = 0; // the first gAMA chunk's value; 0 without one, or with one out of range
};

// libpng 1.6 reports the gamma that an sRGB chunk implies through png_get_gAMA (and
// png_get_valid) as if the file had a gAMA chunk, and prefers it to a gAMA chunk that disagrees.
// Here only a gAMA chunk asks for correction, with its own value. Reads the signature and the
// chunk headers up to the image data, then rewinds the file.
ChunkScan scanChunks(FILE* file) {
    ChunkScan scan;
    unsigned char header[8];
    if (fread(header, 1, sizeof header, file) == sizeof header)
        scan.isPng = png_sig_cmp(header, 0, sizeof header) == 0;
    while (scan.isPng && fread(header, 1, sizeof header, file) == sizeof header) {
        const uint32_t length = bigEndian32(header);
        unsigned char value[4];
        if (memcmp(header + 4, "gAMA", 4) == 0) {
            // libpng's own range for a gamma it accepts (1.6e-4 to 6250).
            const uint32_t stated =
                length == 4 && fread(value, 1, 4, file) == 4 ? bigEndian32(value) : 0;
            if (stated >= 16 && stated <= 625000000u)
                scan.gamma = stated / 100000.0;
            break;
        }
        // A length beyond PNG's 2^31 - 1 is damage; libpng reports it when it reads that far.
        if (memcmp(header + 4, "IDAT", 4) == 0 || length > 0x7FFFFFFFu)
            break;
        if (fseek(file, long(length) + 4, SEEK_CUR) != 0) // the data and the CRC
            break;
    }
    rewind(file);
    return scan;
}

unsigned long mebibytesFor(size_t bytes) {
    return static_cast<unsigned long>((bytes + (size_t(1) << 20) - 1) >> 20);
}

} // namespace

PNGImage::PNGImage(const char* path, uint32_t maxSide) {
    data = nullptr;

    FILE* file = openFile(path, "rb");
    if (file == nullptr) {
        rzError() << "PNG: Failed to open " << path << " for reading\n";
        return;
    }
    const ChunkScan chunks = scanChunks(file);
    const volatile double gammaChunk = chunks.gamma;

    // No handlers of our own: libpng reports on stderr and longjmps back to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        rzError() << "PNG: png_create_read_struct() failed\n";
        fclose(file);
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        rzError() << "PNG: png_create_info_struct() failed\n";
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        return;
    }

    // The row table, the cause and the completion flag are the locals assigned after setjmp and
    // read after a jump back, so they must be volatile (the gamma too, or GCC warns). png,
    // info and file are fixed before setjmp. Nothing below may own a destructor until decoding
    // ends: longjmp would skip it.
    png_bytep* volatile rows = nullptr;
    // What a failure from here on means, for the line that names the file.
    const char* volatile cause = chunks.isPng ? "damaged header" : "not a PNG file";
    volatile bool everyRowDecoded = false;
    if (setjmp(png_jmpbuf(png))) {
        rzError() << "PNG: setjmp() failed\n";
        rzError() << "PNG: Could not decode " << path << ": " << cause << endl;
        // A part of a picture is of no use to anyone: nothing is uploaded from it. Damage after
        // the last row (a cut or broken end chunk) leaves the picture whole, so it is kept.
        if (!everyRowDecoded) {
            free(data);
            data = nullptr;
        }
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        free(rows);
        return;
    }

    png_init_io(png, file);
    png_read_info(png, info);

    png_uint_32 headerWidth = 0;
    png_uint_32 headerHeight = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &headerWidth, &headerHeight, &bitDepth, &colorType, nullptr, nullptr,
                 nullptr);

    if (colorType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);

    // Display gamma 1.0: a file that states its gamma in a gAMA chunk is linearised, one that
    // does not (sRGB or iCCP alone included) is kept. png_get_gAMA still has to report a gamma:
    // libpng drops a gAMA chunk it finds damaged or out of place.
    double reportedGamma = 0;
    if (gammaChunk > 0 && png_get_gAMA(png, info, &reportedGamma))
        png_set_gamma(png, 1.0, gammaChunk);
    else
        png_set_gamma(png, 1.0, 1.0);

    png_read_update_info(png, info);
    colorType = png_get_color_type(png, info);

    // Checked from the header before anything is allocated: a small file can claim a picture
    // that no texture can hold or that would take most of the machine's memory.
    const size_t pixelBytes = size_t(png_get_rowbytes(png, info)) * headerHeight;
    const bool tooLong = maxSide > 0 && (headerWidth > maxSide || headerHeight > maxSide);
    if (tooLong || pixelBytes > maxPixelBytes) {
        if (tooLong)
            rzError() << "PNG: Refused " << path << ": " << headerWidth << "x" << headerHeight
                      << " pixels, larger than the largest texture (" << maxSide << "x" << maxSide
                      << ")" << endl;
        else
            rzError() << "PNG: Refused " << path << ": " << headerWidth << "x" << headerHeight
                      << " pixels need " << mebibytesFor(pixelBytes) << " MiB, more than the "
                      << mebibytesFor(maxPixelBytes) << " MiB one picture may take" << endl;
        png_destroy_read_struct(&png, &info, nullptr);
        fclose(file);
        return;
    }

    rows = static_cast<png_bytep*>(calloc(headerHeight, sizeof(png_bytep)));
    type = formatOf(colorType);
    if (png_get_bit_depth(png, info) == 16)
        sampleType = GL_UNSIGNED_SHORT;
    height = headerHeight;
    width = headerWidth;

    size_t rowBytes = png_get_rowbytes(png, info);
    data = static_cast<unsigned char*>(calloc(height, rowBytes));
    // A small file can claim a picture larger than memory: fail as a decoding error does,
    // rather than decode into a null buffer.
    if (rows == nullptr || data == nullptr) {
        cause = "out of memory";
        png_error(png, "picture too large for memory");
    }
    cause = "damaged or truncated image data";
    // The file's top row lands in the buffer's last row: OpenGL puts buffer row 0 at t = 0.
    for (uint32_t i = 0; i < height; ++i)
        rows[height - 1 - i] = data + i * rowBytes;

    png_read_image(png, rows);
    everyRowDecoded = true;
    cause = "damaged after the image data; the picture is kept";
    png_read_end(png, info);

    png_destroy_read_struct(&png, &info, nullptr);
    free(rows);
    fclose(file);
}

PNGImage::~PNGImage() {
    if (data != nullptr)
        free(data);
}
