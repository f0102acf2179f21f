// Frame-exact capture: the sound layer's offline mode (a position that is exactly what was set,
// no device, the player's own mix), the WAV writer, and the real tirv-capture binary on short
// ranges of the demo: repeatable frames, the same bytes whatever the worker threads, the right
// window on each side of 6.5 s, a soundtrack whose length follows the frame count and whose
// first sample is the first frame's position, a measuring run that writes nothing, the video's
// encoding, and clear failures for bad command lines and unwritable output.
#include "DemoDefinition.h"
#include "OggWriter.h"
#include "PngFiles.h"
#include "OutputRecorder.h"
#include "SoundSystem.h"
#include "WavWriter.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string captureTool = std::string(TIRV_BUILD_DIR) + "/tirv-capture";
const char* const musicFile = demodef::musicPath;
// The player fades in over 5 ms whenever it starts from silence.
const size_t fadeInFrames = 44100 * 5 / 1000;

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Wav {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples; // interleaved
};

uint32_t little(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | bytes[at + i];
    return value;
}

// The 44-byte header WavWriter writes, checked field by field, then the data.
Wav readWav(const std::string& path) {
    Wav wav;
    std::vector<uint8_t> bytes = readFile(path);
    EXPECT_GE(bytes.size(), 44u) << path;
    if (bytes.size() < 44)
        return wav;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(little(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    wav.format = static_cast<uint16_t>(little(bytes, 20, 2));
    wav.channels = static_cast<uint16_t>(little(bytes, 22, 2));
    wav.rate = little(bytes, 24, 4);
    wav.bits = static_cast<uint16_t>(little(bytes, 34, 2));
    EXPECT_EQ(little(bytes, 28, 4), wav.rate * wav.channels * 2) << "byte rate";
    EXPECT_EQ(little(bytes, 32, 2), wav.channels * 2u) << "block align";
    EXPECT_EQ(little(bytes, 40, 4), bytes.size() - 44) << "data size";
    for (size_t at = 44; at + 1 < bytes.size(); at += 2)
        wav.samples.push_back(static_cast<int16_t>(little(bytes, at, 2)));
    return wav;
}

// Stereo frames of an Ogg Vorbis file straight from libvorbisfile, converted to 16 bits the way
// the player converts them.
std::vector<int16_t> decodeDirectly(const std::string& path, int64_t firstFrame, size_t frames) {
    std::vector<int16_t> out;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return out;
    ov_pcm_seek(&file, firstFrame);
    while (out.size() < 2 * frames) {
        float** pcm = nullptr;
        int section = 0;
        long got = ov_read_float(&file, &pcm, 1024, &section);
        if (got <= 0)
            break;
        for (long i = 0; i < got && out.size() < 2 * frames; ++i)
            for (int side = 0; side < 2; ++side) {
                float value = std::clamp(pcm[side][i], -1.0f, 1.0f) * 32767.0f;
                out.push_back(static_cast<int16_t>(std::lrint(value)));
            }
    }
    ov_clear(&file);
    return out;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first
};

Picture readPng(const std::string& path) {
    Picture picture;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read " << path;
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr);
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    return picture;
}

// A source picture stretched over the frame (nearest sample), as a full-screen quad shows it.
Picture stretched(const Picture& source, int width, int height) {
    Picture out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sx = x * source.width / width, sy = y * source.height / height;
            std::memcpy(&out.rgb[(static_cast<size_t>(y) * width + x) * 3],
                        &source.rgb[(static_cast<size_t>(sy) * source.width + sx) * 3], 3);
        }
    return out;
}

// Mean absolute difference of 8x8 block averages: the noise overlay of windows 1 and 2 changes
// every frame, the picture under it does not.
double blockDifference(const Picture& a, const Picture& b) {
    const int block = 8;
    double sum = 0;
    int count = 0;
    for (int by = 0; by + block <= a.height; by += block)
        for (int bx = 0; bx + block <= a.width; bx += block)
            for (int c = 0; c < 3; ++c) {
                int sa = 0, sb = 0;
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x) {
                        size_t at = (static_cast<size_t>(y) * a.width + x) * 3 + c;
                        sa += a.rgb[at];
                        sb += b.rgb[at];
                    }
                sum += std::abs(sa - sb) / double(block * block);
                ++count;
            }
    return sum / count;
}

