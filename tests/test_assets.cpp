// The committed data/ is exactly what tirv-assetgen makes, and every file suits its reader:
// power-of-two PNGs the demo can upload on OpenGL 1.1, font atlases laid out as their fonts
// expect, and music long enough for the whole timeline.
#include "DemoDefinition.h"
#include "NextDemoAssets.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Paths of everything the generator makes: the demo's pictures, the toolkit's two font atlases
// and the music, then the next demo's pictures and music.
std::vector<std::string> generatedFiles() {
    std::vector<std::string> paths(std::begin(demodef::picturePaths),
                                   std::end(demodef::picturePaths));
    paths.insert(paths.end(), {"data/font.png", "data/bitmapfont.png", demodef::musicPath});
    paths.insert(paths.end(), std::begin(nextdemo::picturePaths), std::end(nextdemo::picturePaths));
    paths.push_back(nextdemo::musicPath);
    return paths;
}

// The path below data/, as the generator writes it into its output folder.
std::string nameOf(const std::string& path) {
    // Drops the first five characters, so "data/font.png" becomes "font.png", the name under the
    // generator's output folder; every path from generatedFiles starts with that prefix.
    return path.substr(std::string("data/").size());
}

// A missing or unreadable file gives an empty vector rather than an error, because the failed
// stream makes the iterator range empty.
std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// readable stays false when the file cannot be opened or libpng reports an error; colourType
// starts at -1, which no PNG colour type equals.
struct PngHeader {
    bool readable = false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
    bool hasGamma = false;
};

PngHeader readHeader(const std::string& path) {
    PngHeader header;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return header;
    // With no error handlers given, libpng's default on a read error jumps back to png_jmpbuf, so
    // setjmp then returns nonzero and the header fields are skipped. Cleanup and fclose below run
    // on both paths.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_get_IHDR(png, info, &header.width, &header.height, &header.bitDepth, &header.colourType,
                     nullptr, nullptr, nullptr);
        header.hasGamma = png_get_valid(png, info, PNG_INFO_gAMA) != 0;
        header.readable = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return header;
}

// RGBA pixels, rows top to bottom as stored in the file.
struct Rgba8Picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> pixels;

    // Four bytes per pixel with alpha last; x must be below width and y below height.
    unsigned char alpha(unsigned x, unsigned y) const { return pixels[(y * width + x) * 4 + 3]; }
    // How many pixels of a square cell are not fully transparent.
    int inkedPixels(unsigned left, unsigned top, unsigned size) const {
        // Covers the size x size square whose top-left is (left, top), with top counted from the
        // first stored row.
        int count = 0;
        for (unsigned y = top; y < top + size; ++y)
            for (unsigned x = left; x < left + size; ++x)
                count += alpha(x, y) != 0;
        return count;
    }
};

Rgba8Picture readRgba(const std::string& path) {
    Rgba8Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On failure the picture keeps width and height 0, so the font tests' size assertions stop
    // there.
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    // The format must be set before PNG_IMAGE_SIZE, which then gives width x height x 4 bytes; a
    // row stride of 0 lets libpng use the packed stride, top row first.
    image.format = PNG_FORMAT_RGBA;
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
        picture.width = image.width;
        picture.height = image.height;
    }
    png_image_free(&image);
    return picture;
}

std::string buildDirectory() {
    return TIRV_BUILD_DIR;
}

