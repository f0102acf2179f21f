// What the music channel costs a frame: MusicTexture::update (the analysis and the upload) on the
// demo's own music, in steady play at 60 frames a second, on the frame after a seek, in a 60 fps
// run with a seek every half second (keys pressed while the music plays), and in a capture at 30
// and 60 frames a second; the analysis alone beside it (what the upload adds), and opening.
// Prints figures; asserts nothing. Run from the repository root (reads data/).
#include "Core.h"
#include "DemoDefinition.h"
#include "EngineSetup.h"
#include "MusicAnalysis.h"
#include "MusicTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double mean = 0, p50 = 0, p99 = 0, max = 0;
};

Figures summarise(std::vector<double> us) {
    Figures f;
    if (us.empty())
        return f;
    std::sort(us.begin(), us.end());
    for (double u : us)
        f.mean += u;
    f.mean /= us.size();
    f.p50 = us[us.size() / 2];
    f.p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    f.max = us.back();
    return f;
}

// The calls' wall time and the thread's processor time: on a loaded machine the first counts
// the waits for a core, the second what the work costs.
struct Timings {
    std::vector<double> wall, cpu;
    void add(const Timings& more) {
        wall.insert(wall.end(), more.wall.begin(), more.wall.end());
        cpu.insert(cpu.end(), more.cpu.begin(), more.cpu.end());
    }
};

void print(const char* what, const Timings& timings) {
    Figures wall = summarise(timings.wall), cpu = summarise(timings.cpu);
    std::printf("  %-38s wall: p50 %6.0f p99 %6.0f max %6.0f | cpu: mean %6.0f p50 %6.0f p99 "
                "%6.0f max %6.0f us\n",
                what, wall.p50, wall.p99, wall.max, cpu.mean, cpu.p50, cpu.p99, cpu.max);
}

double threadMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// The time of each call of update at each position; glFinish after each when GL is in play, so
// the upload's cost lands in its own frame.
Timings timed(const std::vector<unsigned>& positions, const std::function<void(unsigned)>& update,
              bool withGl) {
    Timings timings;
    for (unsigned t : positions) {
        auto start = Clock::now();
        double cpuStart = threadMicroseconds();
        update(t);
        if (withGl)
            glFinish();
        timings.cpu.push_back(threadMicroseconds() - cpuStart);
        timings.wall.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return timings;
}

std::vector<unsigned> steady(unsigned fromMs, unsigned toMs, double fps) {
    std::vector<unsigned> positions;
    for (int frame = 0;; ++frame) {
        unsigned t = fromMs + static_cast<unsigned>(frame * 1000.0 / fps);
        if (t >= toMs)
            return positions;
        positions.push_back(t);
    }
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The figures of one kind of channel: the analysis alone, or the texture with its upload.
void measure(const char* title, const std::function<std::function<void(unsigned)>()>& make,
             bool withGl, unsigned lengthMs) {
    std::printf("%s\n", title);
    std::mt19937 random(7);
    std::uniform_int_distribution<unsigned> anywhere(2000, lengthMs - 2000);

    auto update = make();
    print("steady play, 60 fps", timed(steady(1000, lengthMs - 1000, 60), update, withGl));

    // The frame right after a seek to a far place, each from steady play.
    Timings afterSeek;
    for (int i = 0; i < 60; ++i) {
        unsigned to = anywhere(random);
        timed({to - 50, to - 33, to - 16}, update, withGl);
        unsigned far = (to + lengthMs / 2) % (lengthMs - 1000) + 500;
        afterSeek.add(timed({far}, update, withGl));
    }
    print("the frame after a seek", afterSeek);

    // Playing at 60 fps with a seek (1 s forward or back, as the arrow keys do) every 30 frames.
    std::vector<unsigned> keys;
    double at = 3000;
    for (int frame = 0; frame < 1800; ++frame) {
        at += 1000.0 / 60;
        if (frame % 30 == 29)
            at += (frame / 30) % 2 ? -1000.0 : 1000.0;
        keys.push_back(static_cast<unsigned>(at) % (lengthMs - 1000));
    }
    auto keyed = make();
    Timings withKeys = timed(keys, keyed, withGl);
    print("60 fps, a 1 s seek every 30 frames", withKeys);
    std::printf("  %-38s %.0f%% of a 60 fps frame (16.7 ms) in processor time\n",
                "its worst frame:", summarise(withKeys.cpu).max / 166.67);

    for (double fps : {30.0, 60.0}) {
        auto capture = make();
        std::string what = "capture at " + std::to_string(int(fps)) + " fps";
        print(what.c_str(), timed(steady(0, lengthMs, fps), capture, withGl));
    }
}

} // namespace

int main() {
    const std::string music = demodef::musicPath;
    std::printf("music channel: %s; load average %s\n", music.c_str(), loadAverage().c_str());

    Timings opens;
    unsigned lengthMs = 0;
    for (int i = 0; i < 10; ++i) {
        std::unique_ptr<MusicAnalysis> analysis;
        opens.add(timed(
            {0}, [&](unsigned) { analysis = std::make_unique<MusicAnalysis>(music); }, false));
        if (!analysis->hasMusic()) {
            std::printf("cannot read %s\n", music.c_str());
            return 1;
        }
        lengthMs = static_cast<unsigned>(analysis->lengthMs());
    }
    std::printf("  %u ms of music\n", lengthMs);
    print("opening the music", opens);

    std::unique_ptr<MusicAnalysis> analysis;
    measure(
        "the analysis alone (no GL):",
        [&] {
            analysis = std::make_unique<MusicAnalysis>(music);
            return [&](unsigned t) { analysis->update(t); };
        },
        false, lengthMs);

    EngineSetup setup;
    setup.caption = "TIRV music channel benchmark";
    setup.music = MusicMode::Offline;
    startEngine(setup);
    if (Core::getInstance()->getScreenPointer() == nullptr) {
        std::printf("no display: the texture's figures are left out\n");
        return 0;
    }
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::unique_ptr<MusicTexture> texture;
    measure(
        "MusicTexture::update (analysis and upload, glFinish after each):",
        [&] {
            texture = std::make_unique<MusicTexture>(music);
            return [&](unsigned t) { texture->update(t); };
        },
        true, lengthMs);
    std::printf("load average after: %s\n", loadAverage().c_str());
    return 0;
}
