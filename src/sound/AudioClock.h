// AudioClock: the audible play position of one stream, for the main thread. The output reports
// what it has just handed to the device (at each callback, or at each catch-up of the silent
// output); between reports the clock runs on the millisecond tick counter and removes drift by
// slewing its rate, so readings are smooth, never go backwards while running and show a seek at
// once. Owned by the stream it times; plain arithmetic that cannot fail. Not thread-safe: the
// owner calls it under the audio lock.
#pragma once

#include <cstdint>

class AudioClock {
public:
    // Freezes the reading at ms (pause, seek, stop, before the start). The next report starts the
    // clock again from what it reports, and readings never drop below ms in between.
    void hold(double ms);
    bool isHeld() const { return held; }

    // From the output: at tick, the stream is audible at audibleMs and the device has taken the
    // stream up to takenMs. Only reports made while the stream is sounding count.
    void report(uint32_t tick, double audibleMs, double takenMs);

    // The reading at tick: held, or extrapolated and kept monotonic.
    double read(uint32_t tick);

private:
    double extrapolate(uint32_t tick) const;

    bool held = true;
    double heldMs = 0.0;
    uint32_t anchorTick = 0;
    double anchorMs = 0.0;
    double rate = 1.0; // stream milliseconds per tick
    double takenMs = 0.0;
    double lastReading = 0.0;
};
