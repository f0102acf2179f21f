// The music clock against what the device plays, and the memory a long stream costs.
//
// 1. Ten seconds of play on SDL's dummy device, reading the clock every millisecond. Ground truth
//    comes from the device callbacks themselves (tick and frames taken at each): what the device
//    plays at a reading's tick is that record interpolated, less the one buffer the device holds.
//    Beside it, a naive clock that counts the frames decoded so far, from the same callbacks.
// 2. Open time and resident memory for a one-hour file against a 30-second one, each measured in
//    a fresh child process so neither inherits the other's heap.
// Prints figures and asserts nothing.
#include "OggWriter.h"
#include "OutputRecorder.h"
#include "SoundSystem.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int outputRate = 44100;

struct Reading {
    uint32_t tick;
    unsigned ms;
};

struct ClockFigures {
    double p50 = 0, p99 = 0, max = 0;
    double largestStep = 0;
    double largestJump = 0; // a step less the ticks that passed: how far the clock leapt
    int backwardSteps = 0;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(fraction * (values.size() - 1) + 0.5);
    return values[index];
}

ClockFigures figuresOf(const std::vector<double>& positions, const std::vector<double>& truths,
                       const std::vector<uint32_t>& ticks) {
    ClockFigures figures;
    std::vector<double> errors;
    for (size_t i = 0; i < positions.size(); ++i) {
        errors.push_back(std::fabs(positions[i] - truths[i]));
        if (i == 0)
            continue;
        double step = positions[i] - positions[i - 1];
        figures.largestStep = std::max(figures.largestStep, step);
        figures.largestJump = std::max(figures.largestJump, step - (ticks[i] - ticks[i - 1]));
        figures.backwardSteps += step < 0;
    }
    figures.p50 = percentile(errors, 0.50);
    figures.p99 = percentile(errors, 0.99);
    figures.max = errors.empty() ? 0.0 : *std::max_element(errors.begin(), errors.end());
    return figures;
}

