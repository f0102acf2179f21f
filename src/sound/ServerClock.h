// ServerClock: the audible music position behind a sound server, from the server's own account of
// what it has played. The output tells it what each written block holds (written) and hands it
// timing snapshots: at a moment on the monotonic clock, how much of the server stream had been
// heard. Between snapshots the heard point runs on the monotonic clock and is slewed towards each
// new snapshot (a large error jumps instead); the written blocks then map the heard point back to
// a music position. Readings never go backwards while playing, stand exactly still while frozen
// (pause), and show a seek at once, holding there until the first block written after it is heard.
// Plain arithmetic that cannot fail. Not thread-safe: PulseOutput calls it under its lock.
//
//   ServerClock clock(44100);
//   clock.restart(0.0);                        // a new server stream, music from 0 ms
//   clock.written(1024, true, 0.0, 23.2);      // what the first block holds
//   clock.snapshot(atUs, heardUs, true, nowUs); // from the server's timing info
//   double ms = clock.read(nowUs);
#pragma once

#include <cstdint>
#include <deque>

class ServerClock {
public:
    explicit ServerClock(int rate) : rate(rate) {}

    // A new server stream starts; its first frame is music position ms. Held at ms until heard.
    void restart(double ms);
    // The next frames written to the server stream: music from startMs on at real time, up to
    // endMs, when sounded (an endMs beyond the frames' own length: the stream cannot be decoded
    // further, and the blocks after it run on silently to endMs); silence standing at startMs
    // otherwise.
    void written(int frames, bool sounded, double startMs, double endMs);
    // The music jumps to ms: read at once, and until the next frames written are heard.
    void seek(double ms);
    // Stands still at ms until the next restart (pause, and before any stream).
    void freeze(double ms);
    bool isFrozen() const { return frozen; }

    // At monotonic time atUs the server had played heardUs of this stream; playing is false
    // while it is not advancing (starting, underrun, corked).
    void snapshot(int64_t atUs, int64_t heardUs, bool playing, int64_t nowUs);

    double read(int64_t nowUs);

private:
    struct Block {
        uint64_t firstFrame;
        int frames;
        bool sounded;
        double startMs;
        double endMs;
    };
    double heardFrames(int64_t nowUs) const;
    double positionOf(double frame) const;

    int rate;
    bool frozen = true;
    double frozenMs = 0.0;

    std::deque<Block> blocks;
    uint64_t framesWritten = 0;
    double holdMs = 0.0;
    uint64_t holdUntilFrame = 0;
    double lastReading = 0.0;
    // The silent rest of a stream that ended short of its claim: where it stands, and its end.
    double silentRunMs = 0.0;
    double silentRunToMs = 0.0;

    bool haveLine = false;
    bool linePlaying = false;
    int64_t anchorUs = 0;
    double anchorFrames = 0.0;
    double slope = 0.0; // heard frames per microsecond, near rate / 1e6 while playing
};
