// What live tuning costs a frame: polling the next demo's sync file and pictures when nothing
// changed (once a frame, every frame), polling while the file is fresh (compared now and then
// for its first seconds), parsing the file after an edit and a file at the size bound, and
// reloading one picture after an edit. Then the latency of an edit: from the moment a save ends
// (in place, or a rename over the file) to the frame that takes it, at 60 frames a second; and
// the tuning overlay over 100 000 tracks. Prints figures; asserts nothing. Run from the
// repository root (reads data/ and examples/nextdemo/).
#include "Core.h"
#include "EngineSetup.h"
#include "LivePictures.h"
#include "NextDemoAssets.h"
#include "SyncFile.h"
#include "Texture.h"
#include "TuningOverlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Mean microseconds of one call over count calls.
double microsecondsEach(int count, const std::function<void()>& call) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        call();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / count;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    const std::string scratch =
        fs::temp_directory_path() / ("tirv-bench-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    const std::string syncCopy = scratch + "/nextdemo.sync";
    const std::string text = readAll(nextdemo::syncPath);
    std::ofstream(syncCopy, std::ios::binary) << text;

    SyncFile sync(syncCopy);
    std::printf("sync file: %zu bytes, %zu tracks\n", text.size(), sync.getTracks().names().size());
    const double fresh = microsecondsEach(2000, [&] { sync.poll(); });
    fs::last_write_time(syncCopy, fs::file_time_type::clock::now() - std::chrono::seconds(10));
    sync.poll();
    const double settled = microsecondsEach(20000, [&] { sync.poll(); });
    std::printf("sync poll, unchanged: %.2f us a frame (%.2f us in the file's first seconds, when "
                "it is read and compared ten times a second)\n",
                settled, fresh);
    SyncTracks parsed;
    int line = 0;
    std::string reason;
    const double parse =
        microsecondsEach(2000, [&] { SyncTracks::parse(text, parsed, line, reason); });
    std::printf("sync parse after an edit: %.1f us\n", parse);
    float sink = 0;
    const double values = microsecondsEach(20000, [&] {
        for (const std::string& name : parsed.names())
            sink += parsed.value(name, 12345, 0.0f);
    });
    std::printf("all %zu track values at one position: %.2f us\n", parsed.names().size(), values);

    // The largest file taken: 1 MiB of keys.
    std::string atBound = "[many]\n";
    int keys = 0;
    for (; atBound.size() < SyncFile::maxBytes - 64; ++keys)
        atBound += std::to_string(keys) + " " + std::to_string(keys % 7) + " linear\n";
    const std::clock_t processorBefore = std::clock();
    const double parseBound =
        microsecondsEach(5, [&] { SyncTracks::parse(atBound, parsed, line, reason); });
    const double processorMs = 1000.0 * (std::clock() - processorBefore) / CLOCKS_PER_SEC / 5;
    std::printf("sync parse of a file at the size bound (%zu bytes, %d keys): %.1f ms (%.1f ms of "
                "processor time)\n",
                atBound.size(), keys, parseBound / 1000.0, processorMs);

    // Edit to screen: saves of alternating values, each followed by frames 1/60 s apart until
    // one takes it; the latency runs from the end of the save to that frame.
    const auto frame = std::chrono::microseconds(16667);
    for (const bool renamed : {false, true}) {
        std::vector<double> latencies;
        for (int edit = 0; edit < 40; ++edit) {
            const std::string edited = text + "# edit " + std::to_string(edit) + "\n";
            if (renamed) {
                std::ofstream(syncCopy + ".new", std::ios::binary) << edited;
                fs::rename(syncCopy + ".new", syncCopy);
            } else {
                std::ofstream(syncCopy, std::ios::binary | std::ios::trunc) << edited;
            }
            const auto saved = Clock::now();
            auto nextFrame = saved + frame / (edit % 7 + 1); // frames fall anywhere after a save
            for (;;) {
                std::this_thread::sleep_until(nextFrame);
                if (sync.poll())
                    break;
                nextFrame += frame;
            }
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - saved).count());
        }
        std::sort(latencies.begin(), latencies.end());
        std::printf("edit to screen at 60 fps, %s: median %.0f ms, slowest %.0f ms of %zu edits\n",
                    renamed ? "renamed over" : "written in place", latencies[latencies.size() / 2],
                    latencies.back(), latencies.size());
    }

    EngineSetup setup;
    setup.caption = "TIRV live-tuning benchmark";
    setup.music = MusicMode::Offline;
    startEngine(setup);
    if (Core::getInstance()->getScreenPointer() != nullptr) {
        LivePictures pictures(std::vector<std::string>(std::begin(nextdemo::picturePaths),
                                                       std::end(nextdemo::picturePaths)));
        const double picturePoll = microsecondsEach(20000, [&] { pictures.poll(); });
        std::printf("picture poll, %zu pictures unchanged: %.2f us a frame\n", pictures.size(),
                    picturePoll);
        Texture* dawn = pictures.get(nextdemo::Dawn);
        const double reload =
            microsecondsEach(20, [&] { dawn->reload(nextdemo::picturePaths[nextdemo::Dawn]); }) /
            1000.0;
        std::printf("picture reload after an edit (512x512 RGB): %.1f ms\n", reload);

        // The overlay shows only the lines that fit; with a file of 100 000 tracks it used to
        // lay out and draw every one of them, every frame. (SyncFile now refuses a file that
        // large, over its size bound; a file under the bound still holds some 50 000.)
        SyncTracks nextDemoTracks;
        SyncTracks::parse(text, nextDemoTracks, line, reason);
        std::string many;
        for (int n = 0; n < 100000; ++n)
            many += "[t" + std::to_string(100000 + n) + "]\n0 " + std::to_string(n) + " step\n";
        SyncTracks hundredThousand;
        SyncTracks::parse(many, hundredThousand, line, reason);
        TuningOverlay overlay(640, 480);
        overlay.toggle();
        TuningReadout readout;
        readout.musicMs = 12345;
        readout.framesPerSecond = 60;
        const double drawn = microsecondsEach(200, [&] {
            overlay.draw(readout, hundredThousand);
            glFinish();
        });
        const double few = microsecondsEach(200, [&] {
            overlay.draw(readout, nextDemoTracks);
            glFinish();
        });
        const double laidOut = microsecondsEach(200, [&] {
            sink += static_cast<float>(TuningOverlay::lines(readout, hundredThousand,
                                                            overlay.maxLines(),
                                                            overlay.maxColumns())
                                           .size());
        });
        // What laying out every line cost before, drawing them aside.
        const double everyLine = microsecondsEach(5, [&] {
            sink += static_cast<float>(
                TuningOverlay::lines(readout, hundredThousand, 200000, 1000).size());
        });
        std::printf("tuning overlay over %zu tracks (%zu lines shown): %.1f us a frame drawn "
                    "(%.1f us of it laying out the lines; every line would take %.1f ms); over "
                    "the next demo's %zu: %.1f us\n",
                    hundredThousand.size(), overlay.maxLines(), drawn, laidOut, everyLine / 1000,
                    nextDemoTracks.size(), few);
    }
    Core::getInstance()->deinit();
    fs::remove_all(scratch);
    return sink < 0 ? 1 : 0;
}
