// The music clock against what is heard, per output, in one run: reported position minus heard
// position (positive: the picture is early), p50 / p99 / max and jitter (standard deviation).
//
// Behind a sound server "heard" is measured, not assumed: a private server (PulseAudio, then
// PipeWire's pulse server when it can be started) plays into a null sink; the layer plays a click
// track (clicks on the left channel 60 to 220 ms apart, each gap different so each click can be
// told from the others; their stream times found by decoding the file with the layer itself);
// SinkListener records the sink and times each click by a reference stream's playback-side timing.
// The reading compared is getTimeMs (whole milliseconds) at the moment the click was heard,
// interpolated between the two readings around it. On the dummy driver nothing is heard: there the
// truth is the device callbacks, less the one buffer the device holds (as bench_music_clock).
// Prints figures and asserts nothing.
#include "ClickTrack.h"
#include "ErrorFigures.h"
#include "OutputRecorder.h"
#include "PrivateSoundServer.h"
#include "SinkListener.h"
#include "SoundSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int rate = 44100;
const double seconds = 8.0;

struct Reading {
    int64_t atUs;
    uint32_t tick;
    unsigned ms;
};

// What the reading was at a moment between two readings: they are taken every half millisecond
// or so, and the last one before the moment would be early by up to that.
double readingAt(const Reading& before, const Reading& after, int64_t us) {
    double span = double(after.atUs - before.atUs);
    double fraction = span > 0 ? double(us - before.atUs) / span : 0.0;
    return before.ms + fraction * (double(after.ms) - double(before.ms));
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Plays the click track through a fresh SoundSystem and reads its clock all along.
std::vector<Reading> play(const std::string& path, std::string& driver, OutputRecorder* recorder,
                          int& bufferFrames, const char* latencyMs, int64_t& playedFromUs) {
    if (latencyMs != nullptr)
        setenv("PULSE_LATENCY_MSEC", latencyMs, 1);
    SoundSystem sound;
    sound.init(rate);
    driver = sound.getDriverName(0);
    bufferFrames = sound.getBufferFrames();
    if (recorder != nullptr) {
        recorder->recordCallbacks(4000);
        sound.setObserver(recorder);
    }
    SoundStream* stream = sound.openStream(path.c_str());
    std::vector<Reading> readings;
    if (stream == nullptr)
        return readings;
    readings.reserve(20000);
    playedFromUs = SinkListener::nowUs();
    sound.play(stream);
    unsetenv("PULSE_LATENCY_MSEC");
    int64_t until = SinkListener::nowUs() + static_cast<int64_t>((seconds - 0.3) * 1e6);
    while (SinkListener::nowUs() < until) {
        unsigned ms = sound.getTimeMs(stream);
        readings.push_back({SinkListener::nowUs(), SDL_GetTicks(), ms});
        usleep(500);
    }
    sound.closeStream(stream);
    sound.close();
    return readings;
}

void printRow(const std::string& output, const std::string& driver, const ErrorFigures& f,
              const std::string& note = "") {
    if (f.count == 0) {
        std::printf("  %-34s %-32s no clicks measured %s\n", output.c_str(), driver.c_str(),
                    note.c_str());
        return;
    }
    std::printf("  %-34s %-32s %5zu %+8.2f %8.2f %8.2f %7.2f %s\n", output.c_str(), driver.c_str(),
                f.count, f.p50, f.p99, f.max, f.sd, note.c_str());
}

// The dummy driver: reported minus what the device plays, from its callbacks.
void measureDummy(const std::string& path) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("TIRV_SOUND_OUTPUT");
    OutputRecorder recorder;
    std::string driver;
    int buffer = 0;
    int64_t playedFromUs = 0;
    std::vector<Reading> readings = play(path, driver, &recorder, buffer, nullptr, playedFromUs);
    std::vector<OutputRecorder::CallbackRecord> records = recorder.getCallbackRecords();
    auto first = std::find_if(records.begin(), records.end(),
                              [](const OutputRecorder::CallbackRecord& r) { return r.sounded; });
    std::vector<double> errors;
    if (first != records.end()) {
        const double originFrames = double(first->framesTaken) - buffer;
        size_t k = static_cast<size_t>(first - records.begin());
        for (const Reading& reading : readings) {
            if (reading.tick <= first->tick)
                continue;
            while (k + 1 < records.size() && records[k + 1].tick <= reading.tick)
                ++k;
            if (k + 1 >= records.size())
                break;
            const OutputRecorder::CallbackRecord& a = records[k];
            const OutputRecorder::CallbackRecord& b = records[k + 1];
            double span = double(b.tick - a.tick);
            double fraction = span > 0 ? (reading.tick - a.tick) / span : 0.0;
            double playing = (double(a.framesTaken) - buffer) +
                             fraction * (double(b.framesTaken) - double(a.framesTaken));
            double truth = first->startMs + (playing - originFrames) * 1000.0 / rate;
            errors.push_back(reading.ms - truth);
        }
    }
    printRow("dummy driver (control)", driver, ErrorFigures::of(errors),
             "(every reading, ms ticks)");
    unsetenv("SDL_AUDIODRIVER");
}

