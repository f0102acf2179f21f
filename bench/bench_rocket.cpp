// What the Rocket editor's link costs and how fast it is, against an editor made here on a
// loopback socket (the next demo's own tracks, its sync file). Prints figures; asserts nothing.
// Run from the repository root on a display (xvfb-run in `make bench`).
//  1. The link's own time a frame (RocketClient::poll): with no editor there (a try each
//     second), connected and quiet (a row sent every eighth frame), busy (a key from the editor
//     every frame, handed to the sync file), flooded (as much as the editor can send: 64 KiB a
//     frame).
//  2. Latency from a key sent by the editor to the first frame drawn with it: the next demo's
//     real scene in a real window, paused at 3 s; the key turns "fade" to 0 (black) and its
//     deletion back; the frame's pixels are read back to see the change. Once with frames
//     paced at 60 Hz as a display paces them (the key sent at a random moment of a frame), once
//     free-running.
#include "Core.h"
#include "DemoDescription.h"
#include "Music.h"
#include "NextDemo.h"
#include "RocketClient.h"
#include "RocketTracks.h"
#include "Scenehandler.h"
#include "SyncFile.h"
#include "SyncTracks.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

uint32_t benchNow = 100000;
uint32_t benchTicks() {
    return benchNow;
}

struct StillPlayback : RocketClient::Playback {
    unsigned ms = 3000;
    unsigned musicMs() override { return ms; }
    bool paused() override { return true; }
    void seek(unsigned to) override { ms = to; }
    void setPaused(bool) override {}
};

std::string u32(uint32_t value) {
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string setKey(uint32_t track, uint32_t row, float value, int way) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return std::string(1, '\0') + u32(track) + u32(row) + u32(bits) + char(way);
}

std::string deleteKey(uint32_t track, uint32_t row) {
    return std::string(1, '\1') + u32(track) + u32(row);
}

// The editor's end: a loopback listener; the demo's connection once it comes.
struct BenchEditor {
    int listener = -1;
    int demo = -1;
    uint16_t port = 0;
    RocketTracks document;

    BenchEditor() {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 2);
        socklen_t size = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
    }
    ~BenchEditor() {
        if (demo >= 0)
            ::close(demo);
        ::close(listener);
    }
    // Runs frames until the demo has greeted and asked for count tracks; answers them with the
    // document's keys.
    bool serve(size_t count, const std::function<void()>& frame) {
        std::string got;
        const size_t greeting = 19;
        for (auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
            frame();
            if (demo < 0) {
                pollfd ready{listener, POLLIN, 0};
                if (::poll(&ready, 1, 0) == 1)
                    demo = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                continue;
            }
            char bytes[4096];
            const ssize_t n = ::recv(demo, bytes, sizeof bytes, 0);
            if (n > 0)
                got.append(bytes, static_cast<size_t>(n));
            if (got.size() >= greeting && got.compare(0, 2, "he") == 0) {
                send("hello, demo!");
                got.erase(0, greeting);
            }
            size_t asked = 0;
            for (size_t at = 0; at + 5 <= got.size() && got[at] == 2;) {
                const uint32_t length = (uint32_t(uint8_t(got[at + 1])) << 24) |
                                        (uint32_t(uint8_t(got[at + 2])) << 16) |
                                        (uint32_t(uint8_t(got[at + 3])) << 8) |
                                        uint8_t(got[at + 4]);
                if (at + 5 + length > got.size())
                    break;
                const std::string name = got.substr(at + 5, length);
                size_t track = 0;
                if (document.find(name, track))
                    for (const auto& key : document.keys(track))
                        send(setKey(static_cast<uint32_t>(asked), key.first, key.second.value,
                                    static_cast<int>(key.second.way)));
                ++asked;
                at += 5 + length;
            }
            if (asked >= count)
                return true;
        }
        return false;
    }
    void send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(demo, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0)
                done += static_cast<size_t>(n);
        }
    }
    size_t sendSome(const std::string& bytes) {
        const ssize_t n = ::send(demo, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
    // What the demo sent, dropped.
    void drain() {
        char bytes[4096];
        while (::recv(demo, bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
        }
    }
};

RocketTracks nextDemoDocument(const RowTiming& timing) {
    std::ifstream in(nextDemo().syncPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    SyncTracks tracks;
    int line = 0;
    std::string error;
    SyncTracks::parse(text, tracks, line, error);
    RocketTracks document;
    RocketTracks::fromSyncTracks(tracks, timing, false, document, error);
    return document;
}

RocketSettings settingsFor(uint16_t port) {
    RocketSettings settings;
    settings.port = port;
    std::string error;
    settings.timing.set(nextDemo().bpm, nextDemo().rowsPerBeat, error);
    settings.syncPath = nextDemo().syncPath;
    settings.lastMs = nextDemo().endMs;
    return settings;
}

void printSpread(const char* what, std::vector<double> samples, const char* unit) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) { return samples[static_cast<size_t>(q * (samples.size() - 1))]; };
    std::printf("%-44s p50 %7.2f  p90 %7.2f  p99 %7.2f  max %7.2f %s (n=%zu)\n", what, at(0.5),
                at(0.9), at(0.99), samples.back(), unit, samples.size());
}

// This thread's processor time in microseconds: on a loaded machine the wall clock would count
// the time other processes had the processor too.
double cpuMicroseconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// Processor microseconds of each poll over count frames, with before() run ahead of each (not
// timed).
std::vector<double> pollCosts(RocketClient& client, int count,
                              const std::function<void()>& before) {
    std::vector<double> costs;
    for (int i = 0; i < count; ++i) {
        before();
        const double start = cpuMicroseconds();
        client.poll();
        costs.push_back(cpuMicroseconds() - start);
    }
    return costs;
}

void perFrameCosts() {
    std::printf("-- the link's time a frame (RocketClient::poll, processor microseconds)\n");
    SyncFile sync(nextDemo().syncPath);
    StillPlayback playback;
    {
        RocketSettings settings = settingsFor(1);
        {
            BenchEditor closed; // a port free a moment ago: refused
            settings.port = closed.port;
        }
        RocketClient client(settings, playback, benchTicks);
        printSpread("no editor (a try every 60 frames)",
                    pollCosts(client, 3000, [] { benchNow += 16; }), "us");
    }
    BenchEditor editor;
    editor.document = nextDemoDocument(settingsFor(0).timing);
    RocketClient client(settingsFor(editor.port), playback, benchTicks);
    if (!editor.serve(7, [&] { client.poll(); })) {
        std::printf("the link did not connect\n");
        return;
    }
    for (int i = 0; i < 20; ++i)
        client.poll();
    unsigned frame = 0;
    printSpread("connected, quiet (a row out every 8th frame)",
                pollCosts(client, 3000,
                          [&] {
                              playback.ms = 3000 + (frame++ * 16) % 20000;
                              editor.drain();
                          }),
                "us");
    uint32_t row = 0;
    printSpread("busy (a key in every frame)",
                pollCosts(client, 3000,
                          [&] {
                              editor.send(setKey(2, 200 + (row++ % 50), 0.5f, 1));
                              std::this_thread::sleep_for(std::chrono::microseconds(200));
                              editor.drain();
                          }),
                "us");
    std::string flood;
    for (uint32_t r = 0; r < 40000; ++r)
        flood += setKey(4, 300 + r % 2000, static_cast<float>(r), 2);
    size_t sent = 0;
    printSpread("flooded (64 KiB a frame)",
                pollCosts(client, 300,
                          [&] {
                              for (int i = 0; i < 30 && sent < flood.size(); ++i)
                                  sent += editor.sendSome(flood.substr(sent, 65536));
                              if (sent >= flood.size())
                                  sent = 0;
                              editor.drain();
                          }),
                "us");
}

// The first frame after the send whose centre pixel is (or is not) black.
bool centreIsBlack() {
    unsigned char pixel[4] = {};
    glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] + pixel[1] + pixel[2] < 6;
}

