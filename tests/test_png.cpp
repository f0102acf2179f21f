// PNGImage against real files: the shipped PNG suites, small fixtures and damaged files.
// Reference pixels come from libpng's simplified API, an independent decoder path, reading a copy
// of each file with its colour-space chunks removed (so it returns the stored samples); the gamma
// of the file's gAMA chunk, if it has one, is then applied by formula to the colour samples.
#include "LogCapture.h"
#include "PNGImage.h"
#include "PngFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>
#if defined(__unix__)
#include <sys/resource.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string pngRoot = "tests/data/png/";

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t bigEndian32(const std::string& bytes, size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// What the chunks of a file say, read without libpng.
struct FileFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    bool interlaced = false;
    bool hasTRNS = false;
    double gamma = 1.0;         // from the first gAMA chunk; 1.0 without one (sRGB alone too)
    std::string referenceInput; // the file minus gAMA, sRGB, iCCP and cHRM (see below)
};

FileFacts readFacts(const std::string& path) {
    const std::string bytes = readFile(path);
    FileFacts facts;
    bool sawGamma = false;
    facts.referenceInput = bytes.substr(0, 8);
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = bigEndian32(bytes, at);
        const std::string name = bytes.substr(at + 4, 4);
        const size_t next = at + 12 + length;
        if (next > bytes.size())
            break;
        if (name == "IHDR") {
            facts.width = bigEndian32(bytes, at + 8);
            facts.height = bigEndian32(bytes, at + 12);
            facts.bitDepth = uint8_t(bytes[at + 16]);
            facts.colorType = uint8_t(bytes[at + 17]);
            facts.interlaced = uint8_t(bytes[at + 20]) != 0;
        }
        if (name == "tRNS")
            facts.hasTRNS = true;
        if (name == "gAMA" && !sawGamma)
            facts.gamma = bigEndian32(bytes, at + 8) / 100000.0;
        sawGamma = sawGamma || name == "gAMA";
        if (name != "gAMA" && name != "sRGB" && name != "iCCP" && name != "cHRM")
            facts.referenceInput += bytes.substr(at, next - at);
        // The simplified reader takes unlabelled 16-bit data as linear; labelled sRGB it only
        // scales to 8 bits.
        if (name == "IHDR" && facts.bitDepth == 16)
            facts.referenceInput += std::string("\0\0\0\4gAMA\0\0\xB1\x8F\x0B\xFC\x61\x05", 16);
        at = next;
    }
    return facts;
}

std::vector<std::string> chunkNames(const std::string& bytes) {
    std::vector<std::string> names;
    for (size_t at = 8; at + 12 <= bytes.size(); at += 12 + bigEndian32(bytes, at))
        names.push_back(bytes.substr(at + 4, 4));
    return names;
}

uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndianBytes(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string chunk(const std::string& name, const std::string& data) {
    return bigEndianBytes(uint32_t(data.size())) + name + data +
           bigEndianBytes(crc32Of(name + data));
}

// The file with its header's width and height replaced and the extra chunks put right after it.
std::string withHeader(const std::string& bytes, uint32_t width, uint32_t height,
                       const std::string& extraChunks = "") {
    const size_t headerEnd = 8 + 12 + 13;
    std::string header = bytes.substr(8 + 8, 13);
    header.replace(0, 8, bigEndianBytes(width) + bigEndianBytes(height));
    return bytes.substr(0, 8) + chunk("IHDR", header) + extraChunks + bytes.substr(headerEnd);
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Expected {
    GLenum type;
    int channels;
};

// The format the loader must name: palettes and tRNS expand, nothing is stripped.
Expected expectedFormat(const FileFacts& facts) {
    switch (facts.colorType) {
    case 0:
        return facts.hasTRNS ? Expected{GL_LUMINANCE_ALPHA, 2} : Expected{GL_LUMINANCE, 1};
    case 4:
        return {GL_LUMINANCE_ALPHA, 2};
    case 6:
        return {GL_RGBA, 4};
    default: // RGB and palette
        return facts.hasTRNS ? Expected{GL_RGBA, 4} : Expected{GL_RGB, 3};
    }
}

// The stored 8-bit samples, top row first, as libpng's simplified reader returns them.
std::vector<uint8_t> referenceDecode(const FileFacts& facts, int channels) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const png_uint_32 formats[] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                   PNG_FORMAT_RGBA};
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_memory(&image, facts.referenceInput.data(),
                                          facts.referenceInput.size())) {
        ADD_FAILURE() << "reference decoder: " << image.message;
        return pixels;
    }
    image.format = formats[channels];
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        ADD_FAILURE() << "reference decoder: " << image.message;
    return pixels;
}

