// Frame-exact capture against the render itself, on whatever OpenGL the display offers (Mesa's
// software renderer under Xvfb in `make bench`). Run from the repository root.
//  1. Frame rates at 640x480 and 1920x1080 over the same stretch of the demo (13.5 s to 18.5 s
//     at 60 fps by default: windows 3 and 4), each as a ratio of render + read-back (the real
//     tirv-capture with --format none): the render alone (a probe in a process of its own),
//     PNG and Y4M frames with the worker threads (one per core) and on the render thread alone
//     (--threads 0, the way a capture worked before its pipeline), and the mp4 (--video, with
//     ffmpeg) with its size per minute. With --before OLD-tirv-capture, the same PNG, Y4M and
//     mp4 runs of another build of the capture too, side by side.
//  2. The same for a scene that is cheap to render (one textured quad), so that the encoders'
//     own ceiling shows, as on a machine with a GPU: PNG with 0, 1, 2 and 4 workers.
//  3. Sound against picture around the cut at 6.5 s (frame 390 draws no window): the WAV's
//     length against frames * 44100 / 60, its offset from the music decoded straight from the
//     file, the picture's offset from the cut; with ffmpeg, the same for the muxed video (stream
//     start times, the decoded AAC against the WAV, the decoded H.264 frames around the cut),
//     giving the audio/video offset in frames (goal: 0).
// Options: --from S --to S (the stretch), --repeat N (rounds: every row runs once a round, and
// keeps its best, against the changing load of a shared machine; default 2), --before PATH.
// Every run is a process of its own, one at a time; the CPU time is theirs and ffmpeg's, not
// the X server's.
#include "CapturePipeline.h"
#include "CaptureRun.h"
#include "Core.h"
#include "DemoDefinition.h"
#include "DemoSetup.h"
#include "FrameWriter.h"
#include "Music.h"
#include "Scene.h"
#include "Scenehandler.h"
#include "Texture.h"

#include <GL/gl.h>
#include <SDL.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const int fps = 60;
const int cutFrame = 390; // 6500 ms: between windows 1 and 2, nothing is drawn
// The stretch the alignment checks capture: 5 s to 8 s, around the cut.
const int alignFirst = 300, alignFrames = 180;
const size_t samplesPerFrame = 44100 / fps;
const char* const musicFile = demodef::musicPath;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

unsigned positionMs(int frame) {
    return static_cast<unsigned>((frame * 2000 + fps) / (2 * fps));
}

// ---- The cheap scene ------------------------------------------------------------------------

// One picture over the whole frame, sliding with the music: a few milliseconds of llvmpipe's
// time at 1080p, against a hundred for the demo's windows.
class CheapScene : public Scene {
public:
    CheapScene() : picture("data/tv.png") {}

    // Draws into an orthographic view with 2D texturing on; every state it changes is saved
    // first and restored before it returns.
    void update() override {
        const float shift = (Core::getInstance()->getMusic()->getTime() % 4000) / 4000.0f;
        glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
        setOrtho();
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        picture.bind();
        glColor3f(1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(shift, 1);
        glVertex2f(-1, -1);
        glTexCoord2f(shift + 1, 1);
        glVertex2f(1, -1);
        glTexCoord2f(shift + 1, 0);
        glVertex2f(1, 1);
        glTexCoord2f(shift, 0);
        glVertex2f(-1, 1);
        glEnd();
        unsetOrtho();
        glPopAttrib();
    }

private:
    Texture picture;
};

DemoDescription cheapDemo() {
    DemoDescription demo = tirvDemo();
    demo.caption = "TIRV cheap scene";
    demo.picturePaths = {"data/tv.png"};
    demo.syncPath.clear();
    demo.makeScene = [] { return new CheapScene(); };
    return demo;
}

const DemoDescription& sceneNamed(const std::string& name) {
    static const DemoDescription cheap = cheapDemo();
    return name == "cheap" ? cheap : tirvDemo();
}

// ---- The render alone, in a process of its own ---------------------------------------------

// Prints the frame rate of the demo's own frame (music held at each position, update, swap)
// over frames first .. first + count - 1, after one warm-up pass of a few frames.
int probe(const std::string& scene, int width, int height, int first, int count) {
    const DemoDescription& demo = sceneNamed(scene);
    EngineSetup setup = demoEngineSetup(demo, DemoWindow::Windowed, MusicMode::Offline);
    setup.caption = demo.caption + " probe";
    setup.width = static_cast<unsigned>(width);
    setup.height = static_cast<unsigned>(height);
    startEngine(setup);
    if (Core::getInstance()->getScreenPointer() == nullptr)
        return 1;
    addDescribedScene(demo);
    Scenehandler* frame = Core::getInstance()->getSceneHandler();
    Music* music = Core::getInstance()->getMusic();
    std::srand(1);
    for (int n = first; n < first + std::min(count, 10); ++n) {
        music->seek(positionMs(n));
        frame->renderFrame();
        frame->present();
    }
    glFinish();
    const Clock::time_point start = Clock::now();
    for (int n = first; n < first + count; ++n) {
        music->seek(positionMs(n));
        frame->renderFrame();
        frame->present();
    }
    glFinish();
    std::printf("(%.2f frames per second)\n", count / secondsSince(start));
    Core::getInstance()->deinit();
    return 0;
}

// ---- Running the real programs --------------------------------------------------------------

// CPU time of the children that ended so far (their own children included, when waited for):
// user and system, in milliseconds.
double childrenCpuMs() {
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3;
}

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    return output;
}

