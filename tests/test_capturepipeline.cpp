// The capture's way from read-back pixels to the disk, without OpenGL: the colour conversions
// against the standards' own formulas, the pipeline with real FrameWriters (PNG files, a Y4M
// file, a FIFO, a stand-in ffmpeg that never reads) on synthetic frames, and the progress
// bar's rate and time left.
#include "CapturePipeline.h"
#include "FramePixels.h"
#include "FrameWriter.h"
#include "Progress.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A frame as glReadPixels gives it (BGRA, bottom row first) from RGB given top row first.
FramePixels frameOf(int width, int height, const std::vector<uint8_t>& rgbTopFirst) {
    FramePixels frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* rgb = &rgbTopFirst[(static_cast<size_t>(y) * width + x) * 3];
            uint8_t* bgra = &frame.bgra[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            bgra[0] = rgb[2];
            bgra[1] = rgb[1];
            bgra[2] = rgb[0];
            bgra[3] = 255;
        }
    return frame;
}

// Frame n of a synthetic capture: noise (slow to compress) on odd frames, a flat field on even
// ones, so that workers finish out of order; the first pixel row carries n.
void fillFrame(FramePixels& frame, int64_t n) {
    uint32_t state = static_cast<uint32_t>(n) * 2654435761u + 1;
    for (size_t i = 0; i < frame.bgra.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        frame.bgra[i] = n % 2 ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(n * 7);
    }
    for (int x = 0; x < frame.width; ++x)
        std::memset(&frame.bgra[(static_cast<size_t>(frame.height - 1) * frame.width + x) * 4],
                    static_cast<int>(n), 3);
}

// Hands frames first .. first + count - 1 to the pipeline; returns how many it could hand.
int64_t handFrames(CapturePipeline& pipeline, int64_t first, int64_t count) {
    for (int64_t n = first; n < first + count; ++n) {
        CaptureSlot* slot = pipeline.take();
        if (slot == nullptr)
            return n - first;
        fillFrame(slot->pixels, n);
        pipeline.hand(slot, n);
    }
    return count;
}

// The reference: BT.601 or BT.709 in studio range, in real numbers.
struct Reference {
    double kr, kb;
};
const Reference ref601{0.299, 0.114}, ref709{0.2126, 0.0722};

void referenceYCbCr(const Reference& k, double r, double g, double b, double out[3]) {
    const double kg = 1 - k.kr - k.kb;
    const double y = (k.kr * r + kg * g + k.kb * b) / 255;
    out[0] = 16 + 219 * y;
    out[1] = 128 + 224 * (b / 255 - y) / (2 * (1 - k.kb));
    out[2] = 128 + 224 * (r / 255 - y) / (2 * (1 - k.kr));
}

struct Colour {
    const char* name;
    uint8_t r, g, b;
};
const Colour colours[] = {
    {"black", 0, 0, 0},      {"white", 255, 255, 255},   {"grey", 128, 128, 128},
    {"red", 255, 0, 0},      {"green", 0, 255, 0},       {"blue", 0, 0, 255},
    {"skin", 224, 172, 105}, {"clear colour", 0, 0, 51}, {"dark grey", 1, 1, 1}};

} // namespace

// ---- Colour conversion ----------------------------------------------------------------------

// Every colour within one step of the standard's value, every grey exactly neutral with its
// luma exact at the ends of the range; for 4:4:4 and 4:2:0 (a uniform 2x2 block), each matrix.
TEST(FramePixels, ConvertsAsTheStandardsDefine) {
    struct Matrix {
        const char* name;
        const YCbCrMatrix& fixed;
        const Reference& real;
    } matrices[] = {{"BT.601", bt601, ref601}, {"BT.709", bt709, ref709}};
    for (const Matrix& matrix : matrices)
        for (const Colour& colour : colours) {
            const std::vector<uint8_t> rgb = {colour.r, colour.g, colour.b, colour.r,
                                              colour.g, colour.b, colour.r, colour.g,
                                              colour.b, colour.r, colour.g, colour.b};
            const FramePixels frame = frameOf(2, 2, rgb);
            std::vector<uint8_t> full(12), half(yCbCr420Bytes(2, 2));
            toYCbCr444(frame, matrix.fixed, full.data());
            toYCbCr420(frame, matrix.fixed, half.data());
            ASSERT_EQ(half.size(), 6u);
            const uint8_t fromFull[3] = {full[0], full[4], full[8]};
            const uint8_t fromHalf[3] = {half[0], half[4], half[5]};
            double want[3];
            referenceYCbCr(matrix.real, colour.r, colour.g, colour.b, want);
            const bool grey = colour.r == colour.g && colour.g == colour.b;
            for (int c = 0; c < 3; ++c) {
                SCOPED_TRACE(std::string(matrix.name) + " " + colour.name + " component " +
                             std::to_string(c));
                EXPECT_NEAR(fromFull[c], want[c], 1.0);
                EXPECT_EQ(fromHalf[c], fromFull[c]) << "a uniform block keeps its colour";
                if (grey && c > 0) {
                    EXPECT_EQ(fromFull[c], 128);
                }
            }
            if (grey && (colour.r == 0 || colour.r == 255)) {
                EXPECT_EQ(fromFull[0], colour.r == 0 ? 16 : 235) << matrix.name;
            }
        }
}