// Display gamma 1.0: a sample stored with file gamma g shows as sample^(1/g).
double linearised(double sample8, double gamma) {
    return 255.0 * std::pow(sample8 / 255.0, 1.0 / gamma);
}

size_t channelsOf(GLenum type) {
    switch (type) {
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 1;
    }
}

bool isPngFile(const fs::path& path) {
    return path.extension() == ".png";
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(pngRoot + dir))
        if (entry.is_regular_file() && isPngFile(entry.path()))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> validFiles() {
    std::vector<std::string> files;
    for (const char* dir : {"pngsuite", "pngsuite/interlaced", "testpngs"})
        for (const std::string& file : filesIn(dir))
            files.push_back(file);
    return files;
}

// Redirects the process's stderr (fd 2), where libpng's default handlers print, into a file.
class StderrCapture {
public:
    StderrCapture() {
        fflush(stderr);
        saved = dup(2);
        sink = tmpfile();
        dup2(fileno(sink), 2);
    }
    ~StderrCapture() {
        restore();
        fclose(sink);
    }
    std::string text() {
        restore();
        std::string all;
        rewind(sink);
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, sink)) > 0)
            all.append(chunk, got);
        return all;
    }

private:
    void restore() {
        if (saved < 0)
            return;
        fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    int saved = -1;
    FILE* sink = nullptr;
};

const std::string setjmpFailed = "PNG: setjmp() failed\n";

} // namespace

TEST(PNGImage, EveryValidFileMatchesAnIndependentDecodeBottomUp) {
    const std::vector<std::string> files = validFiles();
    ASSERT_GT(files.size(), 100u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const FileFacts facts = readFacts(file);
        const Expected format = expectedFormat(facts);
        const int sampleBytes = facts.bitDepth == 16 ? 2 : 1;
        const size_t rowBytes = size_t(facts.width) * format.channels * sampleBytes;

        LogCapture log;
        PNGImage image(file.c_str());
        EXPECT_EQ(log.text(), "");
        ASSERT_NE(image.getData(), nullptr);
        EXPECT_EQ(image.getWidth(), facts.width);
        EXPECT_EQ(image.getHeight(), facts.height);
        EXPECT_EQ(image.getType(), format.type);
        EXPECT_EQ(image.getSampleType(),
                  GLenum(sampleBytes == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_BYTE));

        // The simplified reader returns scrambled pixels for interlaced 16-bit files (it does
        // for the untouched files too); their pixels are checked against their twins instead.
        if (facts.interlaced && facts.bitDepth == 16)
            continue;
        const std::vector<uint8_t> reference = referenceDecode(facts, format.channels);
        ASSERT_EQ(reference.size(), size_t(facts.width) * facts.height * format.channels);
        const bool hasAlpha = format.channels == 2 || format.channels == 4;
        // 16-bit samples are compared at 8 bits, against a reference rounded to 8 bits first.
        const double tolerance =
            sampleBytes == 2 ? (facts.gamma != 1.0 ? 2.0 : 1.0) : (facts.gamma != 1.0 ? 0.5 : 0.0);
        double worst = 0;
        for (uint32_t y = 0; y < facts.height; ++y) {
            const uint8_t* ours = image.getData() + (facts.height - 1 - y) * rowBytes;
            const uint8_t* theirs = reference.data() + size_t(y) * facts.width * format.channels;
            for (size_t s = 0; s < size_t(facts.width) * format.channels; ++s) {
                const double got =
                    sampleBytes == 2 ? ((ours[2 * s] << 8) | ours[2 * s + 1]) / 257.0 : ours[s];
                const bool isAlpha = hasAlpha && s % format.channels == size_t(format.channels - 1);
                const double want = isAlpha ? theirs[s] : linearised(theirs[s], facts.gamma);
                worst = std::max(worst, std::fabs(got - want));
            }
        }
        EXPECT_LE(worst, tolerance);
    }
}

