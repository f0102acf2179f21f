// Frame-exact capture against the demo itself, on whatever OpenGL the display offers (Mesa's
// software renderer under Xvfb in `make bench`), at 640x480 over the whole timeline at 60 fps
// (1921 frames, 0 to 32.000 s). Run from the repository root.
//  1. The demo's own frame rate over those positions: its draw loop (clear, update, swap), in
//     this process, with the music held at each frame's position; and the same loop with the
//     read-back that a capture adds.
//  2. The real tirv-capture binary: frames per second writing PNG frames and writing Y4M, and
//     the ratio to the demo's rate.
//  3. Sound against picture: the WAV's length against frames * 44100 / 60, and its offset from
//     the music file decoded straight from position 0; the picture's offset from the cut at
//     6.5 s (frame 390 draws no window). With ffmpeg installed, the same for the muxed video
//     (--video): stream start times, the decoded AAC against the WAV, the decoded H.264 frames
//     around the cut, giving the audio/video offset in frames (goal: 0).
#include "Core.h"
#include "DemoDefinition.h"
#include "DemoSetup.h"
#include "Music.h"
#include "Scenehandler.h"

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
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const int fps = 60;
const int frames = 1921; // 0 .. 32000 ms
const int width = demodef::width, height = demodef::height;
const int cutFrame = 390; // 6500 ms: between windows 1 and 2, nothing is drawn
const size_t samplesPerFrame = 44100 / fps;
const char* const musicFile = demodef::musicPath;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

unsigned positionMs(int frame) {
    return static_cast<unsigned>((frame * 2000 + fps) / (2 * fps));
}

