#include "SilentOutput.h"

#include <SDL.h>

#include <algorithm>

SilentOutput::SilentOutput(OutputMixer& mixer, int rate)
    : mixer(mixer), rate(rate), lastTick(SDL_GetTicks()),
      scratch(2 * static_cast<size_t>(bufferFrames()), 0) {}

void SilentOutput::catchUp() {
    uint32_t now = SDL_GetTicks();
    uint64_t elapsed = now - lastTick;
    lastTick = now;
    uint64_t thousandths = elapsed * static_cast<uint64_t>(rate) + carry;
    uint64_t remaining = thousandths / 1000;
    carry = thousandths % 1000;
    // Mixed in device-sized pieces, as a callback would; the clock hears everything taken so far
    // at once, since no device holds any of it back.
    // A block that ends further on than it lasts (the rest of a stream that cannot be decoded)
    // is heard to where real time has taken it; the clock runs on from there to its end.
    bool sounded = false;
    double heardMs = 0.0;
    double takenMs = 0.0;
    do {
        int frames = static_cast<int>(std::min<uint64_t>(remaining, bufferFrames()));
        MixedBlock block = mixer.mix(scratch.data(), frames, now);
        if (block.sounded) {
            sounded = true;
            heardMs = std::min(block.startMs + frames * 1000.0 / rate, block.endMs);
            takenMs = block.endMs;
        }
        remaining -= static_cast<uint64_t>(frames);
    } while (remaining > 0);
    if (sounded)
        mixer.reportAudible(now, heardMs, takenMs);
}
