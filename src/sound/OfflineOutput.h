// OfflineOutput: the capture tool's output. It opens no device and runs no clock: the position is
// what the caller last set, and the caller pulls the mixed samples (SoundSystem::mixOffline).
#pragma once

#include "SoundOutput.h"

class OfflineOutput : public SoundOutput {
public:
    const char* name() const override { return "offline (no audio device)"; }
    int bufferFrames() const override { return 1024; }
    bool isOffline() const override { return true; }
};