TEST(PNGImage, InterlacedTwinsGiveTheSameBuffer) {
    int pairs = 0;
    for (const char* dir : {"pngsuite", "pngsuite/interlaced"}) {
        for (const std::string& file : filesIn(dir)) {
            const std::string name = fs::path(file).filename().string();
            const std::string twin = pngRoot + "pngsuite/" + name.substr(1);
            if (name[0] != 'i' || !fs::exists(twin))
                continue;
            SCOPED_TRACE(file);
            // Twins whose stated gammas differ are meant to decode differently.
            if (std::fabs(readFacts(file).gamma - readFacts(twin).gamma) > 1e-6)
                continue;
            PNGImage interlaced(file.c_str());
            PNGImage plain(twin.c_str());
            ASSERT_NE(interlaced.getData(), nullptr);
            ASSERT_NE(plain.getData(), nullptr);
            ASSERT_EQ(interlaced.getType(), plain.getType());
            ASSERT_EQ(interlaced.getSampleType(), plain.getSampleType());
            ASSERT_EQ(interlaced.getWidth(), plain.getWidth());
            ASSERT_EQ(interlaced.getHeight(), plain.getHeight());
            const int channels = expectedFormat(readFacts(twin)).channels;
            const size_t bytes = size_t(plain.getWidth()) * plain.getHeight() * channels *
                                 (plain.getSampleType() == GL_UNSIGNED_SHORT ? 2 : 1);
            EXPECT_EQ(memcmp(interlaced.getData(), plain.getData(), bytes), 0);
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 15);
}

TEST(PNGImage, FormatsAndRowSizesOfTheBasicKinds) {
    struct Case {
        const char* file;
        GLenum type;
        size_t rowBytes;
    };
    const Case cases[] = {
        {"pngsuite/basn3p08.png", GL_RGB, 32 * 3},          // palette
        {"pngsuite/ftp1n3p08.png", GL_RGBA, 32 * 4},        // palette + tRNS
        {"pngsuite/basn0g01.png", GL_LUMINANCE, 32},        // 1-bit grey
        {"pngsuite/ftbbn0g01.png", GL_LUMINANCE_ALPHA, 64}, // 1-bit grey + tRNS
        {"testpngs/rgb-8-tRNS.png", GL_RGBA, 256 * 4},      // RGB + tRNS
        {"pngsuite/basn2c16.png", GL_RGB, 2 * 32 * 3},      // 16-bit keeps 16 bits
        {"pngsuite/basn4a16.png", GL_LUMINANCE_ALPHA, 2 * 32 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PNGImage image((pngRoot + c.file).c_str());
        ASSERT_NE(image.getData(), nullptr);
        EXPECT_EQ(image.getType(), c.type);
        const size_t sampleBytes = image.getSampleType() == GL_UNSIGNED_SHORT ? 2 : 1;
        EXPECT_EQ(image.getWidth() * channelsOf(image.getType()) * sampleBytes, c.rowBytes);
    }

    // 1-bit grey spreads to the full range.
    PNGImage bilevel((pngRoot + "pngsuite/basn0g01.png").c_str());
    std::map<int, int> seen;
    for (size_t i = 0; i < 32 * 32; ++i)
        seen[bilevel.getData()[i]]++;
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.count(0), 1u);
    EXPECT_EQ(seen.count(255), 1u);
}

TEST(PNGImage, RowsAreStoredBottomUpAndTightlyPacked) {
    pngfiles::TempDir dir;
    pngfiles::Picture rgb;
    rgb.width = 2;
    rgb.height = 2;
    rgb.samples = {1, 2, 3, 4, 5, 6, /* second row */ 7, 8, 9, 10, 11, 12};
    pngfiles::write(dir.path("rgb.png"), rgb);
    PNGImage image(dir.path("rgb.png").c_str());
    ASSERT_NE(image.getData(), nullptr);
    EXPECT_EQ(image.getType(), GLenum(GL_RGB));
    const std::vector<uint8_t> bytes(image.getData(), image.getData() + 12);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));

    // 16-bit samples stay whole, most significant byte first.
    pngfiles::Picture deep;
    deep.width = 1;
    deep.height = 1;
    deep.bitDepth = 16;
    deep.samples = {0x1234, 0x5678, 0x9ABC};
    pngfiles::write(dir.path("deep.png"), deep);
    PNGImage deepImage(dir.path("deep.png").c_str());
    ASSERT_NE(deepImage.getData(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(deepImage.getData(), deepImage.getData() + 6),
              (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
}

namespace {

// A small ICC profile libpng accepts: a header and one private tag. It names no sRGB profile
// libpng knows, so it implies no gamma of its own. The tag holds pseudo-random bytes: libpng's
// reader drops an iCCP chunk whose compressed profile is very short ("too short").
std::vector<uint8_t> smallProfile(const char* colourSpace) {
    const uint32_t tagAt = 144, tagSize = 128;
    std::string profile(tagAt + tagSize, '\0');
    profile.replace(0, 4, bigEndianBytes(uint32_t(profile.size())));
    profile.replace(8, 4, bigEndianBytes(0x02100000)); // version 2.1
    profile.replace(12, 4, "mntr");
    profile.replace(16, 4, colourSpace);
    profile.replace(20, 4, "XYZ ");
    profile.replace(36, 4, "acsp");
    profile.replace(
        68, 12, bigEndianBytes(0xF6D6) + bigEndianBytes(0x10000) + bigEndianBytes(0xD32D)); // D50
    profile.replace(128, 16,
                    bigEndianBytes(1) + "zzzz" + bigEndianBytes(tagAt) + bigEndianBytes(tagSize));
    uint32_t state = 1;
    for (uint32_t at = tagAt; at < profile.size(); ++at) {
        state = (state * 1103515245u + 12345u) & 0x7FFFFFFFu;
        profile[at] = char(state >> 16);
    }
    return std::vector<uint8_t>(profile.begin(), profile.end());
}

// What libpng's own reader says of a file's colour chunks: the gamma png_get_gAMA reports (0 for
// none) and whether it kept an iCCP chunk.
struct LibpngReading {
    double gamma = 0;
    bool iccp = false;
};

LibpngReading readWithLibpng(const std::string& path) {
    LibpngReading reading;
    FILE* file = fopen(path.c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_get_gAMA(png, info, &reading.gamma);
        reading.iccp = png_get_valid(png, info, PNG_INFO_iCCP) != 0;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(file);
    return reading;
}

} // namespace

// Only a gAMA chunk changes samples, with its own value: sRGB or iCCP alone keep them as stored,
// although libpng reports sRGB's gamma through png_get_gAMA as if the file had a gAMA chunk.
TEST(PNGImage, OnlyAGammaChunkChangesTheSamples) {
    pngfiles::TempDir dir;
    const double g22 = 1 / 2.2;
    struct Case {
        const char* name;
        int colorType;
        double gamma;        // written as gAMA when > 0
        bool srgb;           // written as sRGB
        bool icc;            // an iCCP chunk (a small profile of the picture's colour space)
        double splicedGamma; // a gAMA chunk put in by hand when > 0 (libpng writes none beside sRGB
                             // that disagrees with it)
        double expectedGamma; // 0: samples as stored
    };
    const Case cases[] = {
        {"grey-none.png", 0, 0, false, false, 0, 0},
        {"rgb-none.png", 2, 0, false, false, 0, 0},
        {"grey-gama.png", 0, g22, false, false, 0, g22},
        {"rgb-gama.png", 2, g22, false, false, 0, g22},
        {"grey-srgb.png", 0, 0, true, false, 0, 0},
        {"rgb-srgb.png", 2, 0, true, false, 0, 0},
        {"rgb-gama-srgb.png", 2, g22, true, false, 0, g22},
        {"rgb-srgb-gama1.png", 2, 0, true, false, 1.0, 1.0},
        {"grey-iccp.png", 0, 0, false, true, 0, 0},
        {"rgb-iccp.png", 2, 0, false, true, 0, 0},
        {"rgb-gama-iccp.png", 2, g22, false, true, 0, g22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.colorType == 2 ? 3 : 1;
        pngfiles::Picture ramp;
        ramp.width = 256;
        ramp.height = 1;
        ramp.colorType = c.colorType;
        ramp.gamma = c.gamma;
        ramp.srgb = c.srgb;
        if (c.icc)
            ramp.iccProfile = smallProfile(c.colorType == 2 ? "RGB " : "GRAY");
        for (int value = 0; value < 256; ++value)
            ramp.samples.insert(ramp.samples.end(), channels, uint16_t(value));
        const std::string path = dir.path(c.name);
        pngfiles::write(path, ramp);
        if (c.splicedGamma > 0) {
            const uint32_t stated = uint32_t(std::lround(c.splicedGamma * 100000));
            writeBytes(path,
                       withHeader(readFile(path), 256, 1, chunk("gAMA", bigEndianBytes(stated))));
        }

        // The fixture is what it claims to be, and libpng's reading of it shows the trap.
        const std::vector<std::string> names = chunkNames(readFile(path));
        const bool hasGammaChunk = std::count(names.begin(), names.end(), "gAMA") == 1;
        ASSERT_EQ(hasGammaChunk, c.gamma > 0 || c.splicedGamma > 0);
        ASSERT_EQ(std::count(names.begin(), names.end(), "sRGB") == 1, c.srgb);
        StderrCapture libpngText;
        const LibpngReading libpng = readWithLibpng(path);
        ASSERT_EQ(libpng.iccp, c.icc);
        if (c.srgb) {
            ASSERT_NEAR(libpng.gamma, 0.45455, 1e-5);
        }

        LogCapture log;
        PNGImage image(path.c_str());
        libpngText.text();
        EXPECT_EQ(log.text(), "");
        ASSERT_NE(image.getData(), nullptr);
        const uint8_t* samples = image.getData();
        for (int value = 0; value < 256; ++value) {
            const double want = c.expectedGamma > 0 ? linearised(value, c.expectedGamma) : value;
            EXPECT_NEAR(samples[value * channels], want, 0.5) << "stored " << value;
        }
        if (c.expectedGamma > 0 && c.expectedGamma < 1) {
            EXPECT_LT(samples[128 * channels], 64);
        } else {
            EXPECT_EQ(samples[128 * channels], 128);
        }
    }
}

TEST(PNGImage, MissingFileIsReportedAndLeavesAnEmptyImage) {
    const std::string path = "data/no-such-image.png";
    LogCapture log;
    PNGImage image(path.c_str());
    EXPECT_EQ(log.pieces(),
              (std::vector<std::string>{"PNG: Failed to open ", path, " for reading\n"}));
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getType(), 0u);
}

// Paths are UTF-8 everywhere in the engine: a folder whose name lies outside Windows' ANSI code
// page (the narrow calls there turn it into question marks) must load like any other.
TEST(PNGImage, LoadsFromAFolderNamedInAnyScript) {
    pngfiles::TempDir dir;
    const std::string folder = dir.path("Демо 日本 (2)");
    const std::string path = folder + "/картинка 絵.png";
    fs::create_directories(fs::u8path(folder));
    fs::copy_file(fs::u8path(pngRoot + "pngsuite/basn2c08.png"), fs::u8path(path));
    PNGImage image(path.c_str());
    ASSERT_NE(image.getData(), nullptr) << "not loaded from " << path;
    EXPECT_EQ(image.getWidth(), 32u);
    EXPECT_EQ(image.getHeight(), 32u);
}

TEST(PNGImage, FileThatIsNotPngFailsCleanlyBeforeAnyBuffer) {
    pngfiles::TempDir dir;
    const std::string path = dir.path("text.png");
    std::ofstream(path) << "this is not a picture, just some text\n";
    LogCapture log;
    StderrCapture stderrText;
    PNGImage image(path.c_str());
    EXPECT_NE(stderrText.text().find("libpng error: "), std::string::npos);
    EXPECT_EQ(log.text(), setjmpFailed + "PNG: Could not decode " + path + ": not a PNG file\n");
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getType(), 0u);
}

// Damaged files either decode (libpng only warns) or end at the error return with a line that
// names the file and the cause, and without pixels unless every row was decoded; the LSan build
// checks that neither path leaks.
TEST(PNGImage, DamagedFilesDecodeOrFailCleanly) {
    const std::string kept = "damaged after the image data; the picture is kept";
    for (const std::string& file : filesIn("testpngs/crashers")) {
        SCOPED_TRACE(file);
        LogCapture log;
        StderrCapture stderrText;
        PNGImage image(file.c_str());
        const std::string libpngText = stderrText.text();
        if (log.text().empty()) {
            EXPECT_NE(image.getData(), nullptr);
            continue;
        }
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0] + "\n", setjmpFailed);
        const std::string named = "PNG: Could not decode " + file + ": ";
        ASSERT_EQ(lines[1].rfind(named, 0), 0u) << lines[1];
        EXPECT_EQ(image.getData() != nullptr, lines[1] == named + kept);
        EXPECT_NE(libpngText.find("libpng error: "), std::string::npos);
    }
}