// The demo's loop over every capture position; with readBack, each frame is also read back
// before the swap, as the capture does.
double drawLoopFps(bool readBack) {
    Scenehandler* frame = Core::getInstance()->getSceneHandler();
    Music* music = Core::getInstance()->getMusic();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::srand(1);
    Clock::time_point start = Clock::now();
    for (int n = 0; n < frames; ++n) {
        music->seek(positionMs(n));
        frame->renderFrame();
        if (readBack)
            glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        frame->present();
    }
    glFinish();
    return frames / secondsSince(start);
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

// The rate from the summary line: "... in 53.5 s (35.9 frames per second)".
double summaryFps(const std::string& summary) {
    size_t at = summary.rfind(" frames per second");
    size_t open = summary.rfind('(', at);
    if (at == std::string::npos || open == std::string::npos)
        return 0;
    return std::atof(summary.c_str() + open + 1);
}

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

std::vector<int16_t> decodeLeft(size_t count) {
    std::vector<int16_t> left;
    OggVorbis_File file;
    if (ov_fopen(musicFile, &file) != 0)
        return left;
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
bool isBlankFrame(const uint8_t* rgb) {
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
    return isBlankFrame(rgb.data());
}

// The blank frame nearest the cut among the given frames: its offset from where it belongs.
int pictureOffset(const std::vector<bool>& blank, int firstFrame) {
    for (size_t i = 0; i < blank.size(); ++i)
        if (blank[i])
            return firstFrame + static_cast<int>(i) - cutFrame;
    return 9999;
}

void soundAlignment(const std::string& wavPath) {
    std::vector<uint8_t> wav = readFile(wavPath);
    const size_t soundFrames = wav.size() >= 44 ? (wav.size() - 44) / 4 : 0;
    std::printf("  WAV length %zu sample frames; frames * 44100 / 60 = %zu (%s)\n", soundFrames,
                frames * samplesPerFrame,
                soundFrames == frames * samplesPerFrame ? "exact" : "MISMATCH");
    std::vector<int16_t> left = leftChannel(wav, 44);
    long lag = bestLag(decodeLeft(left.size()), left);
    std::printf("  WAV against the music decoded from position 0: offset %ld samples "
                "(%.2f frames)\n",
                lag, double(lag) / samplesPerFrame);
}

void videoAlignment(const std::string& tool, const std::string& dir) {
    const std::string video = dir + "/demo.mp4";
    Clock::time_point start = Clock::now();
    std::string summary =
        run(tool + " --fps 60 --video " + video + " --out " + dir + " 2>/dev/null");
    std::printf("\n--video (x264 medium, crf 18, AAC 192k): %.1f frames per second, %.1f s\n",
                summaryFps(summary), secondsSince(start));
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

    const int first = cutFrame - 2, count = 5;
    const std::string rgb = dir + "/cut.rgb";
    run("ffmpeg -v error -y -i " + video + " -vf \"select='between(n\\," + std::to_string(first) +
        "\\," + std::to_string(first + count - 1) + ")'\" -vsync 0 -f rawvideo -pix_fmt rgb24 " +
        rgb);
    std::vector<uint8_t> pictures = readFile(rgb);
    std::vector<bool> blank;
    const size_t frameBytes = static_cast<size_t>(width) * height * 3;
    for (int i = 0; i < count && (i + 1) * frameBytes <= pictures.size(); ++i)
        blank.push_back(isBlankFrame(&pictures[i * frameBytes]));
    int picture = pictureOffset(blank, first);
    std::printf("  decoded AAC against the WAV: offset %ld samples (%.2f frames)\n", lag,
                double(lag) / samplesPerFrame);
    std::printf("  decoded H.264: the blank cut frame is at %+d frames from frame %d\n", picture,
                cutFrame);
    std::printf("  audio/video offset in the muxed video: %.2f frames (goal 0)\n",
                double(lag) / samplesPerFrame - picture);
}

} // namespace

int main(int, char** argv) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr); // the engine's log
    (void)quiet;
    const std::string tool = fs::path(argv[0]).parent_path().string() + "/../tirv-capture";

    startEngine(demoEngineSetup(DemoWindow::Windowed, MusicMode::Offline));
    addDemoScene();

    std::printf("capture of the whole demo at %dx%d, %d fps: %d frames (0 to 32.000 s)\n", width,
                height, fps, frames);
    drawLoopFps(false); // warm-up
    const double demo = drawLoopFps(false);
    const double withReadBack = drawLoopFps(true);
    std::printf("  demo draw loop (clear, update, swap):   %7.1f frames per second\n", demo);
    std::printf("  the same with read-back before swap:    %7.1f frames per second\n",
                withReadBack);

    const fs::path dir = fs::temp_directory_path() / "tirv-bench-capture";
    fs::remove_all(dir);
    for (const char* format : {"png", "y4m"}) {
        const std::string out = (dir / format).string();
        std::string summary =
            run(tool + " --fps 60 --format " + format + " --out " + out + " 2>/dev/null");
        const double rate = summaryFps(summary);
        std::printf("  tirv-capture --format %s:              %7.1f frames per second "
                    "(%.2f x the demo's rate)\n",
                    format, rate, rate / demo);
    }

    std::printf("\nsound and picture of the PNG capture:\n");
    soundAlignment((dir / "png" / "capture.wav").string());
    std::vector<bool> blank;
    for (int n = cutFrame - 2; n <= cutFrame + 2; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.png", n);
        blank.push_back(pngIsBlank((dir / "png" / name).string()));
    }
    std::printf("  the blank cut frame is at %+d frames from frame %d (6.500 s)\n",
                pictureOffset(blank, cutFrame - 2), cutFrame);
    size_t pngs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir / "png"))
        pngs += entry.path().extension() == ".png";
    std::printf("  %zu frame files for %d frames\n", pngs, frames);

    if (run("command -v ffmpeg").empty() || run("command -v ffprobe").empty())
        std::printf("\nffmpeg is not installed: no muxed video to measure (tirv-capture --video "
                    "refuses with a clear error)\n");
    else
        videoAlignment(tool, (dir / "video").string());
    fs::remove_all(dir);
    Core::getInstance()->deinit();
    return 0;
}