struct Run {
    const char* label;
    const char* output;  // TIRV_SOUND_OUTPUT
    const char* latency; // PULSE_LATENCY_MSEC, or null
};

void measureServer(PrivateSoundServer::Kind kind, const char* serverName, const std::string& path,
                   const std::vector<double>& clickMs, const std::vector<Run>& runs) {
    std::vector<long> clickFrames;
    for (double ms : clickMs)
        clickFrames.push_back(std::lround(ms * rate / 1000.0));
    PrivateSoundServer server(kind);
    if (!server.start()) {
        std::printf("  %-34s not measured: %s\n", serverName, server.failure().c_str());
        return;
    }
    for (const Run& run : runs) {
        SinkListener listener;
        if (!listener.start()) {
            std::printf("  %s: listener failed: %s\n", run.label, listener.failure().c_str());
            continue;
        }
        setenv("TIRV_SOUND_OUTPUT", run.output, 1);
        if (std::string(run.output) == "sdl")
            setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        std::string driver;
        int buffer = 0;
        int64_t playedFromUs = 0;
        std::vector<Reading> readings =
            play(path, driver, nullptr, buffer, run.latency, playedFromUs);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("TIRV_SOUND_OUTPUT");
        usleep(300 * 1000);
        listener.stop();
        std::vector<double> errors;
        for (const SinkListener::Click& click : listener.leftClicks(clickFrames, playedFromUs)) {
            if (click.index < 0 || click.index >= static_cast<long>(clickMs.size()))
                continue;
            auto at = std::lower_bound(readings.begin(), readings.end(), click.heardUs,
                                       [](const Reading& r, int64_t us) { return r.atUs < us; });
            if (at == readings.begin() || at == readings.end())
                continue;
            errors.push_back(readingAt(*(at - 1), *at, click.heardUs) -
                             clickMs[static_cast<size_t>(click.index)]);
        }
        std::string note =
            listener.referenceUnderruns() > 0
                ? "(" + std::to_string(listener.referenceUnderruns()) + " reference underruns)"
                : "";
        printRow(std::string(serverName) + ", " + run.label, driver, ErrorFigures::of(errors),
                 note);
    }
    server.stop();
}

} // namespace

int main() {
    std::string dir = "/tmp/tirv-bench-servers-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string path = dir + "/clicks.ogg";
    clicktrack::write(path, seconds);
    // Each click's stream time, as the layer itself decodes it.
    std::vector<double> clickMs;
    for (long frame : clicktrack::decodedClicks(path, seconds))
        clickMs.push_back(frame * 1000.0 / rate);
    std::printf("reported minus heard position (ms; positive: the picture is early), %zu clicks "
                "in %.0f s per row; load average at start %s\n",
                clickMs.size(), seconds, loadAverage().c_str());
    std::printf("  %-34s %-32s %5s %8s %8s %8s %7s\n", "output", "driver name", "n", "p50",
                "p99 |e|", "max |e|", "sd");

    measureDummy(path);
    const std::vector<Run> runs = {
        {"server output, default", "server", nullptr},
        {"server output, LATENCY 20", "server", "20"},
        {"server output, LATENCY 60", "server", "60"},
        {"server output, LATENCY 200", "server", "200"},
        {"SDL audio (baseline), default", "sdl", nullptr},
        {"SDL audio (baseline), LATENCY 20", "sdl", "20"},
        {"SDL audio (baseline), LATENCY 60", "sdl", "60"},
        {"SDL audio (baseline), LATENCY 200", "sdl", "200"},
    };
    measureServer(PrivateSoundServer::Kind::PulseAudio, "PulseAudio", path, clickMs, runs);
    const std::vector<Run> pipewireRuns = {
        {"server output, default", "server", nullptr},
        {"server output, LATENCY 200", "server", "200"},
        {"SDL audio (baseline), default", "sdl", nullptr},
    };
    measureServer(PrivateSoundServer::Kind::PipeWire, "pipewire-pulse", path, clickMs,
                  pipewireRuns);
    std::printf("  goal on every server row: |p50| <= 1, p99 <= 3; load average at end %s\n",
                loadAverage().c_str());
    std::filesystem::remove_all(dir);
    return 0;
}
