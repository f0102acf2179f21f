// SoundSystem: the project's own sound layer. It plays one Ogg Vorbis file as a stream, decoded
// on the fly (44100 Hz, 16-bit stereo, constant memory), and reports the audible play position in
// milliseconds. Owned by Music; every failure is a null stream or an unchanged state, never a
// crash. Call it from one thread only: what an output's thread shares is guarded inside.
//
// Outputs, tried in this order when init() is left to choose:
//   1. the sound server (PulseAudio, or PipeWire's pulse server) when one answers: the position
//      comes from the server's own timing, so it is what is heard, whatever the server buffers;
//   2. SDL audio (ALSA and the rest), where the position assumes the device holds one buffer;
//   3. the silent output, which keeps the same clock on real time without any device or thread.
// TIRV_SOUND_OUTPUT=server|sdl|silent starts the order at that output instead; a user's
// SDL_AUDIODRIVER (e.g. "dummy") means SDL audio. A server that takes the connection and never
// answers is not waited on again through SDL audio (its server driver and ALSA's default device
// have no time limit): the silent output follows at once, with a line saying so, unless an SDL
// driver that reaches no server was named. If the server goes away during play the layer logs
// one line and goes on silently from the position it had. An offline mode (for frame-exact
// capture) opens no output and runs no clock: the position is what the caller last set, and the
// caller pulls the mixed samples with mixOffline.
//
// The arguments mirror the call table Music was written against: there is one output ("driver"
// 0, the only one getDriverName knows) and one stream playing on it, whose channel handle is 0.
// SoundStream is internal to the layer: callers only hold and pass back the pointer.
#pragma once

#include "SoundOutput.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SoundStream;
class SoundObserver;

class SoundSystem : private OutputMixer {
public:
    SoundSystem();
    ~SoundSystem() override; // closes any open stream and the output

    // Opens an output as described above. Always succeeds (the silent output cannot fail).
    bool init(int rate);
    // Opens no output at all: getTimeMs returns exactly what setTimeMs set last (0 at first),
    // and only mixOffline moves the playing stream on. Cannot fail.
    void initOffline(int rate);
    void close();

    // Opens an Ogg Vorbis file as the one stream; null when it cannot be opened or decoded.
    SoundStream* openStream(const char* path);
    void closeStream(SoundStream* stream);

    // Starts playback from the current position; returns the channel handle (0).
    int play(SoundStream* stream);
    bool getPaused(int channel);
    void setPaused(int channel, bool paused);

    // The audible position: smooth, never backwards while playing, frozen while paused.
    unsigned getTimeMs(SoundStream* stream);
    // Sample-exact, click-free seek. Targets of 2^31 ms or more (a wrapped negative) go to 0;
    // targets past the end go to the end, where playback stops.
    void setTimeMs(SoundStream* stream, unsigned ms);

    int getLengthMs(SoundStream* stream);
    int getLengthBytes(SoundStream* stream); // the file's size
    const char* getDriverName(int driver);   // the output in use; never null
    int getOutputRate();
    int getBufferFrames() const;

    // Offline mode only: the next frames of interleaved stereo that a device would have taken,
    // mixed exactly as an output mixes them (silence while nothing plays).
    void mixOffline(int16_t* out, int frames);

    // Lets an output without a thread of its own (the silent one) mix what real time has used up
    // since the last call; every other call does this too.
    void catchUp();

    // Tells observer of every block mixed from now on (null: nobody). See SoundObserver.h.
    void setObserver(SoundObserver* observer);

private:
    class AudioLock;

    MixedBlock mix(int16_t* out, int frames, uint32_t tick) override;
    void reportAudible(uint32_t tick, double audibleMs, double takenMs) override;
    bool openChosenOutput();
    void replaceLostOutput();
    bool isActive(SoundStream* stream) const { return stream != nullptr && stream == active; }

    std::unique_ptr<SoundOutput> output;
    int outputRate = 44100;

    std::vector<SoundStream*> streams; // every stream opened and not yet closed
    SoundStream* active = nullptr;
    uint64_t framesTaken = 0;
    SoundObserver* observer = nullptr;

    unsigned offlineMs = 0; // the offline position: one for the system, as one stream plays
};
