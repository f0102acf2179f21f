// SoundSystem: the project's own sound layer, on SDL 1.2 audio and libvorbisfile. It plays one
// Ogg Vorbis file as a stream, decoding on the fly in the audio callback (44100 Hz, 16-bit
// stereo), and reports the audible play position in milliseconds. When no audio device can be
// opened it falls back to a silent output that keeps the same clock. Owned by Music; every
// failure is a null stream or an unchanged state, never a crash. Call it from one thread only:
// the state the audio thread shares is guarded inside.
#pragma once

#include <cstdint>

struct SoundStream;

class SoundSystem {
public:
    SoundSystem();
    ~SoundSystem(); // closes any open stream and the device

    // Opens the output (or the silent fallback). Returns false when neither is possible.
    bool init(int rate);
    void close();

    // Opens an Ogg Vorbis file as the one stream; null when it cannot be opened or decoded.
    SoundStream* openStream(const char* path);
    void closeStream(SoundStream* stream);

    // Starts playback from the current position; returns the channel handle.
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
    const char* getDriverName(int driver);   // never null
    int getOutputRate();
};