// Rows come out top first and channels in RGB order from BGRA read bottom row first; a chroma
// sample is the mean of its 2x2 pixels, and an odd last column or row stands in for the missing
// neighbour.
TEST(FramePixels, TurnsTheReadBackRoundAndAveragesChroma) {
    // 3x3: top row red, green, blue; middle row white; bottom row black.
    const std::vector<uint8_t> rgb = {255, 0,   0,   0,   255, 0,   0,   0,   255,
                                      255, 255, 255, 255, 255, 255, 255, 255, 255,
                                      0,   0,   0,   0,   0,   0,   0,   0,   0};
    const FramePixels frame = frameOf(3, 3, rgb);
    for (int y = 0; y < 3; ++y) {
        std::vector<uint8_t> row(9);
        bgraRowToRgb(frame.rowFromTop(y), 3, row.data());
        EXPECT_TRUE(std::equal(row.begin(), row.end(), rgb.begin() + 9 * y)) << "row " << y;
    }

    std::vector<uint8_t> planes(yCbCr420Bytes(3, 3));
    ASSERT_EQ(planes.size(), 9u + 2 * 4);
    toYCbCr420(frame, bt601, planes.data());
    const uint8_t* cb = &planes[9];
    const uint8_t* cr = &planes[13];
    // Each chroma sample against the reference of its block's mean colour.
    struct Block {
        int x0, x1, y0, y1;
    } blocks[] = {{0, 1, 0, 1}, {2, 2, 0, 1}, {0, 1, 2, 2}, {2, 2, 2, 2}};
    for (int i = 0; i < 4; ++i) {
        double sum[3] = {0, 0, 0};
        for (int y : {blocks[i].y0, blocks[i].y1})
            for (int x : {blocks[i].x0, blocks[i].x1})
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[(y * 3 + x) * 3 + c];
        double want[3];
        referenceYCbCr(ref601, sum[0] / 4, sum[1] / 4, sum[2] / 4, want);
        EXPECT_NEAR(cb[i], want[1], 1.0) << "block " << i;
        EXPECT_NEAR(cr[i], want[2], 1.0) << "block " << i;
    }
    EXPECT_EQ(planes[0], 82) << "red, top left, comes first";
    EXPECT_EQ(planes[6], 16) << "black, bottom left";
}

// ---- The pipeline ---------------------------------------------------------------------------

// The same frames give the same bytes whatever the number of workers, though odd frames take
// far longer to compress than even ones: frames are written whole and in order. 0 workers is
// the render thread doing everything itself.
TEST(CapturePipeline, WritesTheSameBytesWhateverTheWorkers) {
    TempDir dir("pipeline");
    const int width = 96, height = 64;
    const int64_t first = 40, count = 24;
    for (const char* format : {"png", "y4m"}) {
        std::vector<std::vector<uint8_t>> outputs;
        for (int workers : {0, 1, 2, 7}) {
            SCOPED_TRACE(std::string(format) + " with " + std::to_string(workers) + " workers");
            const std::string out = dir.path(format + std::to_string(workers));
            fs::create_directories(out);
            FrameWriter writer;
            ASSERT_TRUE(std::string(format) == "png"
                            ? writer.openPngFolder(out)
                            : writer.openY4mFile(out + "/capture.y4m", width, height, 60));
            CapturePipeline pipeline(writer, width, height, workers);
            EXPECT_EQ(pipeline.workerCount(), workers);
            EXPECT_EQ(handFrames(pipeline, first, count), count);
            ASSERT_TRUE(pipeline.finish()) << pipeline.error();
            EXPECT_EQ(pipeline.framesWritten(), count);
            ASSERT_TRUE(writer.close()) << writer.error();
            std::vector<uint8_t> all;
            if (std::string(format) == "y4m")
                all = readFile(out + "/capture.y4m");
            for (int64_t n = first; std::string(format) == "png" && n < first + count; ++n) {
                const std::vector<uint8_t> file = readFile(out + "/" + FrameWriter::pngName(n));
                ASSERT_FALSE(file.empty()) << n;
                all.insert(all.end(), file.begin(), file.end());
            }
            outputs.push_back(all);
            EXPECT_EQ(outputs.back(), outputs.front());
        }
    }
    // The Y4M frames are in order: the first luma row of frame n is the luma of grey n.
    const std::vector<uint8_t> y4m = readFile(dir.path("y4m7/capture.y4m"));
    const size_t header = std::string(y4m.begin(), y4m.end()).find('\n') + 1;
    const size_t frameBytes = 6 + 3 * width * height;
    ASSERT_EQ(y4m.size(), header + count * frameBytes);
    for (int64_t i = 0; i < count; ++i) {
        const int grey = static_cast<int>(first + i);
        EXPECT_EQ(y4m[header + i * frameBytes + 6], ((220 * grey + 128) >> 8) + 16) << i;
    }
}

