// PNGImage against real files: the shipped PNG suites, small fixtures and damaged files.
// Reference pixels come from libpng's simplified API, an independent decoder path, reading a copy
// of each file with its colour-space chunks removed (so it returns the stored samples); the
// file's gamma is then applied by formula to the colour samples.
#include "LogCapture.h"
#include "PNGImage.h"
#include "PngFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace fs = std::filesystem;

namespace {

const std::string pngRoot = "../shared/testdata/png/";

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
    double gamma = 1.0;         // from gAMA, or sRGB's 1/2.2; 1.0 when neither is there
    std::string referenceInput; // the file minus gAMA, sRGB, iCCP and cHRM (see below)
};

FileFacts readFacts(const std::string& path) {
    const std::string bytes = readFile(path);
    FileFacts facts;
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
        if (name == "gAMA")
            facts.gamma = bigEndian32(bytes, at + 8) / 100000.0;
        if (name == "sRGB")
            facts.gamma = 45455 / 100000.0;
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

TEST(PNGImage, StatedGammaDarkensMidTonesAndNoGammaKeepsThem) {
    pngfiles::TempDir dir;
    struct Case {
        const char* name;
        int colorType;
        double gamma;
    };
    const Case cases[] = {{"grey-g22.png", 0, 1 / 2.2},
                          {"grey-none.png", 0, 0},
                          {"rgb-g22.png", 2, 1 / 2.2},
                          {"rgb-none.png", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = c.colorType == 2 ? 3 : 1;
        pngfiles::Picture ramp;
        ramp.width = 256;
        ramp.height = 1;
        ramp.colorType = c.colorType;
        ramp.gamma = c.gamma;
        for (int value = 0; value < 256; ++value)
            ramp.samples.insert(ramp.samples.end(), channels, uint16_t(value));
        pngfiles::write(dir.path(c.name), ramp);

        PNGImage image(dir.path(c.name).c_str());
        ASSERT_NE(image.getData(), nullptr);
        const uint8_t* samples = image.getData();
        for (int value = 0; value < 256; ++value) {
            const double want = c.gamma > 0 ? linearised(value, 1 / 2.2) : value;
            EXPECT_NEAR(samples[value * channels], want, 0.5) << "stored " << value;
        }
        if (c.gamma > 0) {
            EXPECT_LT(samples[128 * channels], 64);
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

TEST(PNGImage, FileThatIsNotPngFailsCleanlyBeforeAnyBuffer) {
    pngfiles::TempDir dir;
    std::ofstream(dir.path("text.png")) << "this is not a picture, just some text\n";
    LogCapture log;
    StderrCapture stderrText;
    PNGImage image(dir.path("text.png").c_str());
    EXPECT_NE(stderrText.text().find("libpng error: "), std::string::npos);
    EXPECT_EQ(log.text(), setjmpFailed);
    EXPECT_EQ(image.getData(), nullptr);
    EXPECT_EQ(image.getWidth(), 0u);
    EXPECT_EQ(image.getHeight(), 0u);
    EXPECT_EQ(image.getType(), 0u);
}

// Damaged files either decode (libpng only warns) or end at the error return; the LSan build
// checks that neither path leaks.
TEST(PNGImage, DamagedFilesDecodeOrFailCleanly) {
    for (const std::string& file : filesIn("testpngs/crashers")) {
        SCOPED_TRACE(file);
        LogCapture log;
        StderrCapture stderrText;
        PNGImage image(file.c_str());
        const std::string libpngText = stderrText.text();
        if (log.text().empty()) {
            EXPECT_NE(image.getData(), nullptr);
        } else {
            EXPECT_EQ(log.text(), setjmpFailed);
            EXPECT_NE(libpngText.find("libpng error: "), std::string::npos);
        }
    }
}

TEST(PNGImage, FailureAfterTheBufferKeepsTheRowsDecodedSoFar) {
    // Its IDAT claims more bytes than the file holds: the failure comes during the row reads.
    const std::string file = pngRoot + "testpngs/crashers/huge_IDAT.png";
    LogCapture log;
    StderrCapture stderrText;
    PNGImage image(file.c_str());
    EXPECT_EQ(log.text(), setjmpFailed);
    EXPECT_NE(image.getData(), nullptr);
    EXPECT_EQ(image.getWidth(), 2u);
    EXPECT_EQ(image.getHeight(), 2u);
    EXPECT_EQ(image.getType(), GLenum(GL_RGB));
}