// The machine's load, for the figures' context.
std::string uptime() {
    std::string text = run("uptime");
    while (!text.empty() && (text.back() == '\n' || text.front() == ' '))
        text.erase(text.back() == '\n' ? text.size() - 1 : 0, 1);
    return text;
}

// The rate from the summary line: "... in 53.5 s (35.9 frames per second)".
double summaryFps(const std::string& summary) {
    size_t at = summary.rfind(" frames per second");
    size_t open = summary.rfind('(', at);
    if (at == std::string::npos || open == std::string::npos)
        return 0;
    return std::atof(summary.c_str() + open + 1);
}

struct Setup {
    std::string self;    // this program, for the probe and the cheap scene's capture
    std::string capture; // tirv-capture
    std::string before;  // another build's tirv-capture, or empty
    std::string scratch;
    // Windows 3 and 4, across the cut at 16 s.
    double fromSeconds = 13.5, toSeconds = 18.5;
    int repeat = 2;
    bool ffmpeg = false;

    int firstFrame() const { return static_cast<int>(std::lround(fromSeconds * fps)); }
    int frameCount() const {
        return static_cast<int>(std::lround((toSeconds - fromSeconds) * fps));
    }
};

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// One row's figures at one size: frames per second, CPU time per frame of every process it ran
// (ffmpeg's too, not the X server's), and for a video its size.
struct Measure {
    double rate = 0;
    double cpuMsPerFrame = 0;
    uintmax_t videoBytes = 0;
};

// What a row runs: the probe (the render alone), or a capture program with its options.
struct Config {
    std::string name;
    bool probe = false;
    std::string program; // a capture program; the cheap scene's capture is this benchmark's own
    std::string options;
    bool video = false;
};

struct Row {
    Config config;
    Measure size[2]; // the best run at each size
};

const int sizes[2][2] = {{640, 480}, {1920, 1080}};

// One run of a row's program at one size.
Measure runOnce(const Setup& setup, const Config& config, const std::string& scene, int width,
                int height) {
    const std::string out = setup.scratch + "/run";
    const std::string video = setup.scratch + "/run.mp4";
    fs::remove_all(out);
    fs::remove(video);
    std::string command;
    if (config.probe) {
        command = setup.self + " --probe " + scene + " " + sizeText(width, height) + " " +
                  std::to_string(setup.firstFrame()) + " " + std::to_string(setup.frameCount());
    } else {
        char range[64];
        std::snprintf(range, sizeof range, " --fps %d --from %.3f --to %.3f", fps,
                      setup.fromSeconds, setup.toSeconds);
        command = (scene == "cheap" ? setup.self + " --cheap-capture" : config.program) + range +
                  " --size " + sizeText(width, height) + " --out " + out + " " + config.options;
        if (config.video)
            command += " --video " + video;
    }
    const double cpuBefore = childrenCpuMs();
    Measure measure;
    measure.rate = summaryFps(run(command + " 2>/dev/null"));
    measure.cpuMsPerFrame = (childrenCpuMs() - cpuBefore) / setup.frameCount();
    if (config.video && fs::exists(video))
        measure.videoBytes = fs::file_size(video);
    fs::remove_all(out);
    fs::remove(video);
    return measure;
}