void latency() {
    std::printf("-- latency from a key sent to the first frame drawn with it (ms)\n");
    DemoDescription demo = nextDemo();
    startEngine(demoEngineSetup(demo, DemoWindow::Windowed, MusicMode::Offline));
    Core* core = Core::getInstance();
    if (core->getScreenPointer() == nullptr) {
        std::printf("no display\n");
        return;
    }
    addDescribedScene(demo);
    core->getMusic()->seek(3000);
    Scenehandler* loop = core->getSceneHandler();
    StillPlayback playback;
    BenchEditor editor;
    editor.document = nextDemoDocument(settingsFor(0).timing);
    RocketClient client(settingsFor(editor.port), playback, SDL_GetTicks);
    std::vector<double> frameTimes;
    auto frame = [&] {
        const auto start = Clock::now();
        client.poll();
        loop->renderFrame();
        const bool black = centreIsBlack();
        loop->present();
        frameTimes.push_back(msBetween(start, Clock::now()));
        return black;
    };
    if (!editor.serve(7, [&] { frame(); })) {
        std::printf("the link did not connect\n");
        return;
    }
    for (int i = 0; i < 30; ++i)
        frame();
    std::mt19937 random(27);
    for (bool paced : {true, false}) {
        std::vector<double> latencies, framesTaken;
        frameTimes.clear();
        const auto period = std::chrono::microseconds(16667);
        auto nextFrame = Clock::now() + period;
        for (int i = 0; i < 120; ++i) {
            const bool toBlack = i % 2 == 0;
            // fade at 3 s (row 24): a step to 0 at row 20 blacks it, deleting that key undoes it.
            const std::string key = toBlack ? setKey(2, 20, 0.0f, 0) : deleteKey(2, 20);
            if (paced)
                std::this_thread::sleep_until(nextFrame - period +
                                              std::chrono::microseconds(random() % 16667));
            const auto sent = Clock::now();
            editor.send(key);
            for (int frames = 0; frames < 100; ++frames) {
                if (paced) {
                    std::this_thread::sleep_until(nextFrame);
                    nextFrame += period;
                }
                if (frame() == toBlack) {
                    latencies.push_back(msBetween(sent, Clock::now()));
                    framesTaken.push_back(frames + 1);
                    break;
                }
            }
            editor.drain();
        }
        printSpread(paced ? "frames paced at 60 Hz" : "frames free-running", latencies, "ms");
        printSpread("  (frames begun after the send, to the change)", framesTaken, "");
        printSpread(paced ? "  (a frame's own time, paced)" : "  (a frame's own time, free)",
                    frameTimes, "ms");
    }
    core->deinit();
}

} // namespace

int main() {
    perFrameCosts();
    latency();
    return 0;
}
