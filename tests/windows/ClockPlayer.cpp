// tirv-clock-player: the Windows half of bench/bench_windows_clock. Plays one music file through
// the sound layer's first output (TIRV_SOUND_OUTPUT chooses, as in the demo) and reports the music
// clock against the performance counter, for a benchmark on the Linux side that hears the sound.
// Protocol on standard input and output, one line each:
//   every line read before "go" is answered with the performance counter now, in microseconds
//     (the benchmark relates the counter to its own clock by these round trips);
//   then "driver <name>", "from <us>" (just before play), one "<us> <ms>" per clock reading
//     every millisecond or so for the given seconds (sent at the end), and "end".
// Windows build only; not part of the package.
//
//   tirv-clock-player.exe clicks.ogg 8
#include "SoundSystem.h"
#include "WasapiOutput.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
struct Reading {
    int64_t atUs;
    unsigned ms;
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tirv-clock-player FILE SECONDS\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr && std::strncmp(line, "go", 2) != 0) {
        std::printf("%lld\n", static_cast<long long>(WasapiOutput::nowUs()));
        std::fflush(stdout);
    }

    SoundSystem sound;
    sound.init(44100);
    std::printf("driver %s\n", sound.getDriverName(0));
    SoundStream* stream = sound.openStream(argv[1]);
    if (stream == nullptr) {
        std::printf("end\n");
        return 1;
    }
    std::vector<Reading> readings;
    readings.reserve(static_cast<size_t>(seconds * 4000));
    std::printf("from %lld\n", static_cast<long long>(WasapiOutput::nowUs()));
    sound.play(stream);
    const int64_t until = WasapiOutput::nowUs() + static_cast<int64_t>((seconds - 0.3) * 1e6);
    for (int64_t now = WasapiOutput::nowUs(); now < until; now = WasapiOutput::nowUs()) {
        readings.push_back({now, sound.getTimeMs(stream)});
        Sleep(1);
    }
    sound.closeStream(stream);
    sound.close();
    for (const Reading& reading : readings)
        std::printf("%lld %u\n", static_cast<long long>(reading.atUs), reading.ms);
    std::printf("end\n");
    return 0;
}