// Runs tirv-capture with the arguments; returns its exit status and what it wrote on stderr
// and stdout.
int runCapture(const std::string& arguments, std::string* errors = nullptr,
               const std::string& environment = "", std::string* output = nullptr) {
    pngfiles::TempDir logDir;
    const std::string log = logDir.path("stderr.txt"), out = logDir.path("stdout.txt");
    const std::string command =
        environment + " " + captureTool + " " + arguments + " >" + out + " 2>" + log;
    int status = std::system(command.c_str());
    if (errors) {
        std::vector<uint8_t> text = readFile(log);
        errors->assign(text.begin(), text.end());
    }
    if (output) {
        std::vector<uint8_t> text = readFile(out);
        output->assign(text.begin(), text.end());
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string frameName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    return name;
}

} // namespace

// ---- The sound layer offline --------------------------------------------------------------

TEST(OfflineSound, ReadsExactlyWhatWasSetAndOpensNoDevice) {
    SoundSystem sound;
    sound.initOffline(44100);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "offline must not touch the audio subsystem";
    EXPECT_STREQ(sound.getDriverName(0), "offline (no audio device)");
    SoundStream* stream = sound.openStream(musicFile);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(sound.getTimeMs(stream), 0u);
    sound.play(stream);
    // Positions a capture sets, the window edges, one past the stream's end and a wrapped
    // negative: the reading is the value itself, and it stays there while time passes.
    for (unsigned position : {17u, 6499u, 6500u, 6501u, 32000u, 32001u, 600000u, 0xFFFFFF9Cu}) {
        sound.setTimeMs(stream, position);
        EXPECT_EQ(sound.getTimeMs(stream), position);
        SDL_Delay(30);
        EXPECT_EQ(sound.getTimeMs(stream), position) << "the offline clock ran on its own";
    }
    sound.closeStream(stream);
}

TEST(OfflineSound, MixesExactlyWhatTheDevicePlays) {
    pngfiles::TempDir dir;
    const std::string path = dir.path("tone.ogg");
    ASSERT_TRUE(OggWriter(44100, 2).noise(0.4f).write(path, 1.0));
    const size_t frames = 8192;

    SoundSystem offline;
    offline.initOffline(44100);
    SoundStream* stream = offline.openStream(path.c_str());
    ASSERT_NE(stream, nullptr);
    std::vector<int16_t> silent(2 * 100, 1);
    offline.mixOffline(silent.data(), 100);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t s) { return s == 0; }))
        << "nothing plays yet: silence";
    offline.play(stream);
    // Odd piece sizes on purpose: the callback mixes 1024 at a time, and the result is the same.
    std::vector<int16_t> mixed(2 * frames);
    for (size_t done = 0; done < frames;) {
        int piece = static_cast<int>(std::min<size_t>(777, frames - done));
        offline.mixOffline(&mixed[2 * done], piece);
        done += static_cast<size_t>(piece);
    }
    offline.closeStream(stream);

    OutputRecorder recorder;
    SoundSystem device; // SDL's dummy driver under ctest
    ASSERT_TRUE(device.init(44100));
    device.setObserver(&recorder);
    SoundStream* played = device.openStream(path.c_str());
    ASSERT_NE(played, nullptr);
    recorder.captureOutput(frames + 44100 / 2);
    device.play(played);
    std::vector<int16_t> heard;
    Uint32 until = SDL_GetTicks() + 5000;
    while ((heard = recorder.getCapturedOutput()).size() < 2 * (frames + 44100 / 2) &&
           SDL_GetTicks() < until)
        SDL_Delay(10);
    device.closeStream(played);
    device.close();

    // The device handed out silence until play: line both up at their first sound.
    auto firstSound = [](const std::vector<int16_t>& s) {
        return std::find_if(s.begin(), s.end(), [](int16_t v) { return v != 0; }) - s.begin();
    };
    const size_t offset = firstSound(heard) - firstSound(mixed);
    ASSERT_LE(offset + mixed.size(), heard.size());
    EXPECT_TRUE(std::equal(mixed.begin(), mixed.end(), heard.begin() + offset));
}

// ---- WAV files ----------------------------------------------------------------------------

TEST(WavWriter, WritesStereoPcmWithTheSizesFilledIn) {
    pngfiles::TempDir dir;
    const std::string path = dir.path("out.wav");
    const std::vector<int16_t> samples = {0, -1, 32767, -32768, 1234, -4321};
    {
        WavWriter wav;
        ASSERT_TRUE(wav.open(path, 44100, 2));
        ASSERT_TRUE(wav.write(samples.data(), 2));
        ASSERT_TRUE(wav.write(samples.data() + 4, 1));
        EXPECT_EQ(wav.getFramesWritten(), 3u);
        EXPECT_TRUE(wav.close());
        EXPECT_FALSE(wav.close()) << "closing twice";
    }
    Wav read = readWav(path);
    EXPECT_EQ(read.format, 1);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.rate, 44100u);
    EXPECT_EQ(read.bits, 16);
    EXPECT_EQ(read.samples, samples);

    // Left unclosed, the destructor still finishes the header.
    {
        WavWriter wav;
        ASSERT_TRUE(wav.open(path, 22050, 1));
        wav.write(samples.data(), 6);
    }
    read = readWav(path);
    EXPECT_EQ(read.rate, 22050u);
    EXPECT_EQ(read.samples, samples);
}

