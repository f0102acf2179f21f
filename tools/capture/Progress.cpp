/*
 * Counts frames written against a total and draws a progress bar with a recent rate and the time
 * left. update() records a sample each time the count changes and trims the sample deque to the
 * rate window. recentRate() measures from the deque's oldest sample, and bar() turns that into the
 * text that update() redraws in place, at most every 100 ms. finish() or abandon() blanks the line
 * at the end.
 */
#include "Progress.h"

#include <cstdio>
#include <unistd.h>

namespace {
const int barWidth = 30;
// Redrawing more often than this only costs time.
const std::chrono::milliseconds redrawEvery(100);
// The rate shown is over this much of the recent past.
const std::chrono::seconds rateWindow(5);

double secondsBetween(Progress::Clock::time_point from, Progress::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
} // namespace

Progress::Progress(int64_t totalFrames, Clock::time_point startTime)
    : total(totalFrames), terminal(isatty(STDOUT_FILENO) != 0), start(startTime),
      lastDraw(startTime) {
    // The starting sample gives recentRate a base before the first update, so early rates span the
    // whole run so far.
    samples.push_back({start, 0});
}

double Progress::elapsedSeconds() const {
    return secondsBetween(start, Clock::now());
}

double Progress::framesPerSecond() const {
    const double seconds = elapsedSeconds();
    return seconds > 0 ? done / seconds : 0.0;
}

double Progress::recentRate(Clock::time_point now) const {
    const double seconds = secondsBetween(samples.front().at, now);
    if (done == 0 || seconds <= 0)
        return 0.0;
    return (done - samples.front().written) / seconds;
}

void Progress::update(int64_t written, Clock::time_point now) {
    // Samples are added only when the count moves, so a stall adds none. Example: with samples at
    // 0, 2, 4, 6 and 8 s and now at 8 s, the 0 s sample is dropped because the 2 s one is at or
    // before 3 s, and the rate then runs from 2 s.
    if (written != done) {
        done = written;
        samples.push_back({now, written});
        // Keep one sample at or before the window's start, so the rate spans the whole window.
        while (samples.size() > 2 && samples[1].at <= now - rateWindow)
            samples.pop_front();
    }
    if (!terminal)
        return;
    // Once the count reaches the total the bar is drawn however soon after the last draw, so the
    // final state always shows.
    if (now - lastDraw < redrawEvery && done < total)
        return;
    lastDraw = now;
    std::printf("\r%s", bar(now).c_str());
    std::fflush(stdout);
}

std::string Progress::bar(Clock::time_point now) const {
    // Example: 30 * 120 / 961 truncates to 3 marks. A total of 0 gives a full bar, and resize
    // trims any count past the total back to 30 marks.
    const int filled = total > 0 ? static_cast<int>(barWidth * done / total) : barWidth;
    std::string drawn(static_cast<size_t>(filled), '#');
    drawn.resize(barWidth, '.');
    const double rate = recentRate(now);
    char text[160];
    if (rate <= 0) {
        std::snprintf(text, sizeof text, "[%s] %lld/%lld frames  -- fps  --:-- left ",
                      drawn.c_str(), static_cast<long long>(done), static_cast<long long>(total));
        return text;
    }
    // Rounded to whole seconds: (961 - 120) / 14.2 is 59.2, shown as 0:59.
    const long secondsLeft = static_cast<long>((total - done) / rate + 0.5);
    std::snprintf(text, sizeof text, "[%s] %lld/%lld frames  %.1f fps  %ld:%02ld left ",
                  drawn.c_str(), static_cast<long long>(done), static_cast<long long>(total), rate,
                  secondsLeft / 60, secondsLeft % 60);
    return text;
}

void Progress::abandon() {
    if (terminal)
        std::printf("\r%*s\r", barWidth + 60, "");
    std::fflush(stdout);
}

void Progress::finish(const std::string& summary) {
    if (terminal)
        std::printf("\r%*s\r", barWidth + 60, "");
    // The rate here is the average over the whole run, unlike the bar's recent rate.
    std::printf("%s in %.1f s (%.1f frames per second)\n", summary.c_str(), elapsedSeconds(),
                framesPerSecond());
    std::fflush(stdout);
}
