// The developer library's writers: PNG files that libpng reads back to the same pixels in either
// row order and either preset, the same bytes on every run for committed data, refusals without
// a file; Ogg files of exactly the asked length with the asked serial number and comment.
#include "OggWriter.h"
#include "PngWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Reads the whole file as raw bytes, so two outputs can be compared byte for byte.
std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The file's pixels in its own format, rows top first, through libpng's simplified reader.
std::vector<uint8_t> decode(const std::string& path, png_uint_32 format, int& width, int& height) {
    png_image image;
    // The simplified API needs a zeroed structure with only the version set before the begin call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    // Setting the format makes libpng convert to that channel layout, and PNG_IMAGE_SIZE then
    // sizes the buffer for it.
    image.format = format;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 asks for tightly packed rows. On a failed read the buffer is emptied so the
    // comparison with the expected pixels fails.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        pixels.clear();
    width = int(image.width);
    height = int(image.height);
    return pixels;
}

} // namespace

TEST(DevkitPng, EveryChannelCountPresetAndRowOrderReadsBackTheSamePixels) {
    TempDir dir("devkit");
    // Indexed by channel count; entry 0 is never used since channels starts at 1.
    const png_uint_32 formats[] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                   PNG_FORMAT_RGBA};
    const int width = 5, height = 3; // odd sizes: no row padding hides a stride error
    for (int channels = 1; channels <= 4; ++channels) {
        std::vector<uint8_t> topFirst(size_t(width) * height * channels);
        for (size_t i = 0; i < topFirst.size(); ++i)
            topFirst[i] = uint8_t(i * 37 + 11);
        std::vector<uint8_t> bottomFirst;
        // Builds the same rows, last first; for 1 channel the rows start at offsets 10, 5 and 0.
        // Written with BottomFirst, they must decode to topFirst.
        for (int y = height - 1; y >= 0; --y)
            bottomFirst.insert(bottomFirst.end(), topFirst.begin() + y * width * channels,
                               topFirst.begin() + (y + 1) * width * channels);
        for (devkit::PngPreset preset : {devkit::PngPreset::Small, devkit::PngPreset::Fast}) {
            for (devkit::RowOrder order :
                 {devkit::RowOrder::TopFirst, devkit::RowOrder::BottomFirst}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, preset " +
                             std::to_string(int(preset)) + ", order " + std::to_string(int(order)));
                // Each combination overwrites the same file, so every check reads the file just
                // written.
                const std::string path = dir.path("picture.png");
                const auto& source = order == devkit::RowOrder::TopFirst ? topFirst : bottomFirst;
                ASSERT_TRUE(
                    devkit::writePng(path, width, height, channels, source.data(), preset, order));
                int gotWidth = 0, gotHeight = 0;
                EXPECT_EQ(decode(path, formats[channels], gotWidth, gotHeight), topFirst);
                EXPECT_EQ(gotWidth, width);
                EXPECT_EQ(gotHeight, height);
            }
        }
    }
}

TEST(DevkitPng, SmallPresetGivesTheSameBytesEveryRun) {
    TempDir dir("devkit");
    std::vector<uint8_t> pixels(64 * 64 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * i) >> 3);
    ASSERT_TRUE(
        devkit::writePng(dir.path("a.png"), 64, 64, 3, pixels.data(), devkit::PngPreset::Small));
    ASSERT_TRUE(
        devkit::writePng(dir.path("b.png"), 64, 64, 3, pixels.data(), devkit::PngPreset::Small));
    EXPECT_EQ(readFile(dir.path("a.png")), readFile(dir.path("b.png")));
}

TEST(DevkitPng, RefusesWhatItCannotWriteAndSaysWhy) {
    TempDir dir("devkit");
    const uint8_t pixel[4] = {1, 2, 3, 4};
    struct Case {
        std::string path;
        int width, height, channels;
        const uint8_t* pixels;
        const char* reason;
    } cases[] = {
        {dir.path("zero.png"), 0, 1, 3, pixel, "no picture of 0x1x3"},
        {dir.path("five.png"), 1, 1, 5, pixel, "no picture of 1x1x5"},
        {dir.path("null.png"), 1, 1, 3, nullptr, "no picture of 1x1x3"},
        {dir.path("no-such-folder/a.png"), 1, 1, 3, pixel, "No such file or directory"},
    };
    // Each bad input must return false, put its reason into error and leave no file at the path.
    // The last reason is the system's message for a missing folder.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(devkit::writePng(c.path, c.width, c.height, c.channels, c.pixels,
                                      devkit::PngPreset::Fast, devkit::RowOrder::TopFirst, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

TEST(DevkitOgg, WritesExactlyTheFramesAskedWithItsSerialAndComment) {
    TempDir dir("devkit");
    const std::string path = dir.path("tone.ogg");
    ASSERT_TRUE(
        OggWriter(22050, 1).serial(0x54495256).comment("TITLE", "TIRV").writeFrames(path, 12345));
    OggVorbis_File file;
    ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
    // A link index of -1 asks vorbisfile about the whole stream. The total must equal the frames
    // asked, with no padding.
    EXPECT_EQ(ov_pcm_total(&file, -1), 12345);
    EXPECT_EQ(ov_serialnumber(&file, -1), 0x54495256);
    vorbis_comment* comment = ov_comment(&file, -1);
    ASSERT_NE(comment, nullptr);
    // Exactly one comment means the writer adds none of its own; libvorbis stores it as TAG=value.
    ASSERT_EQ(comment->comments, 1);
    EXPECT_STREQ(comment->user_comments[0], "TITLE=TIRV");
    // ov_clear releases the decoder and closes the file that ov_fopen opened.
    ov_clear(&file);
}
