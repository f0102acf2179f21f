// Progress: the capture's progress bar (frames done, frames per second, time left), drawn in
// place on standard output when that is a terminal and not at all otherwise, and the one summary
// line at the end, printed either way. Owned by the capture's main function; cannot fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

class Progress {
public:
    explicit Progress(int64_t totalFrames);

    void frameDone();
    // Clears the bar and prints the summary line, with the run's rate appended.
    void finish(const std::string& summary);
    // Clears the bar, so that what follows (a message, the shell's prompt) starts a clean line.
    void abandon();

    double elapsedSeconds() const;
    double framesPerSecond() const;

private:
    void draw();

    using Clock = std::chrono::steady_clock;
    int64_t total;
    int64_t done = 0;
    bool terminal;
    Clock::time_point start;
    Clock::time_point lastDraw;
};
