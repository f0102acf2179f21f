// SilentOutput: stands in when no device can be opened. It keeps the music's clock without any
// thread: each catchUp() mixes (and drops) what a device would have taken since the last one, so
// the position runs on real time exactly as if it were heard. Made and owned by SoundSystem.
#pragma once

#include "SoundOutput.h"

#include <vector>

class SilentOutput : public SoundOutput {
public:
    explicit SilentOutput(OutputMixer& mixer, int rate);

    const char* name() const override { return "silent (no audio device)"; }
    int bufferFrames() const override { return 1024; }
    void catchUp() override;

private:
    OutputMixer& mixer;
    int rate;
    uint32_t lastTick;
    uint64_t carry = 0; // thousandths of a frame not yet mixed
    std::vector<int16_t> scratch;
};
