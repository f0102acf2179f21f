// The Windows build's music clock against what is heard, through WASAPI and through SDL audio
// (DirectSound), under wine: reported position minus heard position (positive: the picture is
// early), p50 / p99 / max and jitter, with the click-track method of bench_sound_servers. A
// private PulseAudio plays into a null sink, SinkListener times each click heard there, and the
// Windows program tirv-clock-player (run under wine, which plays into that server) reports its
// clock against the performance counter; round trips over its pipes relate that counter to this
// process's clock.
// Needs the Windows build and a wine prefix: `make bench-windows` (scripts/bench-windows.sh)
// gives both. Run without them (as by `make bench`) it says so and measures nothing.
//
//   WINEPREFIX=... bench_windows_clock build-windows/bin/tirv-clock-player.exe
#include "ClickTrack.h"
#include "ErrorFigures.h"
#include "PrivateSoundServer.h"
#include "SinkListener.h"

#include <algorithm>
#include <cmath>
#include <csignal>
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

const int rate = 44100;
const double seconds = 8.0;
const int pings = 40;

struct Reading {
    int64_t atUs; // this process's clock
    double ms;
};

// The player under wine, with pipes to its standard input and output.
class Player {
public:
    bool start(const std::string& exe, const std::string& music) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            std::string length = std::to_string(static_cast<int>(seconds));
            execlp("wine", "wine", exe.c_str(), music.c_str(), length.c_str(), nullptr);
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in = fdopen(toChild[1], "w");
        out = fdopen(fromChild[0], "r");
        return pid > 0 && in != nullptr && out != nullptr;
    }
    bool send(const char* line) { return std::fputs(line, in) >= 0 && std::fflush(in) == 0; }
    bool receive(std::string& line) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, out) == nullptr)
            return false;
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return true;
    }
    ~Player() {
        if (in != nullptr)
            std::fclose(in);
        if (out != nullptr)
            std::fclose(out);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    pid_t pid = -1;
    FILE* in = nullptr;
    FILE* out = nullptr;
};

// The player's counter minus this clock, from the fastest of several round trips (its answer
// lies within that trip); the trip's length bounds the error.
bool counterOffset(Player& player, int64_t& offsetUs, int64_t& tripUs) {
    tripUs = INT64_MAX;
    for (int i = 0; i < pings; ++i) {
        std::string answer;
        int64_t sent = SinkListener::nowUs();
        if (!player.send("ping\n") || !player.receive(answer))
            return false;
        int64_t back = SinkListener::nowUs();
        if (back - sent < tripUs) {
            tripUs = back - sent;
            offsetUs = std::atoll(answer.c_str()) - (sent + back) / 2;
        }
    }
    return player.send("go\n");
}

// The one-minute load average now: the figures depend on how busy the machine is.
std::string loadNow() {
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one;
}

double readingAt(const std::vector<Reading>& readings, int64_t us, bool& found) {
    auto at = std::lower_bound(readings.begin(), readings.end(), us,
                               [](const Reading& r, int64_t t) { return r.atUs < t; });
    found = at != readings.begin() && at != readings.end();
    if (!found)
        return 0;
    const Reading& before = *(at - 1);
    double span = double(at->atUs - before.atUs);
    double fraction = span > 0 ? double(us - before.atUs) / span : 0.0;
    return before.ms + fraction * (at->ms - before.ms);
}

void measure(const char* label, const char* output, const char* sdlDriver, const std::string& exe,
             const std::string& music, const std::vector<double>& clickMs) {
    std::vector<long> clickFrames;
    for (double ms : clickMs)
        clickFrames.push_back(std::lround(ms * rate / 1000.0));
    SinkListener listener;
    if (!listener.start()) {
        std::printf("  %-30s listener failed: %s\n", label, listener.failure().c_str());
        return;
    }
    setenv("TIRV_SOUND_OUTPUT", output, 1);
    if (sdlDriver != nullptr)
        setenv("SDL_AUDIODRIVER", sdlDriver, 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    const std::string load = loadNow();
    Player player;
    int64_t offsetUs = 0, tripUs = 0;
    std::string line, driver = "?";
    std::vector<Reading> readings;
    int64_t playedFromUs = 0;
    bool talking = player.start(exe, music) && counterOffset(player, offsetUs, tripUs);
    while (talking && player.receive(line) && line != "end") {
        long long us = 0;
        double ms = 0;
        if (line.rfind("driver ", 0) == 0)
            driver = line.substr(7);
        else if (std::sscanf(line.c_str(), "from %lld", &us) == 1)
            playedFromUs = us - offsetUs;
        else if (std::sscanf(line.c_str(), "%lld %lf", &us, &ms) == 2)
            readings.push_back({us - offsetUs, ms});
    }
    unsetenv("TIRV_SOUND_OUTPUT");
    unsetenv("SDL_AUDIODRIVER");
    usleep(300 * 1000);
    listener.stop();
    std::vector<double> errors;
    for (const SinkListener::Click& click : listener.leftClicks(clickFrames, playedFromUs)) {
        if (click.index < 0 || click.index >= static_cast<long>(clickMs.size()))
            continue;
        bool found = false;
        double reading = readingAt(readings, click.heardUs, found);
        if (found)
            errors.push_back(reading - clickMs[static_cast<size_t>(click.index)]);
    }
    ErrorFigures f = ErrorFigures::of(errors);
    if (f.count == 0) {
        std::printf("  %-30s %-24s no clicks measured (%zu readings)\n", label, driver.c_str(),
                    readings.size());
        return;
    }
    std::printf("  %-30s %-24s %5zu %+8.2f %8.2f %8.2f %7.2f %6s  (counter offset +-%.2f)\n", label,
                driver.c_str(), f.count, f.p50, f.p99, f.max, f.sd, load.c_str(), tripUs / 2000.0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::getenv("WINEPREFIX") == nullptr) {
        std::printf(
            "not measured: needs the Windows build and a wine prefix (make bench-windows)\n");
        return 0;
    }
    const std::string exe = argv[1];
    std::string dir = "/tmp/tirv-bench-windows-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string music = dir + "/clicks.ogg";
    clicktrack::write(music, seconds);
    std::vector<double> clickMs;
    for (long frame : clicktrack::decodedClicks(music, seconds))
        clickMs.push_back(frame * 1000.0 / rate);

    PrivateSoundServer server(PrivateSoundServer::Kind::PulseAudio);
    if (!server.start()) {
        std::printf("not measured: %s\n", server.failure().c_str());
        std::filesystem::remove_all(dir);
        return 0;
    }
    std::printf("Windows build under wine: reported minus heard position (ms; positive: the "
                "picture is early), %zu clicks in %.0f s per row\n",
                clickMs.size(), seconds);
    std::printf("  %-30s %-24s %5s %8s %8s %8s %7s %6s\n", "output", "driver name", "n", "p50",
                "p99 |e|", "max |e|", "sd", "load");
    for (int run = 0; run < 4; ++run)
        measure("WASAPI output", "server", nullptr, exe, music, clickMs);
    for (int run = 0; run < 2; ++run)
        measure("SDL audio (DirectSound)", "sdl", "dsound", exe, music, clickMs);
    std::printf("  goal for the WASAPI rows: |p50| <= 2, p99 <= 5\n");
    server.stop();
    std::filesystem::remove_all(dir);
    return 0;
}
