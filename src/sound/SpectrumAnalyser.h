// SpectrumAnalyser: one window of music as a browser's audio analyser sees it, the measure behind
// the music channel: 2048 mono samples under a Blackman window, transformed (KissFFT), each bin's
// magnitude divided by 2048. Bytes follow the same analyser: a magnitude's decibels from -100 to
// -30 spread over 0..255 (clamped; silence is 0), a time-domain sample x as 128 (1 + x) (clamped;
// silence is 128). Only the lowest 512 bins are kept: the music channel's row is 512 wide, so it
// shows 0 to a quarter of the sample rate (0 to 11 kHz at 44.1 kHz, bins rate / 2048 apart).
// Owned by MusicAnalysis; one thread at a time. Construction fails only when memory does.
//
//     SpectrumAnalyser analyser;
//     float magnitude[SpectrumAnalyser::bins];
//     analyser.analyse(window, magnitude);              // window: windowSize samples
//     uint8_t level = SpectrumAnalyser::levelByte(magnitude[k]);
#pragma once

#include <cstdint>
#include <vector>

struct kiss_fftr_state;

class SpectrumAnalyser {
public:
    static const int windowSize = 2048;
    static const int bins = 512;
    static constexpr double minDecibels = -100.0;
    static constexpr double maxDecibels = -30.0;

    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // The magnitudes of bins 0..bins-1 of windowSize samples.
    void analyse(const float* samples, float* magnitudes);

    // A magnitude as the spectrum row shows it.
    static uint8_t levelByte(double magnitude);
    // A sample in [-1, 1] as the waveform row shows it.
    static uint8_t sampleByte(float sample);

private:
    kiss_fftr_state* fft;
    std::vector<float> window;   // the Blackman weights
    std::vector<float> weighed;  // samples times weights, the transform's input
    std::vector<float> spectrum; // the transform's output, re and im per bin
};