// A chunk the texture never uses, claiming a gibibyte in a 57-byte file, is skipped without
// taking the memory (it took 1 GiB and 2.5 s, each).
TEST(PNGImage, HugeClaimsInUnusedChunksTakeNoMemory) {
#if defined(__unix__)
    const auto peakKiB = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKiB();
    for (const char* name : {"huge_iTXt_chunk", "huge_pCAL_chunk", "huge_sCAL_chunk",
                             "huge_sPLT_chunk", "huge_tEXt_chunk", "huge_zTXt_chunk"}) {
        const std::string file = pngRoot + "testpngs/crashers/" + name + ".png";
        SCOPED_TRACE(file);
        LogCapture log;
        StderrCapture stderrText;
        PNGImage image(file.c_str());
        EXPECT_EQ(image.getData(), nullptr);
        EXPECT_NE(log.text().find("Could not decode " + file), std::string::npos);
    }
    EXPECT_LT(peakKiB() - before, 64 * 1024) << "KiB of peak memory taken";
#else
    GTEST_SKIP() << "peak memory is read with getrusage";
#endif
}

TEST(PNGImage, FailureInTheImageDataReleasesTheBuffer) {
    // Its IDAT claims more bytes than the file holds: the failure comes during the row reads.
    const std::string file = pngRoot + "testpngs/crashers/huge_IDAT.png";
    LogCapture log;
    StderrCapture stderrText;
    PNGImage image(file.c_str());
    EXPECT_EQ(log.text(), setjmpFailed + "PNG: Could not decode " + file +
                              ": damaged or truncated image data\n");
    EXPECT_EQ(image.getData(), nullptr);
}