// While nothing drains the output (a FIFO nobody reads yet), the render thread gets no more
// than the pipeline's slots: memory stays flat. Once read, every frame arrives, in order.
TEST(CapturePipeline, HoldsNoMoreFramesThanItsSlotsWhileTheOutputIsStuck) {
    TempDir dir("pipeline");
    const std::string fifo = dir.path("frames.y4m");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Frames larger than a pipe holds, so that the first write already waits.
    const int width = 256, height = 256, count = 40;
    // Opening a FIFO for writing waits for a reader: open it from both ends at once.
    int readEnd = -1;
    std::thread opener([&] { readEnd = open(fifo.c_str(), O_RDONLY); });
    FrameWriter writer;
    ASSERT_TRUE(writer.openY4mFile(fifo, width, height, 60));
    opener.join();
    ASSERT_GE(readEnd, 0);

    CapturePipeline pipeline(writer, width, height, 2);
    ASSERT_EQ(pipeline.slotCount(), CapturePipeline::slotsFor(2, width, height));
    std::atomic<int64_t> handed{0};
    std::thread render([&] { handed = handFrames(pipeline, 0, count); });
    // However long the output stays stuck, the frames in flight never outnumber the slots.
    for (int look = 0; look < 20; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_LE(pipeline.framesHanded() - pipeline.framesWritten(), pipeline.slotCount());
    }
    EXPECT_LT(pipeline.framesHanded(), count) << "the render thread should be held back";

    std::vector<uint8_t> stream;
    std::thread reader([&] {
        uint8_t buffer[65536];
        ssize_t got;
        while ((got = read(readEnd, buffer, sizeof buffer)) > 0)
            stream.insert(stream.end(), buffer, buffer + got);
    });
    render.join();
    EXPECT_EQ(handed, count);
    EXPECT_TRUE(pipeline.finish()) << pipeline.error();
    EXPECT_TRUE(writer.close());
    reader.join();
    close(readEnd);
    const size_t header = std::string(stream.begin(), stream.begin() + 64).find('\n') + 1;
    const size_t frameBytes = 6 + 3 * width * height;
    ASSERT_EQ(stream.size(), header + count * frameBytes);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(stream[header + i * frameBytes + 6], ((220 * i + 128) >> 8) + 16) << i;
}

// A frame that cannot be written stops the pipeline: the render thread is told (take() gives
// nothing more), the error names the output, and no broken file stays.
TEST(CapturePipeline, StopsAtTheFirstFrameThatCannotBeWritten) {
    TempDir dir("pipeline");
    struct Case {
        const char* name;
        bool png;
        std::string path;
        std::string error;
    } cases[] = {
        {"folder removed", true, dir.path("gone"), "cannot write " + dir.path("gone")},
        {"disk full", false, "/dev/full", "cannot write the frame stream /dev/full"},
    };
    for (const Case& c : cases)
        for (int workers : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(workers) + " workers");
            FrameWriter writer;
            ASSERT_TRUE(c.png ? writer.openPngFolder(c.path)
                              : writer.openY4mFile(c.path, 64, 64, 60));
            CapturePipeline pipeline(writer, 64, 64, workers);
            // Far more frames than the slots: take() must refuse once the failure is known.
            EXPECT_LT(handFrames(pipeline, 0, 10000), 10000);
            EXPECT_FALSE(pipeline.finish());
            EXPECT_TRUE(pipeline.failed());
            EXPECT_NE(pipeline.error().find(c.error), std::string::npos) << pipeline.error();
            EXPECT_EQ(pipeline.framesWritten(), 0);
            writer.abandon();
        }
    EXPECT_FALSE(fs::exists(dir.path("gone")));
}

