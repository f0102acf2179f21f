// Progress: the capture's progress bar (frames written, frames per second, time left), drawn in
// place on standard output when that is a terminal and not at all otherwise, and the one summary
// line at the end, printed either way. It counts frames written, not frames rendered: with the
// pipeline the render runs a few frames ahead of the disk. The rate is that of the last few
// seconds, so that the time left follows a change of pace (a heavier part of the demo) instead
// of the average since the start. Owned by the capture's main function, used on its thread;
// cannot fail.
//
//     Progress progress(frames);
//     ... progress.update(pipeline.framesWritten());
//     progress.finish("captured 1921 frames");
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    explicit Progress(int64_t totalFrames, Clock::time_point start = Clock::now());

    // The frames written so far; redraws at most ten times a second.
    void update(int64_t written, Clock::time_point now = Clock::now());
    // Clears the bar and prints the summary line, with the run's rate appended.
    void finish(const std::string& summary);
    // Clears the bar, so that what follows (a message, the shell's prompt) starts a clean line.
    void abandon();

    // The bar as it reads at a moment: "[######....] 120/961 frames  14.2 fps  1:02 left".
    std::string bar(Clock::time_point now) const;
    // Frames a second over the last few seconds (over the whole run while it is shorter); 0
    // before a frame is written.
    double recentRate(Clock::time_point now) const;
    double elapsedSeconds() const;
    double framesPerSecond() const;

private:
    struct Sample {
        Clock::time_point at;
        int64_t written;
    };

    int64_t total;
    int64_t done = 0;
    bool terminal;
    Clock::time_point start;
    Clock::time_point lastDraw;
    std::deque<Sample> samples; // oldest first, spanning the rate's window
};