double megabytesPerMinute(uintmax_t bytes, int frames) {
    return frames > 0 ? bytes / 1e6 / (frames / double(fps) / 60) : 0;
}

void printTable(const std::string& title, const std::vector<Row>& rows, const Row& base,
                int frames) {
    std::printf("\n%s: frames per second, as a ratio of render + read-back, CPU ms per frame\n",
                title.c_str());
    std::printf("  %-44s %24s %24s\n", "", "640x480", "1920x1080");
    for (const Row& row : rows) {
        std::printf("  %-44s", row.config.name.c_str());
        for (int s = 0; s < 2; ++s) {
            const Measure& m = row.size[s];
            if (m.rate <= 0) {
                std::printf(" %24s", "-");
                continue;
            }
            std::printf(" %7.1f %5.2fx %7.1f ms", m.rate,
                        base.size[s].rate > 0 ? m.rate / base.size[s].rate : 0.0, m.cpuMsPerFrame);
        }
        if (row.config.video)
            std::printf("   %.0f / %.0f MB per minute",
                        megabytesPerMinute(row.size[0].videoBytes, frames),
                        megabytesPerMinute(row.size[1].videoBytes, frames));
        std::printf("\n");
    }
}

// Every row of a table, round after round: a change of the machine's load falls on all rows
// alike instead of on the ones that ran during it; each row keeps its best round.
std::vector<Row> measureRows(const Setup& setup, const std::string& scene,
                             const std::vector<Config>& configs) {
    std::vector<Row> rows;
    for (const Config& config : configs)
        rows.push_back(Row{config, {}});
    for (int round = 0; round < setup.repeat; ++round)
        for (int s = 0; s < 2; ++s)
            for (Row& row : rows) {
                const Measure measure = runOnce(setup, row.config, scene, sizes[s][0], sizes[s][1]);
                if (measure.rate > row.size[s].rate)
                    row.size[s] = measure;
            }
    return rows;
}

void rates(const Setup& setup) {
    const int workers = CapturePipeline::coreCount();
    const std::string all = std::to_string(workers);
    const VideoSettings video;
    const std::string videoName = "mp4 (x264 " + video.preset + ", crf " +
                                  std::to_string(video.crf) + "), " + all + " workers";
    std::printf("frames %.3f s to %.3f s at %d fps (%d frames), %d cores: %d worker threads by "
                "default; the best of %d rounds\n",
                setup.fromSeconds, setup.toSeconds, fps, setup.frameCount(), workers, workers,
                setup.repeat);

    const std::string capture = setup.capture;
    std::vector<Config> demo = {
        {"render only (a probe: update and swap)", true, "", "", false},
        {"render + read-back (--format none)", false, capture, "--format none", false},
        {"PNG, " + all + " workers", false, capture, "--format png", false},
        {"PNG on the render thread (--threads 0)", false, capture, "--format png --threads 0",
         false},
        {"Y4M, " + all + " workers", false, capture, "--format y4m", false},
        {"Y4M on the render thread (--threads 0)", false, capture, "--format y4m --threads 0",
         false},
    };
    if (setup.ffmpeg)
        demo.push_back({videoName, false, capture, "", true});
    if (!setup.before.empty()) {
        demo.push_back({"before: PNG", false, setup.before, "--format png", false});
        demo.push_back({"before: Y4M", false, setup.before, "--format y4m", false});
        if (setup.ffmpeg)
            demo.push_back({"before: mp4", false, setup.before, "", true});
    }
    std::vector<Row> rows = measureRows(setup, "demo", demo);
    printTable("the demo", rows, rows[1], setup.frameCount());
    std::fflush(stdout);

    std::vector<Config> cheap = {
        {"render only (a probe: update and swap)", true, "", "", false},
        {"render + read-back (--format none)", false, "", "--format none", false},
    };
    for (int threads : {0, 1, 2, 4})
        cheap.push_back({"PNG, " + std::to_string(threads) + " workers", false, "",
                         "--format png --threads " + std::to_string(threads), false});
    cheap.push_back({"Y4M, " + all + " workers", false, "", "--format y4m", false});
    if (setup.ffmpeg)
        cheap.push_back({videoName, false, "", "", true});
    rows = measureRows(setup, "cheap", cheap);
    printTable("a cheap scene (one textured quad)", rows, rows[1], setup.frameCount());
    std::fflush(stdout);
}

