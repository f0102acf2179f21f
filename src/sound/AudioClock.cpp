#include "AudioClock.h"

#include <algorithm>
#include <cmath>

namespace {
// An error larger than this is a discontinuity (the device stalled, the decoder skipped): jump.
const double snapMs = 60.0;
// Smaller errors are removed over about this long by running slightly fast or slow.
const double slewMs = 100.0;
const double minRate = 0.5;
const double maxRate = 1.5;
} // namespace

void AudioClock::hold(double ms) {
    held = true;
    heldMs = ms;
    lastReading = ms;
    takenMs = ms;
}

void AudioClock::report(uint32_t tick, double audibleMs, double reportedTakenMs) {
    if (held) {
        held = false;
        anchorTick = tick;
        anchorMs = audibleMs;
        rate = 1.0;
        takenMs = reportedTakenMs;
        return;
    }
    double estimate = extrapolate(tick);
    double error = audibleMs - estimate;
    anchorTick = tick;
    if (std::fabs(error) > snapMs) {
        anchorMs = audibleMs;
        rate = 1.0;
    } else {
        anchorMs = estimate;
        rate = std::clamp(1.0 + error / slewMs, minRate, maxRate);
    }
    takenMs = reportedTakenMs;
}

double AudioClock::read(uint32_t tick) {
    if (held)
        return heldMs;
    lastReading = std::max(lastReading, extrapolate(tick));
    return lastReading;
}

double AudioClock::extrapolate(uint32_t tick) const {
    // Signed difference: a tick taken just before the last report must not wrap to ~49 days.
    int32_t elapsed = std::max(static_cast<int32_t>(tick - anchorTick), 0);
    // The slew removes the error it was set for within slewMs; past that (no report for a while:
    // the silent rest of a damaged stream, a stalled device) the clock runs at real time.
    double estimate = anchorMs + elapsed + (rate - 1.0) * std::min<double>(elapsed, slewMs);
    // Never ahead of what the device has actually been given.
    return std::min(estimate, takenMs);
}