void measureClock(const std::string& path) {
    OutputRecorder recorder;
    SoundSystem sound;
    sound.init(outputRate);
    SoundStream* stream = sound.openStream(path.c_str());
    if (stream == nullptr) {
        std::printf("could not open %s\n", path.c_str());
        return;
    }
    recorder.recordCallbacks(2000);
    sound.setObserver(&recorder);
    sound.play(stream);
    std::vector<Reading> readings;
    readings.reserve(12000);
    uint32_t until = SDL_GetTicks() + 10000;
    while (SDL_GetTicks() < until) {
        unsigned ms = sound.getTimeMs(stream);
        readings.push_back({SDL_GetTicks(), ms});
        SDL_Delay(1);
    }
    std::vector<OutputRecorder::CallbackRecord> records = recorder.getCallbackRecords();
    const double buffer = sound.getBufferFrames();
    sound.closeStream(stream);
    sound.close();

    // The stream starts at the first callback that played it: there the device held frames
    // (taken - buffer) and was about to play stream position 0.
    auto first = std::find_if(records.begin(), records.end(),
                              [](const OutputRecorder::CallbackRecord& r) { return r.sounded; });
    if (first == records.end() || records.end() - first < 3) {
        std::printf("too few device callbacks (%zu)\n", records.size());
        return;
    }
    const double originFrames = first->framesTaken - buffer;
    const double originMs = first->startMs;
    std::vector<double> ours, naive, truths;
    std::vector<uint32_t> ticks;
    size_t k = first - records.begin();
    for (const Reading& reading : readings) {
        if (reading.tick <= first->tick)
            continue;
        while (k + 1 < records.size() && records[k + 1].tick <= reading.tick)
            ++k;
        if (k + 1 >= records.size())
            break; // past the last callback: nothing to interpolate towards
        const OutputRecorder::CallbackRecord& a = records[k];
        const OutputRecorder::CallbackRecord& b = records[k + 1];
        double span = double(b.tick - a.tick);
        double fraction = span > 0 ? (reading.tick - a.tick) / span : 0.0;
        double playing =
            (a.framesTaken - buffer) + fraction * (double(b.framesTaken) - double(a.framesTaken));
        truths.push_back(originMs + (playing - originFrames) * 1000.0 / outputRate);
        ours.push_back(reading.ms);
        ticks.push_back(reading.tick);
        naive.push_back(std::floor(a.endMs));
    }
    ClockFigures our = figuresOf(ours, truths, ticks);
    ClockFigures plain = figuresOf(naive, truths, ticks);
    uint32_t largestGap = 0;
    for (size_t i = 1; i < ticks.size(); ++i)
        largestGap = std::max(largestGap, ticks[i] - ticks[i - 1]);
    double periodMs = double(records.back().tick - first->tick) / (records.end() - first - 1);
    std::printf("clock over 10 s on driver \"dummy\": %zu readings (largest gap between two: %u "
                "ms), %zu callbacks of %d frames (mean period %.2f ms)\n",
                ours.size(), largestGap, size_t(records.end() - first), int(buffer), periodMs);
    std::printf("  |error| against what the device plays, and steps between readings (ms)\n");
    std::printf("  %-22s %7s %7s %7s %13s %13s %9s\n", "clock", "p50", "p99", "max", "largest step",
                "beyond ticks", "backward");
    for (auto [name, f] :
         {std::pair{"audible (SoundSystem)", our}, std::pair{"naive (frames decoded)", plain}}) {
        std::printf("  %-22s %7.2f %7.2f %7.2f %13.0f %13.0f %9d\n", name, f.p50, f.p99, f.max,
                    f.largestStep, f.largestJump, f.backwardSteps);
    }
    std::printf("  goal: p99 <= 5, largest step <= 3, no backward step; \"beyond ticks\" is a step "
                "less the ticks between its readings\n");
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

struct MemoryFigures {
    double openMs;
    double seekMs;
    long baseKiB;
    long openKiB;
    long playKiB;
    int lengthMs;
    int bytes;
};

// Runs in a child: init, open, play three seconds, measuring along the way.
MemoryFigures measureMemory(const std::string& path) {
    MemoryFigures figures{};
    SoundSystem sound;
    sound.init(outputRate);
    figures.baseKiB = residentKiB();
    auto start = std::chrono::steady_clock::now();
    SoundStream* stream = sound.openStream(path.c_str());
    figures.openMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    figures.openKiB = residentKiB();
    if (stream == nullptr)
        return figures;
    figures.lengthMs = sound.getLengthMs(stream);
    figures.bytes = sound.getLengthBytes(stream);
    sound.play(stream);
    SDL_Delay(1000);
    start = std::chrono::steady_clock::now();
    sound.setTimeMs(stream, static_cast<unsigned>(figures.lengthMs) / 2);
    figures.seekMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    SDL_Delay(2000);
    figures.playKiB = residentKiB();
    sound.closeStream(stream);
    sound.close();
    return figures;
}

bool measureInChild(const std::string& path, MemoryFigures& figures) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        MemoryFigures measured = measureMemory(path);
        ssize_t written = write(pipeEnds[1], &measured, sizeof(measured));
        _exit(written == sizeof(measured) ? 0 : 1);
    }
    close(pipeEnds[1]);
    ssize_t got = read(pipeEnds[0], &figures, sizeof(figures));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == sizeof(figures) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double encode(const OggWriter& writer, const std::string& path, double seconds) {
    auto start = std::chrono::steady_clock::now();
    if (!writer.write(path, seconds))
        std::printf("could not write %s\n", path.c_str());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string dir = "/tmp/tirv-bench-music-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string clockFile = dir + "/clock-44100-stereo-12s.ogg";
    std::string shortFile = dir + "/30s.ogg";
    std::string longFile = dir + "/1h.ogg";

    // Low quality, mono 22050 Hz: an hour still encodes in seconds on a small machine, and both
    // memory files go through the same resampling path.
    OggWriter longFormat = OggWriter(22050, 1).quality(-0.1f);
    encode(OggWriter(outputRate, 2).quality(-0.1f), clockFile, 12.0);
    encode(longFormat, shortFile, 30.0);
    double longSeconds = encode(longFormat, longFile, 3600.0);
    std::printf("made the test files in %s (one hour encoded in %.1f s)\n\n", dir.c_str(),
                longSeconds);

    // Memory first: the children fork before this process has started SDL's audio thread.
    MemoryFigures shortFigures{}, longFigures{};
    bool measured =
        measureInChild(shortFile, shortFigures) && measureInChild(longFile, longFigures);
    measureClock(clockFile);

    std::printf("\nstream open, midway seek and memory (VmRSS, KiB; 22050 Hz mono, quality -0.1, "
                "each in a fresh child)\n");
    std::printf("  %-8s %10s %10s %9s %9s %10s %10s %14s\n", "file", "length ms", "bytes",
                "open ms", "seek ms", "before", "opened", "after 3 s play");
    if (measured) {
        for (auto [name, f] : {std::pair{"30 s", shortFigures}, std::pair{"1 h", longFigures}}) {
            std::printf("  %-8s %10d %10d %9.2f %9.2f %10ld %10ld %14ld\n", name, f.lengthMs,
                        f.bytes, f.openMs, f.seekMs, f.baseKiB, f.openKiB, f.playKiB);
        }
        std::printf("  1 h vs 30 s after play: %+.1f%% (goal: within 10%%)\n",
                    100.0 * (longFigures.playKiB - shortFigures.playKiB) / shortFigures.playKiB);
    } else {
        std::printf("  measurement child failed\n");
    }
    std::filesystem::remove_all(dir);
    return 0;
}