// ---- Sound against picture ------------------------------------------------------------------

std::vector<int16_t> leftChannel(const std::vector<uint8_t>& bytes, size_t offset) {
    std::vector<int16_t> left;
    for (size_t at = offset; at + 3 < bytes.size(); at += 4)
        left.push_back(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)));
    return left;
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The music's left channel from sample frame first on, straight from libvorbisfile.
std::vector<int16_t> decodeLeft(int64_t first, size_t count) {
    std::vector<int16_t> left;
    OggVorbis_File file;
    if (ov_fopen(musicFile, &file) != 0)
        return left;
    ov_pcm_seek(&file, first);
    while (left.size() < count) {
        float** pcm = nullptr;
        int section = 0;
        long got = ov_read_float(&file, &pcm, 4096, &section);
        if (got <= 0)
            break;
        for (long i = 0; i < got && left.size() < count; ++i)
            left.push_back(
                static_cast<int16_t>(std::lrint(std::clamp(pcm[0][i], -1.0f, 1.0f) * 32767.0f)));
    }
    ov_clear(&file);
    return left;
}

// The lag (in samples) at which b best matches a window of a one second in; positive when b is
// late.
long bestLag(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    const size_t start = 44100, length = 8192;
    const long range = 4096;
    double best = -1e300;
    long bestAt = 0;
    for (long lag = -range; lag <= range; ++lag) {
        double sum = 0;
        for (size_t i = 0; i < length; ++i) {
            long j = static_cast<long>(start + i) + lag;
            if (j >= 0 && j < static_cast<long>(b.size()) && start + i < a.size())
                sum += double(a[start + i]) * b[j];
        }
        if (sum > best) {
            best = sum;
            bestAt = lag;
        }
    }
    return bestAt;
}

// Whether a frame is the plain start-up clear colour (0, 0, 0.2) within a lossy codec's noise.
bool isBlankFrame(const uint8_t* rgb, int width, int height) {
    double error = 0;
    const size_t pixels = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < pixels; ++i)
        error += std::abs(rgb[3 * i]) + std::abs(rgb[3 * i + 1]) + std::abs(rgb[3 * i + 2] - 51);
    return error / pixels < 6;
}

bool pngIsBlank(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    return isBlankFrame(rgb.data(), static_cast<int>(image.width), static_cast<int>(image.height));
}

// The blank frame nearest the cut among the given frames: its offset from where it belongs.
int pictureOffset(const std::vector<bool>& blank, int firstFrame) {
    for (size_t i = 0; i < blank.size(); ++i)
        if (blank[i])
            return firstFrame + static_cast<int>(i) - cutFrame;
    return 9999;
}

const char* const alignRange = " --fps 60 --from 5 --to 8";

void soundAlignment(const Setup& setup) {
    const std::string dir = setup.scratch + "/align";
    run(setup.capture + alignRange + " --out " + dir + " 2>/dev/null");
    std::printf("\nsound and picture of a PNG capture, 5 s to 8 s at 640x480:\n");
    std::vector<uint8_t> wav = readFile(dir + "/capture.wav");
    const size_t soundFrames = wav.size() >= 44 ? (wav.size() - 44) / 4 : 0;
    std::printf("  WAV length %zu sample frames; frames * 44100 / 60 = %zu (%s)\n", soundFrames,
                alignFrames * samplesPerFrame,
                soundFrames == alignFrames * samplesPerFrame ? "exact" : "MISMATCH");
    std::vector<int16_t> left = leftChannel(wav, 44);
    long lag = bestLag(decodeLeft(alignFirst * int64_t(samplesPerFrame), left.size()), left);
    std::printf("  WAV against the music decoded from 5 s: offset %ld samples (%.2f frames)\n", lag,
                double(lag) / samplesPerFrame);
    std::vector<bool> blank;
    for (int n = cutFrame - 2; n <= cutFrame + 2; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%05d.png", n);
        blank.push_back(pngIsBlank(dir + name));
    }
    std::printf("  the blank cut frame is at %+d frames from frame %d (6.500 s)\n",
                pictureOffset(blank, cutFrame - 2), cutFrame);
    size_t pngs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        pngs += entry.path().extension() == ".png";
    std::printf("  %zu frame files for %d frames\n", pngs, alignFrames);
}

