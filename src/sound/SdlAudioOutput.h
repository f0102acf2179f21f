// SdlAudioOutput: the music through SDL audio (ALSA, SDL's own sound-server drivers, its dummy
// driver, whatever SDL_AUDIODRIVER or SDL's own order picks). SDL reports nothing about the
// latency behind its buffer, so the clock assumes what the device holds is one buffer: exact on
// the dummy driver, early by the server's buffering behind a sound server. SDL's audio thread
// calls the mixer; lock() is SDL_LockAudio. Made and owned by SoundSystem.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

class SdlAudioOutput : public SoundOutput {
public:
    // Null when SDL cannot open an audio device.
    static std::unique_ptr<SdlAudioOutput> open(OutputMixer& mixer, int rate);
    ~SdlAudioOutput() override;

    const char* name() const override { return driverName.c_str(); }
    int bufferFrames() const override { return frames; }
    void lock() override;
    void unlock() override;

private:
    explicit SdlAudioOutput(OutputMixer& mixer) : mixer(mixer) {}
    static void callback(void* userdata, uint8_t* bytes, int length);

    OutputMixer& mixer;
    std::string driverName;
    int frames = 1024;
};