// A header is checked before anything is allocated: past the caller's side limit or the memory
// bound, the picture is refused with one line and libpng never reads its image data. Pictures at
// the limits are decoded (these are cut short, so decoding them ends in the image data).
TEST(PNGImage, PicturesBeyondTheLimitsAreRefusedFromTheirHeader) {
    pngfiles::TempDir dir;
    pngfiles::Picture pixel;
    pixel.width = 1;
    pixel.height = 1;
    pixel.colorType = 6;
    pixel.samples = {1, 2, 3, 4};
    pngfiles::write(dir.path("pixel.png"), pixel);
    const std::string onePixel = readFile(dir.path("pixel.png"));
    const std::string claim16384 = "tests/data/damaged/claim16384_rgb8_267B.png";
    const std::string truncated = "damaged or truncated image data";

    struct Case {
        std::string name; // a file in dir made from onePixel with the claimed size, or a path
        uint32_t width, height, maxSide;
        std::string outcome; // after the file name: the refusal, or the decoding failure
    };
    const Case cases[] = {
        {claim16384, 16384, 16384, 0,
         "Refused " + claim16384 +
             ": 16384x16384 pixels need 768 MiB, more than the 256 MiB one picture may take"},
        {"at-memory-bound.png", 8192, 8192, 0, "Could not decode @: " + truncated},
        {"past-memory-bound.png", 8192, 8193, 0,
         "Refused @: 8192x8193 pixels need 257 MiB, more than the 256 MiB one picture may take"},
        {"at-side.png", 64, 64, 64, "Could not decode @: " + truncated},
        {"wide.png", 65, 1, 64, "Refused @: 65x1 pixels, larger than the largest texture (64x64)"},
        {"tall.png", 1, 65, 64, "Refused @: 1x65 pixels, larger than the largest texture (64x64)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.name;
        if (c.name.find('/') == std::string::npos) {
            path = dir.path(c.name);
            writeBytes(path, withHeader(onePixel, c.width, c.height));
        }
        std::string outcome = c.outcome;
        if (outcome.find('@') != std::string::npos)
            outcome.replace(outcome.find('@'), 1, path);
        const bool refused = outcome.rfind("Refused", 0) == 0;

        LogCapture log;
        StderrCapture stderrText;
        PNGImage image(path.c_str(), c.maxSide);
        const std::string libpngText = stderrText.text();
        EXPECT_EQ(log.text(), (refused ? "" : setjmpFailed) + "PNG: " + outcome + "\n");
        EXPECT_EQ(image.getData(), nullptr);
        // Refused from the header: libpng had nothing to complain about.
        EXPECT_EQ(libpngText.find("libpng error"), refused ? std::string::npos : 0u);
    }
}
