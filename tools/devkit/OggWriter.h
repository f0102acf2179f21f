// OggWriter: writes small Ogg Vorbis files for tests and benchmarks with libvorbisenc: a given
// sample rate, channel count and duration, filled with a sine tone (or any signal). A value type
// owned by its caller; write() returns false when the file or the encoder cannot be set up.
#pragma once

#include <functional>
#include <string>

class OggWriter {
public:
    // A sample in [-1, 1] for a frame index and a channel.
    using Signal = std::function<float(long frame, int channel)>;

    OggWriter(int rate, int channels);

    // A sine of hz on every channel at amplitude (the default signal: 440 Hz at 0.5).
    OggWriter& tone(double hz, float amplitude = 0.5f);
    OggWriter& signal(Signal generator);
    OggWriter& silence();
    // Repeatable white noise: it compresses badly, so the file has many pages.
    OggWriter& noise(float amplitude = 0.5f);
    // Variable-bit-rate quality from -0.1 (smallest) to 1.0.
    OggWriter& quality(float value);

    bool write(const std::string& path, double seconds) const;

private:
    int rate;
    int channels;
    float vbrQuality = 0.1f;
    Signal generator;
};
