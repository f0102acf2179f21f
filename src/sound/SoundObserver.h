// SoundObserver: a window into what the sound layer hands its output, for tests and benchmarks.
// SoundSystem::setObserver attaches one; it is then told of every mixed block (each device
// callback, each catch-up piece of the silent output, each block written to the sound server,
// each offline mix). It is called on the output's thread with the layer's lock held: it must be
// quick, must not block and must not call back into SoundSystem. OutputRecorder is the ready one.
#pragma once

#include <cstdint>

struct MixedOutput {
    uint32_t tick;          // SDL_GetTicks() when the block was mixed
    uint64_t framesTaken;   // frames the output has taken so far, this block's included
    bool sounded;           // the music was playing in this block
    double startMs;         // music position at the block's first frame
    double endMs;           // music position after its last: a "frames decoded" clock
    const int16_t* samples; // the block itself, interleaved stereo
    int frames;
};

class SoundObserver {
public:
    virtual ~SoundObserver() = default;
    virtual void onMixed(const MixedOutput& block) = 0;
};