TEST(WavWriter, RefusesAPathItCannotCreate) {
    WavWriter wav;
    EXPECT_FALSE(wav.open("/nonexistent-folder/out.wav", 44100, 2));
    const int16_t frame[2] = {1, 2};
    EXPECT_FALSE(wav.write(frame, 1));
    EXPECT_FALSE(wav.close());
}

// ---- The capture tool ---------------------------------------------------------------------

TEST(CaptureTool, RangeIsRepeatableAndShowsEachWindowOnItsSideOfTheCut) {
    pngfiles::TempDir dir;
    const std::string first = dir.path("first"), second = dir.path("second");
    const std::string range = "--fps 30 --from 6.0 --to 7.0 --out ";
    ASSERT_EQ(runCapture(range + first), 0);
    ASSERT_EQ(runCapture(range + second), 0);

    // Frames 180 .. 209: 6.000 s up to, not including, 7.000 s.
    std::vector<std::string> expected;
    for (int n = 180; n < 210; ++n)
        expected.push_back(frameName(n));
    expected.push_back("capture.wav");
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(filesIn(first), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(readFile(first + "/" + name), readFile(second + "/" + name))
            << name << " differs between two captures";

    const Picture tv = stretched(readPng("data/tv.png"), 640, 480);
    const Picture macgyver = stretched(readPng("data/macgyver1.png"), 640, 480);
    for (int n = 180; n < 210; ++n) {
        const Picture frame = readPng(first + "/" + frameName(n));
        ASSERT_EQ(frame.width, 640);
        ASSERT_EQ(frame.height, 480);
        const double toTv = blockDifference(frame, tv);
        const double toMacgyver = blockDifference(frame, macgyver);
        const unsigned ms = static_cast<unsigned>(std::lround(n * 1000.0 / 30));
        if (ms < 6500) {
            EXPECT_LT(toTv, 20.0) << ms << " ms should show window 1";
            EXPECT_GT(toMacgyver, 2 * toTv) << ms << " ms";
        } else if (ms > 6500) {
            EXPECT_LT(toMacgyver, 20.0) << ms << " ms should show window 2";
            EXPECT_GT(toTv, 2 * toMacgyver) << ms << " ms";
        } else {
            // The cut itself draws no window: only the start-up clear colour (0, 0, 0.2).
            EXPECT_TRUE(
                std::all_of(frame.rgb.begin(), frame.rgb.end(),
                            [&, i = 0](uint8_t v) mutable { return v == (i++ % 3 == 2 ? 51 : 0); }))
                << "6500 ms";
        }
    }
}

// The worker threads change nothing in what is written: the render thread alone (0) and three
// workers give the same bytes, over frames of both noisy windows and the cut between them.
TEST(CaptureTool, SameBytesWhateverTheNumberOfThreads) {
    pngfiles::TempDir dir;
    for (const char* format : {"png", "y4m"}) {
        const std::string range = std::string("--fps 30 --from 6.3 --to 6.7 --format ") + format;
        const std::string alone = dir.path(std::string(format) + "0");
        const std::string workers = dir.path(std::string(format) + "3");
        std::string summary;
        ASSERT_EQ(runCapture(range + " --threads 0 --out " + alone), 0);
        ASSERT_EQ(runCapture(range + " --threads 3 --out " + workers, nullptr, "", &summary), 0);
        EXPECT_NE(summary.find("captured 12 frames"), std::string::npos) << summary;
        EXPECT_NE(summary.find("with 3 worker threads"), std::string::npos) << summary;
        const std::vector<std::string> names = filesIn(alone);
        ASSERT_EQ(names, filesIn(workers));
        ASSERT_EQ(names.size(), std::string(format) == "png" ? 13u : 2u);
        for (const std::string& name : names)
            EXPECT_EQ(readFile(alone + "/" + name), readFile(workers + "/" + name))
                << format << ": " << name;
    }
}

// --format none renders and reads back every frame, and writes nothing at all: no folder, no
// soundtrack; the summary says so and gives the rate.
TEST(CaptureTool, FormatNoneRendersAndWritesNothing) {
    pngfiles::TempDir dir;
    std::string summary;
    ASSERT_EQ(runCapture("--fps 30 --from 6 --to 6.5 --format none --out " + dir.path("out"),
                         nullptr, "", &summary),
              0);
    EXPECT_FALSE(fs::exists(dir.path("out")));
    EXPECT_NE(summary.find("rendered and read back 15 frames (6.000 s to 6.467 s at 30 fps, "
                           "640x480) and wrote nothing"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("frames per second)"), std::string::npos) << summary;
}

// Only where ffmpeg is installed (the project does not need it): H.264 and AAC, both from 0.
TEST(CaptureTool, VideoMuxesFramesAndSoundWhenFfmpegIsThere) {
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    pngfiles::TempDir dir;
    const std::string video = dir.path("clip.mp4");
    ASSERT_EQ(
        runCapture("--fps 30 --from 6.4 --to 6.6 --video " + video + " --out " + dir.path("out")),
        0);
    EXPECT_EQ(filesIn(dir.path("out")), std::vector<std::string>{"capture.wav"});
    const std::string probe = dir.path("probe.txt");
    ASSERT_EQ(std::system(("ffprobe -v error -show_entries stream=codec_name,start_time,nb_frames "
                           "-of csv=p=0 " +
                           video + " >" + probe)
                              .c_str()),
              0);
    std::vector<uint8_t> text = readFile(probe);
    const std::string streams(text.begin(), text.end());
    EXPECT_NE(streams.find("h264,0.000000,6\n"), std::string::npos) << streams;
    EXPECT_NE(streams.find("aac,0.000000,"), std::string::npos) << streams;
}

// The video as uploaded: 4:2:0 tagged BT.709 studio range, and x264 at the --crf and the cap
// asked (x264 writes its settings into the stream).
TEST(CaptureTool, VideoIsTaggedAndEncodedAsAsked) {
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    pngfiles::TempDir dir;
    const std::string video = dir.path("clip.mp4");
    ASSERT_EQ(runCapture("--fps 30 --from 6.4 --to 6.6 --size 320x240 --video-preset veryfast "
                         "--crf 23 --video-max-rate 3 --video " +
                         video + " --out " + dir.path("out")),
              0);
    const std::string probe = dir.path("probe.txt");
    ASSERT_EQ(std::system(("ffprobe -v error -select_streams v:0 -show_entries "
                           "stream=pix_fmt,width,height,color_range,color_space,color_primaries,"
                           "color_transfer -of csv=p=0 " +
                           video + " >" + probe)
                              .c_str()),
              0);
    std::vector<uint8_t> text = readFile(probe);
    EXPECT_EQ(std::string(text.begin(), text.end()), "320,240,yuv420p,tv,bt709,bt709,bt709\n");
    const std::vector<uint8_t> bytes = readFile(video);
    const std::string contents(bytes.begin(), bytes.end());
    for (const char* setting : {"crf=23.0", "vbv_maxrate=3000", "vbv_bufsize=6000"})
        EXPECT_NE(contents.find(setting), std::string::npos) << "x264's settings lack " << setting;
}

// The soundtrack covers exactly the frames: count * 44100 / fps sample frames, rounded, starting
// at the first frame's position, decoded like the player decodes (after its 5 ms fade-in, the
// very samples of the file). The last case runs into the demo's end, which stops at 32.000 s.
struct Range {
    const char* name;
    const char* arguments;
    int firstFrame;
    int frames;
    size_t soundFrames;
    int64_t firstSample;
};

class CaptureRange : public ::testing::TestWithParam<Range> {};

TEST_P(CaptureRange, SoundtrackLengthAndStartFollowTheFrames) {
    const Range range = GetParam();
    pngfiles::TempDir dir;
    const std::string out = dir.path("out");
    ASSERT_EQ(runCapture(std::string(range.arguments) + " --out " + out), 0);

    std::vector<std::string> names = filesIn(out);
    ASSERT_EQ(names.size(), static_cast<size_t>(range.frames) + 1);
    EXPECT_EQ(names.front(), "capture.wav");
    EXPECT_EQ(names[1], frameName(range.firstFrame));
    EXPECT_EQ(names.back(), frameName(range.firstFrame + range.frames - 1));

    Wav wav = readWav(out + "/capture.wav");
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 44100u);
    EXPECT_EQ(wav.bits, 16);
    ASSERT_EQ(wav.samples.size(), 2 * range.soundFrames);
    std::vector<int16_t> file = decodeDirectly(musicFile, range.firstSample, range.soundFrames);
    ASSERT_EQ(file.size(), wav.samples.size());
    EXPECT_TRUE(std::equal(wav.samples.begin() + 2 * fadeInFrames, wav.samples.end(),
                           file.begin() + 2 * fadeInFrames));
    EXPECT_EQ(wav.samples[0], 0) << "the fade-in starts from silence";
    EXPECT_GT(*std::max_element(file.begin(), file.end()), 1000)
        << "a silent stretch proves little";
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, CaptureRange,
    ::testing::Values(
        // 0, 33 and 67 ms: 3 * 44100 / 30 = 4410, from position 0.
        Range{"FromTheStart", "--fps 30 --from 0 --to 0.1", 0, 3, 4410, 0},
        // 1000, 1021 and 1042 ms: 3 * 44100 / 48 = 2756.25, rounded.
        Range{"UnevenShare", "--fps 48 --from 1 --to 1.05", 48, 3, 2756, 44100},
        // 31.000 s to 32.000 s at 7 fps (frame 224 is exactly 32000 ms); asked up to 40 s.
        Range{"UpToTheEnd", "--fps 7 --from 31 --to 40", 217, 8, 50400, 31 * 44100}),
    [](const ::testing::TestParamInfo<Range>& info) { return std::string(info.param.name); });

struct BadRun {
    const char* name;
    const char* arguments;
    int status;
    const char* message;
};

class CaptureRefuses : public ::testing::TestWithParam<BadRun> {};

TEST_P(CaptureRefuses, WithAClearMessageAndANonZeroStatus) {
    const BadRun run = GetParam();
    pngfiles::TempDir dir;
    // A plain file where a folder is wanted: not writable even for root.
    std::ofstream(dir.path("file")) << "x";
    std::string arguments = run.arguments;
    const std::string mark = "@DIR";
    if (size_t at = arguments.find(mark); at != std::string::npos)
        arguments.replace(at, mark.size(), dir.path(""));
    std::string errors;
    // An empty PATH: ffmpeg is never found, installed or not.
    EXPECT_EQ(runCapture(arguments, &errors, "PATH=" + dir.path("no-bin")), run.status)
        << arguments << "\n"
        << errors;
    EXPECT_NE(errors.find(run.message), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(dir.path("out"))) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    BadRuns, CaptureRefuses,
    ::testing::Values(
        BadRun{"UnknownOption", "--bogus", 2, "unknown option '--bogus'"},
        BadRun{"MissingValue", "--fps", 2, "--fps needs a value"},
        BadRun{"NotANumber", "--fps 12x", 2, "bad value '12x' for --fps"},
        BadRun{"ZeroFps", "--fps 0", 2, "bad value '0' for --fps"},
        BadRun{"SizeWithoutHeight", "--size 640", 2, "bad value '640' for --size"},
        BadRun{"ZeroWidth", "--size 0x480", 2, "bad value '0x480' for --size"},
        BadRun{"UnknownFormat", "--format gif", 2, "bad value 'gif' for --format"},
        BadRun{"NegativeStart", "--from -1", 2, "bad value '-1' for --from"},
        BadRun{"NanStart", "--from nan", 2, "bad value 'nan' for --from"},
        BadRun{"EmptyRange", "--from 7 --to 6", 2, "--to must be later than --from"},
        BadRun{"PastTheEnd", "--from 32.01", 2, "no frame of the demo"},
        BadRun{"FolderUnderAFile", "--out @DIRfile/sub", 1, "cannot make the folder"},
        BadRun{"SheetUnderAFile", "--contact-sheet @DIRfile/sheet.png", 1, "cannot write"},
        BadRun{"VideoWithoutFfmpeg", "--video @DIRout/x.mp4 --out @DIRout", 1, "needs ffmpeg"},
        BadRun{"NegativeThreads", "--threads -1", 2, "bad value '-1' for --threads"},
        BadRun{"TooManyThreads", "--threads 257", 2, "bad value '257' for --threads"},
        BadRun{"UnknownPreset", "--video x.mp4 --video-preset fastest", 2,
               "bad value 'fastest' for --video-preset"},
        BadRun{"CrfOutOfRange", "--video x.mp4 --crf 52", 2, "bad value '52' for --crf"},
        BadRun{"CrfWithoutVideo", "--crf 20", 2, "give --video too"},
        BadRun{"CapOutOfRange", "--video x.mp4 --video-max-rate 801", 2,
               "bad value '801' for --video-max-rate"},
        BadRun{"VideoOddSize", "--video x.mp4 --size 641x480", 2,
               "--video needs an even width and height"},
        BadRun{"VideoAndNothing", "--video x.mp4 --format none", 2,
               "--format none writes nothing"}),
    [](const ::testing::TestParamInfo<BadRun>& info) { return std::string(info.param.name); });
