// MusicAnalysis: the music channel's 1024 bytes for a music position, from the file alone:
// row 0 the spectrum (SpectrumAnalyser's levels of bins 0..511), row 1 the waveform (the 512 mono
// samples heard last). The position is the engine's music clock, the music as heard live and
// exact in a capture; the window of samples ends at the frame heard at that position. Made and
// owned by MusicTexture (or a test or benchmark, without GL); one thread at a time.
//
// Smoothing. A browser's analyser blends each call's magnitudes with the last call's (0.8 of the
// old), so its picture depends on how often and from where it was called. Here the rows are a
// function of the position alone: the spectrum at position t blends the window ending at t with
// those ending at the 60-a-second points of music time before t (0, 1000/60 ms, 2000/60 ms, ...;
// the newest strictly before t), with weights 0.2, 0.2 x 0.8, 0.2 x 0.8^2, ... over 42 windows (the
// rest would weigh less than the -100 dB floor), scaled to sum to 1. That is the browser's
// smoothing as it looks at 60 frames a second, but the same for any frame rate and any history:
// live play, a whole capture, a capture from --from, and play after a seek show the same bytes
// for the same position (in the same build; another compiler may round differently), and a seek
// shows the new place at once with its proper decay. The step windows' magnitudes are kept, so
// steady play costs two transforms a frame; a seek costs 42 of them and decoding 0.7 s of music.
//
// Without music (path "", or a file that cannot be read: logged by MusicSamples) the rows are
// silence: the spectrum 0, the waveform 128. Frames before the start and past the end are
// silence, so the picture fades in and decays like a browser's when the music starts and stops.
//
//     MusicAnalysis music("data/music.ogg");
//     if (music.update(positionMs))                  // false: the same position as last time
//         upload(music.rows());                      // 2 rows of 512 bytes
#pragma once

#include "MusicSamples.h"
#include "SpectrumAnalyser.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class MusicAnalysis {
public:
    static const int width = SpectrumAnalyser::bins;
    static constexpr double smoothing = 0.8;
    // Music time between the blended windows: a 60 Hz display's frame.
    static constexpr double stepMs = 1000.0 / 60.0;
    static const int blendedWindows = 42;

    explicit MusicAnalysis(const std::string& musicPath);

    // Moves to a music position; false when the rows stay as they were (the position shown
    // already, or no music).
    bool update(unsigned musicMs);

    // Row 0 then row 1, width bytes each.
    const uint8_t* rows() const { return bytes.data(); }
    const uint8_t* spectrum() const { return bytes.data(); }
    const uint8_t* waveform() const { return bytes.data() + width; }
    bool hasMusic() const { return samples.isOpen(); }
    double lengthMs() const { return samples.lengthMs(); }
    // The rate of the music at the last position (bin k lies at k x rate / 2048 Hz); 0 without.
    int sampleRate() const { return rate; }

    // Decoded frames held, for tests.
    size_t bufferedFrames() const { return samples.bufferedFrames(); }
    // Transforms made so far, for tests and benchmarks.
    long transformCount() const { return transforms; }
    long seekCount() const { return samples.seekCount(); }

private:
    struct Step {
        int64_t index = INT64_MIN; // the step point's number; INT64_MIN: empty
        std::array<float, width> magnitudes;
    };
    // Steps kept beyond those blended: a small move back reuses them.
    static const int spareSteps = 16;

    const std::array<float, width>& stepMagnitudes(int64_t index);
    void analyseWindowEndingAt(int64_t frame, float* magnitudes);

    MusicSamples samples;
    SpectrumAnalyser analyser;
    std::array<uint8_t, 2 * width> bytes;
    std::array<double, blendedWindows> weights; // newest first
    std::vector<Step> steps;                    // a ring, by index
    std::vector<float> window;
    std::array<float, width> newest;
    bool shown = false;
    unsigned shownMs = 0;
    int rate = 0;
    long transforms = 0;
};
