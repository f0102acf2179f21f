// FrameRate: frames per second as a person watching sees them, from the times frames were shown:
// the frames of the last second, or the last frame's own interval when frames come slower than
// that. Feeds the tuning overlay's readout. A value type; one thread.
//
//     FrameRate rate;
//     rate.frameShown(SDL_GetTicks());     // once a frame
//     double fps = rate.perSecond();       // 0 until two frames were shown
#pragma once

#include <cstdint>
#include <deque>

class FrameRate {
public:
    // nowMs: a millisecond clock that never runs back (SDL_GetTicks).
    void frameShown(uint32_t nowMs);
    double perSecond() const;

private:
    std::deque<uint32_t> lastSecond; // the times of the frames shown within the last second
    uint32_t previous = 0;           // the frame before the newest, when lastSecond holds one
    bool hasPrevious = false;
};
