#include "Progress.h"

#include <cstdio>
#include <unistd.h>

namespace {
const int barWidth = 30;
// Redrawing more often than this only costs time.
const std::chrono::milliseconds redrawEvery(100);
} // namespace

Progress::Progress(int64_t totalFrames)
    : total(totalFrames), terminal(isatty(STDOUT_FILENO) != 0), start(Clock::now()),
      lastDraw(start) {}

double Progress::elapsedSeconds() const {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Progress::framesPerSecond() const {
    double seconds = elapsedSeconds();
    return seconds > 0 ? done / seconds : 0.0;
}

void Progress::frameDone() {
    ++done;
    if (!terminal)
        return;
    Clock::time_point now = Clock::now();
    if (now - lastDraw < redrawEvery && done < total)
        return;
    lastDraw = now;
    draw();
}

void Progress::draw() {
    const int filled = total > 0 ? static_cast<int>(barWidth * done / total) : barWidth;
    const double rate = framesPerSecond();
    const int secondsLeft = rate > 0 ? static_cast<int>((total - done) / rate + 0.5) : 0;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(barWidth, '.');
    std::printf("\r[%s] %lld/%lld frames  %.1f fps  %d:%02d left ", bar.c_str(),
                static_cast<long long>(done), static_cast<long long>(total), rate, secondsLeft / 60,
                secondsLeft % 60);
    std::fflush(stdout);
}

void Progress::abandon() {
    if (terminal)
        std::printf("\r%*s\r", barWidth + 60, "");
    std::fflush(stdout);
}

void Progress::finish(const std::string& summary) {
    if (terminal)
        std::printf("\r%*s\r", barWidth + 60, "");
    std::printf("%s in %.1f s (%.1f frames per second)\n", summary.c_str(), elapsedSeconds(),
                framesPerSecond());
    std::fflush(stdout);
}
