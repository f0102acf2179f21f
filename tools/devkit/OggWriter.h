// OggWriter: writes Ogg Vorbis files with libvorbisenc (variable bit rate): a given sample rate,
// channel count and length, filled with a sine tone or any signal, for the asset generator's
// music, tests, benchmarks and fuzz seeds. The same signal and settings always give the same
// bytes: the stream serial number is fixed and no date goes into the comments. A value type
// owned by its caller; write() returns false when the file or the encoder cannot be set up.
//
//     OggWriter(44100, 2).tone(220).write("music.ogg", 45.0);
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
    // The stream's serial number (1 unless set) and its one comment (ENCODER=tirv OggWriter
    // unless set).
    OggWriter& serial(int value);
    OggWriter& comment(const std::string& tag, const std::string& value);

    bool write(const std::string& path, double seconds) const;
    // Exactly frames sample frames.
    bool writeFrames(const std::string& path, long frames) const;

private:
    int rate;
    int channels;
    float vbrQuality = 0.1f;
    int streamSerial = 1;
    std::string commentTag = "ENCODER";
    std::string commentValue = "tirv OggWriter";
    Signal generator;
};