// v & (v - 1) clears the lowest set bit, so it is zero only with one bit set: 256 & 255 = 0, but
// 96 & 95 = 64. The v != 0 check keeps 0 from passing.
bool powerOfTwo(png_uint_32 v) {
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

TEST(Assets, GeneratorReproducesTheCommittedDataByteForByte) {
    const std::string tool = buildDirectory() + "/tirv-assetgen";
    TempDir scratch("assets");
    const std::string output = scratch.root();
    // Both paths are quoted so spaces survive the shell; the generator's stdout is discarded, and
    // only a zero exit status passes.
    const std::string command = "\"" + tool + "\" \"" + output + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    for (const std::string& path : generatedFiles()) {
        const std::string name = nameOf(path);
        std::vector<char> committed = readFile(path);
        std::vector<char> generated = readFile(output + "/" + name);
        // Two empty vectors compare equal, so without this a file missing from both places would
        // pass the comparison below.
        EXPECT_FALSE(committed.empty()) << name;
        EXPECT_TRUE(committed == generated)
            << name << " differs from a fresh run (" << committed.size() << " bytes committed, "
            << generated.size() << " generated): run `tirv-assetgen data` and commit";
    }
}

// Each listed picture must decode as 8-bit, power-of-two sides up to 1024, with the colour type
// listed beside it.
TEST(Assets, PicturesArePlainPowerOfTwoPngsOfTheRightKind) {
    struct Expectation {
        const char* path;
        int colourType; // opaque where a picture must cover the screen
    };
    using namespace demodef;
    const Expectation expectations[] = {
        {picturePaths[Mormora], PNG_COLOR_TYPE_RGBA},
        {picturePaths[Television], PNG_COLOR_TYPE_RGB},
        {picturePaths[Macgyver], PNG_COLOR_TYPE_RGB},
        {picturePaths[Gold], PNG_COLOR_TYPE_RGBA},
        {picturePaths[Somvist], PNG_COLOR_TYPE_RGBA},
        {picturePaths[Rafting], PNG_COLOR_TYPE_RGB},
        {picturePaths[Robot1], PNG_COLOR_TYPE_RGB},
        {picturePaths[Robot2], PNG_COLOR_TYPE_RGB},
        {picturePaths[Credz], PNG_COLOR_TYPE_RGBA},
        {picturePaths[Arg], PNG_COLOR_TYPE_RGBA},
        {picturePaths[Tapete], PNG_COLOR_TYPE_RGB},
        {"data/font.png", PNG_COLOR_TYPE_RGBA},
        {"data/bitmapfont.png", PNG_COLOR_TYPE_RGBA},
        {nextdemo::picturePaths[nextdemo::Dawn], PNG_COLOR_TYPE_RGB},
        {nextdemo::picturePaths[nextdemo::Lattice], PNG_COLOR_TYPE_RGBA},
        {nextdemo::picturePaths[nextdemo::Night], PNG_COLOR_TYPE_RGB},
    };
    for (const Expectation& e : expectations) {
        SCOPED_TRACE(e.path);
        PngHeader header = readHeader(e.path);
        ASSERT_TRUE(header.readable);
        EXPECT_TRUE(powerOfTwo(header.width) && header.width <= 1024) << header.width;
        EXPECT_TRUE(powerOfTwo(header.height) && header.height <= 1024) << header.height;
        EXPECT_EQ(header.bitDepth, 8);
        EXPECT_EQ(header.colourType, e.colourType);
        EXPECT_FALSE(header.hasGamma) << "a gAMA chunk would make the loader change the samples";
    }
}

TEST(Assets, ScrollerFontHasItsGlyphsInTheCellsItLooksUp) {
    // 256 pixels in 32-pixel cells make an 8 x 8 grid of 64 cells. Cell 25, for example, is column
    // 1, row 3: left 32, top 96.
    Rgba8Picture font = readRgba("data/font.png");
    ASSERT_EQ(font.width, 256u);
    ASSERT_EQ(font.height, 256u);
    // Cell n: column n mod 8, row n div 8 counted from the top of the stored picture.
    auto cellInk = [&](int n) { return font.inkedPixels((n % 8) * 32, (n / 8) * 32, 32); };
    for (int n : {0, 25, 26, 27, 28, 29, 38, 40, 57})
        EXPECT_GT(cellInk(n), 20) << "cell " << n << " should hold a glyph";
    for (int n : {39, 58, 62, 63})
        EXPECT_EQ(cellInk(n), 0) << "cell " << n << " is a space";
    // Glyphs stay inside their cells: the outermost rows and columns of every cell are clear.
    for (int n = 0; n < 64; ++n) {
        // Only each cell's first and last stored rows are checked, across all 32 columns.
        unsigned left = unsigned(n % 8) * 32, top = unsigned(n / 8) * 32;
        for (unsigned i = 0; i < 32; ++i) {
            EXPECT_EQ(font.alpha(left + i, top), 0) << "cell " << n;
            EXPECT_EQ(font.alpha(left + i, top + 31), 0) << "cell " << n;
        }
    }
}

TEST(Assets, BitmapFontCountsItsRowsFromTheBottom) {
    Rgba8Picture font = readRgba("data/bitmapfont.png");
    ASSERT_EQ(font.width, 512u);
    ASSERT_EQ(font.height, 128u);
    // Cell n holds ASCII 32 + n; cells 0-15 are the bottom quarter of the stored picture.
    auto cellInk = [&](int n) {
        // 512 x 128 in 32-pixel cells is 16 columns by 4 rows, and row n / 16 counts from the
        // bottom. For '!' (n = 1) that gives left 32, top 96; for '_' (n = 63) it gives left 480,
        // top 0.
        return font.inkedPixels(unsigned(n % 16) * 32, unsigned(3 - n / 16) * 32, 32);
    };
    EXPECT_EQ(cellInk(0), 0) << "space";
    for (char c : {'!', '0', 'A', 'P', 'Z', '_'})
        EXPECT_GT(cellInk(c - 32), 20) << c;
}

TEST(Assets, MusicPlaysTheWholeTimelineInStereoWithoutClipping) {
    OggVorbis_File ogg;
    ASSERT_EQ(ov_fopen(demodef::musicPath, &ogg), 0);
    // -1 asks for the info of the current logical bitstream.
    vorbis_info* info = ov_info(&ogg, -1);
    EXPECT_EQ(info->rate, 44100);
    EXPECT_EQ(info->channels, 2);
    // Duration in seconds; 32.5 is the floor the test sets for the demo's timeline.
    EXPECT_GE(ov_time_total(&ogg, -1), 32.5);

    std::vector<char> buffer(65536);
    int section = 0;
    long bytes;
    int peak = 0;
    // The arguments ask for little-endian, 2-byte, signed samples. ov_read returns 0 at the end
    // and a negative value on error; both end the loop, and the check after it tells them apart.
    while ((bytes = ov_read(&ogg, buffer.data(), int(buffer.size()), 0, 2, 1, &section)) > 0) {
        const short* samples = reinterpret_cast<const short*>(buffer.data());
        // Each 2-byte sample is counted, with both channels interleaved.
        for (long i = 0; i < bytes / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
    }
    ov_clear(&ogg);
    EXPECT_EQ(bytes, 0) << "decoding stopped with an error";
    // 16384 is half of full scale and 32000 is just below the 16-bit maximum of 32767.
    EXPECT_GT(peak, 16384) << "the music is audible";
    EXPECT_LT(peak, 32000) << "the music clips";
}

TEST(Assets, NextDemoMusicOutlastsItsTimeline) {
    OggVorbis_File ogg;
    ASSERT_EQ(ov_fopen(nextdemo::musicPath, &ogg), 0);
    vorbis_info* info = ov_info(&ogg, -1);
    EXPECT_EQ(info->rate, 44100);
    EXPECT_EQ(info->channels, 2);
    // endMs is in milliseconds, so an endMs of 30000 would require at least 31 s of music.
    EXPECT_GE(ov_time_total(&ogg, -1), nextdemo::endMs / 1000.0 + 1.0);
    ov_clear(&ogg);
}