// An interrupted video capture ends at once even when ffmpeg takes nothing more (here a stand-in
// that never reads): the frame being written gives up, ffmpeg is ended and its file removed.
TEST(CapturePipeline, CancelEndsAWriteThatFfmpegNeverTakes) {
    TempDir dir("pipeline");
    const std::string bin = dir.path("bin");
    fs::create_directories(bin);
    // Fills the output, so that there is a file to remove, and then takes nothing more.
    std::ofstream(bin + "/ffmpeg") << "#!/bin/sh\n"
                                      "for last in \"$@\"; do :; done\n"
                                      "echo started > \"${last#file:}\"\n"
                                      "exec /bin/sleep 600\n";
    fs::permissions(bin + "/ffmpeg", fs::perms::owner_all);
    ScopedEnv path("PATH", bin.c_str());
    const std::string video = dir.path("clip.mp4");
    FrameWriter writer;
    ASSERT_TRUE(writer.openVideo(video, dir.path("none.wav"), 256, 256, 60, VideoSettings()))
        << writer.error();
    CapturePipeline pipeline(writer, 256, 256, 2);
    std::thread render([&] { handFrames(pipeline, 0, 1000); });
    while (!fs::exists(video) || pipeline.framesHanded() < pipeline.slotCount())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pipeline.cancel();
    render.join();
    EXPECT_FALSE(pipeline.failed()) << "a cancelled write is not a failure: " << pipeline.error();
    EXPECT_EQ(pipeline.take(), nullptr);
    EXPECT_NE(writer.abandon().find("the unfinished video " + video + " was removed"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(video));
}

// The encoder's settings reach ffmpeg's command line: the preset, the rate factor and the cap,
// by default a quarter of a bit per pixel per frame, none when asked; every file name through
// ffmpeg's file: protocol, so that a name cannot pass for an option or a URL.
TEST(CapturePipeline, VideoSettingsMakeFfmpegsCommandLine) {
    struct Case {
        const char* name;
        int maxKbits;
        int width, height, fps;
        const char* cap; // "-maxrate" value, or null for none
    } cases[] = {
        {"default at 1080p60", -1, 1920, 1080, 60, "31104k"},
        {"default at 640x480x30", -1, 640, 480, 30, "2304k"},
        {"asked", 5000, 1920, 1080, 60, "5000k"},
        {"none", 0, 1920, 1080, 60, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoSettings settings;
        settings.preset = "slow";
        settings.crf = 20;
        settings.maxKbits = c.maxKbits;
        const std::vector<std::string> args = FrameWriter::ffmpegArguments(
            "/usr/bin/ffmpeg", "-y.mp4", "rtmp://host/a.wav", c.width, c.height, c.fps, settings);
        const auto after = [&](const std::string& option) -> std::string {
            auto at = std::find(args.begin(), args.end(), option);
            return at == args.end() || at + 1 == args.end() ? "" : *(at + 1);
        };
        EXPECT_EQ(args.front(), "/usr/bin/ffmpeg");
        EXPECT_EQ(after("-preset"), "slow");
        EXPECT_EQ(after("-crf"), "20");
        EXPECT_EQ(after("-maxrate"), c.cap ? c.cap : "");
        if (c.cap != nullptr) {
            EXPECT_EQ(after("-bufsize"), std::to_string(2 * std::stoi(c.cap)) + "k");
        }
        EXPECT_EQ(args.back(), "file:-y.mp4");
        EXPECT_NE(std::find(args.begin(), args.end(), "file:rtmp://host/a.wav"), args.end());
    }
}

// ---- Progress -------------------------------------------------------------------------------

// The rate shown is the recent one, so the time left follows a change of pace; nothing is made
// up before the first frame is written.
TEST(CaptureProgress, ShowsTheRecentRateAndTheTimeLeftAtIt) {
    using Clock = Progress::Clock;
    const Clock::time_point start = Clock::now();
    const auto at = [&](double seconds) {
        return start +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    Progress progress(1000, start);
    EXPECT_NE(progress.bar(at(1)).find("0/1000 frames  -- fps  --:-- left"), std::string::npos)
        << progress.bar(at(1));

    // 10 s at 10 frames a second, then 20 a second for 10 s.
    int64_t written = 0;
    for (int tick = 1; tick <= 100; ++tick)
        progress.update(++written, at(tick * 0.1));
    EXPECT_NEAR(progress.recentRate(at(10)), 10.0, 0.01);
    for (int tick = 1; tick <= 200; ++tick)
        progress.update(++written, at(10 + tick * 0.05));
    EXPECT_NEAR(progress.recentRate(at(20)), 20.0, 0.3);
    // 700 frames left at 20 a second: 35 s.
    EXPECT_NE(progress.bar(at(20)).find("300/1000 frames  20.0 fps  0:35 left"), std::string::npos)
        << progress.bar(at(20));
    // A stall shows: no frame for 5 s halves the rate.
    EXPECT_NEAR(progress.recentRate(at(25)), 10.0, 0.3);
}
