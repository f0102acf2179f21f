#include "ServerClock.h"

#include <algorithm>
#include <cmath>

namespace {
// An error beyond this is a discontinuity (an underrun, a stall of the server): jump to it.
const double snapSeconds = 0.010;
// Smaller errors are removed over about this long, by running slightly fast or slow; the
// snapshots' own jitter (a fraction of a millisecond) then barely moves the reading.
const double slewSeconds = 0.25;
const double maxSlew = 0.05;
// Blocks kept once heard: a second, in case a late snapshot steps back a little.
const double keptSeconds = 1.0;
// A block whose position moves further than this beyond how long it lasts ends in a silent run.
const double runOnSlackMs = 1.0;
} // namespace

void ServerClock::restart(double ms) {
    frozen = false;
    blocks.clear();
    framesWritten = 0;
    holdMs = ms;
    holdUntilFrame = 0;
    lastReading = ms;
    haveLine = false;
    silentRunMs = silentRunToMs = 0.0;
}

void ServerClock::written(int frames, bool sounded, double startMs, double endMs) {
    if (frames <= 0)
        return;
    // A block's position runs on at real time from its start. One that ends further on than it
    // lasts holds the last audio of a stream that cannot be decoded to its claimed end: the rest
    // passes in silence, at real time, in the blocks after it (which stand at that end).
    double lastsMs = frames * 1000.0 / rate;
    if (!sounded && silentRunToMs > silentRunMs && startMs == silentRunToMs) {
        sounded = true;
        startMs = silentRunMs;
        endMs = std::min(startMs + lastsMs, silentRunToMs);
        silentRunMs = endMs;
    } else if (sounded && endMs > startMs + lastsMs + runOnSlackMs) {
        silentRunMs = startMs + lastsMs;
        silentRunToMs = endMs;
        endMs = silentRunMs;
    } else {
        silentRunMs = silentRunToMs = 0.0;
    }
    blocks.push_back({framesWritten, frames, sounded, startMs, endMs});
    framesWritten += static_cast<uint64_t>(frames);
}

void ServerClock::seek(double ms) {
    if (frozen) {
        frozenMs = ms;
        return;
    }
    holdMs = ms;
    holdUntilFrame = framesWritten;
    lastReading = ms;
    silentRunMs = silentRunToMs = 0.0;
}

void ServerClock::freeze(double ms) {
    frozen = true;
    frozenMs = ms;
}

void ServerClock::snapshot(int64_t atUs, int64_t heardUs, bool playing, int64_t nowUs) {
    if (frozen)
        return;
    const double perUs = rate / 1e6;
    double target = heardUs * perUs + (playing ? (nowUs - atUs) * perUs : 0.0);
    double error = haveLine ? target - heardFrames(nowUs) : 0.0;
    bool jump = !haveLine || playing != linePlaying || std::fabs(error) > snapSeconds * rate;
    if (jump) {
        anchorFrames = target;
        slope = playing ? perUs : 0.0;
    } else {
        anchorFrames = heardFrames(nowUs);
        double correction = std::clamp(error / rate / slewSeconds, -maxSlew, maxSlew);
        slope = playing ? perUs * (1.0 + correction) : 0.0;
    }
    anchorUs = nowUs;
    haveLine = true;
    linePlaying = playing;
    // Forget blocks heard long ago; the deque stays as short as the server's buffer.
    double forgetBefore = anchorFrames - keptSeconds * rate;
    while (blocks.size() > 1 && blocks.front().firstFrame + blocks.front().frames < forgetBefore)
        blocks.pop_front();
}

double ServerClock::heardFrames(int64_t nowUs) const {
    double frames =
        anchorFrames + slope * static_cast<double>(std::max<int64_t>(nowUs - anchorUs, 0));
    // Nothing can be heard that was never written.
    return std::min(frames, static_cast<double>(framesWritten));
}

double ServerClock::positionOf(double frame) const {
    for (const Block& block : blocks) {
        double offset = frame - static_cast<double>(block.firstFrame);
        if (offset >= block.frames)
            continue;
        if (!block.sounded || offset <= 0.0)
            return block.startMs;
        return block.startMs + (block.endMs - block.startMs) * offset / block.frames;
    }
    return blocks.empty() ? holdMs : blocks.back().endMs;
}

double ServerClock::read(int64_t nowUs) {
    if (frozen)
        return frozenMs;
    if (!haveLine)
        return lastReading;
    double frame = heardFrames(nowUs);
    // Up to and including the frame where a seek's first block starts: a starved or stalled
    // server has heard all that was written when the seek comes, and that is no reason to show
    // the old position again.
    double ms = frame <= static_cast<double>(holdUntilFrame) ? holdMs : positionOf(frame);
    lastReading = std::max(lastReading, ms);
    return lastReading;
}
