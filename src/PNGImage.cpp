#include "PNGImage.h"

#include "Debug.h"
#include "OpenFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <string>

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
// chunk headers up to the image data.
ChunkScan scanChunks(const std::string& bytes) {
    ChunkScan scan;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();
    scan.isPng = size >= 8 && png_sig_cmp(data, 0, 8) == 0;
    size_t at = 8;
    while (scan.isPng && size - at >= 8) {
        const uint32_t length = bigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        at += 8;
        if (memcmp(type, "gAMA", 4) == 0) {
            // libpng's own range for a gamma it accepts (1.6e-4 to 6250).
            const uint32_t stated = length == 4 && size - at >= 4 ? bigEndian32(data + at) : 0;
            if (stated >= 16 && stated <= 625000000u)
                scan.gamma = stated / 100000.0;
            break;
        }
        // A length beyond PNG's 2^31 - 1 is damage; libpng reports it when it reads that far.
        if (memcmp(type, "IDAT", 4) == 0 || length > 0x7FFFFFFFu || size - at < length + 4u)
            break;
        at += length + 4; // the data and the CRC
    }
    return scan;
}

// libpng's reads, from the bytes in memory; past their end is a truncated file.
struct Reader {
    const std::string* bytes;
    size_t at;
};

void readFromMemory(png_structp png, png_bytep into, png_size_t count) {
    Reader* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->bytes->size() - reader->at < count)
        png_error(png, "Read Error");
    memcpy(into, reader->bytes->data() + reader->at, count);
    reader->at += count;
}

enum class FileRead { Whole, CannotOpen, TooLarge };

// The whole file, never more than the bound (a pipe or a device has no size to check first).
FileRead readFile(const char* path, std::string& bytes, uintmax_t& size) {
    std::FILE* file = openFile(path, "rb");
    if (file == nullptr)
        return FileRead::CannotOpen;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
        if (bytes.size() > PNGImage::maxFileBytes) {
            std::fclose(file);
            std::error_code unknown;
            size = std::filesystem::file_size(std::filesystem::u8path(path), unknown);
            if (unknown)
                size = bytes.size();
            return FileRead::TooLarge;
        }
    }
    std::fclose(file);
    return FileRead::Whole;
}

unsigned long mebibytesFor(uintmax_t bytes) {
    return static_cast<unsigned long>((bytes + (uintmax_t(1) << 20) - 1) >> 20);
}

} // namespace

PNGImage::PNGImage(const char* path, uint32_t maxSide) {
    std::string bytes;
    uintmax_t size = 0;
    switch (readFile(path, bytes, size)) {
    case FileRead::CannotOpen:
        rzError() << "PNG: Failed to open " << path << " for reading\n";
        return;
    case FileRead::TooLarge:
        rzError() << "PNG: Refused " << path << ": a file of " << mebibytesFor(size)
                  << " MiB, more than the " << mebibytesFor(maxFileBytes)
                  << " MiB a picture file may take" << endl;
        return;
    case FileRead::Whole:
        break;
    }
    decode(path, bytes, maxSide);
}

PNGImage::PNGImage(const char* name, const std::string& bytes, uint32_t maxSide) {
    if (bytes.size() > maxFileBytes) {
        rzError() << "PNG: Refused " << name << ": a file of " << mebibytesFor(bytes.size())
                  << " MiB, more than the " << mebibytesFor(maxFileBytes)
                  << " MiB a picture file may take" << endl;
        return;
    }
    decode(name, bytes, maxSide);
}

void PNGImage::decode(const char* path, const std::string& bytes, uint32_t maxSide) {
    const ChunkScan chunks = scanChunks(bytes);
    const volatile double gammaChunk = chunks.gamma;

    // No handlers of our own: libpng reports on stderr and longjmps back to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        rzError() << "PNG: png_create_read_struct() failed\n";
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        rzError() << "PNG: png_create_info_struct() failed\n";
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }

    // The row table, the cause and the completion flag are the locals assigned after setjmp and
    // read after a jump back, so they must be volatile (the gamma too, or GCC warns). png,
    // info and the reader are fixed before setjmp. Nothing below may own a destructor until
    // decoding ends: longjmp would skip it.
    png_bytep* volatile rows = nullptr;
    Reader reader{&bytes, 0};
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
        free(rows);
        return;
    }

    png_set_read_fn(png, &reader, readFromMemory);
    // Chunks a texture never uses are skipped unread: libpng allocates a text or palette-list
    // chunk whole before it reads a byte of it, so a 57-byte file claiming a 1 GiB tEXt chunk
    // took 2.5 s and the memory to match before the read failed.
    static const png_byte unused[] = "tEXt\0zTXt\0iTXt\0sPLT\0pCAL\0sCAL\0eXIf\0tIME\0hIST";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, sizeof unused / 5);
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
}

PNGImage::~PNGImage() {
    if (data != nullptr)
        free(data);
}
