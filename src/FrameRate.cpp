#include "FrameRate.h"

namespace {
const uint32_t windowMs = 1000;
}

void FrameRate::frameShown(uint32_t nowMs) {
    if (!lastSecond.empty()) {
        previous = lastSecond.back();
        hasPrevious = true;
    }
    lastSecond.push_back(nowMs);
    while (nowMs - lastSecond.front() > windowMs)
        lastSecond.pop_front();
}

double FrameRate::perSecond() const {
    if (lastSecond.size() >= 2) {
        const uint32_t span = lastSecond.back() - lastSecond.front();
        if (span > 0)
            return (lastSecond.size() - 1) * 1000.0 / span;
        return 0.0;
    }
    // One frame in the last second: the frames are that slow, and its interval says how slow.
    if (hasPrevious && lastSecond.back() > previous)
        return 1000.0 / (lastSecond.back() - previous);
    return 0.0;
}