void videoAlignment(const Setup& setup) {
    const std::string dir = setup.scratch + "/video";
    const std::string video = dir + "/demo.mp4";
    fs::create_directories(dir);
    run(setup.capture + alignRange + " --video " + video + " --out " + dir + " 2>/dev/null");
    std::printf("\nthe muxed video of the same stretch (--video):\n");
    std::string probe = run("ffprobe -v error -show_entries stream=codec_name,start_time,"
                            "nb_frames -of csv=p=0 " +
                            video);
    for (char& c : probe)
        if (c == '\n')
            c = ';';
    std::printf("  streams (codec, start, frames): %s\n", probe.c_str());

    const std::string raw = dir + "/back.raw";
    run("ffmpeg -v error -y -i " + video + " -vn -f s16le -ac 2 -ar 44100 " + raw);
    std::vector<int16_t> heard = leftChannel(readFile(raw), 0);
    std::vector<int16_t> written = leftChannel(readFile(dir + "/capture.wav"), 44);
    long lag = bestLag(written, heard);

    const int first = cutFrame - 2 - alignFirst, count = 5;
    const std::string rgb = dir + "/cut.rgb";
    run("ffmpeg -v error -y -i " + video + " -vf \"select='between(n\\," + std::to_string(first) +
        "\\," + std::to_string(first + count - 1) + ")'\" -vsync 0 -f rawvideo -pix_fmt rgb24 " +
        rgb);
    std::vector<uint8_t> pictures = readFile(rgb);
    std::vector<bool> blank;
    const size_t frameBytes = 640 * 480 * 3;
    for (int i = 0; i < count && (i + 1) * frameBytes <= pictures.size(); ++i)
        blank.push_back(isBlankFrame(&pictures[i * frameBytes], 640, 480));
    int picture = pictureOffset(blank, first + alignFirst);
    std::printf("  decoded AAC against the WAV: offset %ld samples (%.2f frames)\n", lag,
                double(lag) / samplesPerFrame);
    std::printf("  decoded H.264: the blank cut frame is at %+d frames from frame %d\n", picture,
                cutFrame);
    std::printf("  audio/video offset in the muxed video: %.2f frames (goal 0)\n",
                double(lag) / samplesPerFrame - picture);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--cheap-capture") {
        argv[1] = argv[0];
        return runCapture(cheapDemo(), argc - 1, argv + 1);
    }
    if (argc == 6 && std::string(argv[1]) == "--probe") {
        int width = 0, height = 0;
        std::sscanf(argv[3], "%dx%d", &width, &height);
        return probe(argv[2], width, height, std::atoi(argv[4]), std::atoi(argv[5]));
    }
    Setup setup;
    setup.self = fs::absolute(argv[0]).string();
    setup.capture = (fs::absolute(argv[0]).parent_path().parent_path() / "tirv-capture").string();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--from")
            setup.fromSeconds = std::atof(value.c_str());
        else if (option == "--to")
            setup.toSeconds = std::atof(value.c_str());
        else if (option == "--repeat")
            setup.repeat = std::max(1, std::atoi(value.c_str()));
        else if (option == "--before")
            setup.before = fs::absolute(value).string();
    }
    setup.ffmpeg = !run("command -v ffmpeg").empty() && !run("command -v ffprobe").empty();
    setup.scratch =
        (fs::temp_directory_path() / ("tirv-bench-capture-" + std::to_string(getpid()))).string();
    fs::create_directories(setup.scratch);

    std::printf("capture benchmark (%s)\n", uptime().c_str());
    rates(setup);
    soundAlignment(setup);
    if (setup.ffmpeg)
        videoAlignment(setup);
    else
        std::printf("\nffmpeg is not installed: no video to measure (tirv-capture --video refuses "
                    "with a clear error)\n");
    std::printf("\n(%s)\n", uptime().c_str());
    fs::remove_all(setup.scratch);
    return 0;
}
