/*
 * Builds the Blackman weights once; each analyse call weights one window, runs KissFFT's real
 * transform and scales the kept bins' magnitudes, and two static helpers map magnitudes and
 * samples to display bytes.
 */
#include "SpectrumAnalyser.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <new>

static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float), "KissFFT built for float samples");

SpectrumAnalyser::SpectrumAnalyser()
    : fft(kiss_fftr_alloc(windowSize, 0, nullptr, nullptr)), window(windowSize),
      weighed(windowSize), spectrum(2 * (windowSize / 2 + 1)) {
    if (fft == nullptr)
        throw std::bad_alloc();
    // The Blackman window with alpha 0.16, in its periodic form (n / N), as the browser's.
    const double a0 = 0.42, a1 = 0.5, a2 = 0.08;
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < windowSize; ++n) {
        double phase = 2.0 * pi * n / windowSize;
        window[n] = static_cast<float>(a0 - a1 * std::cos(phase) + a2 * std::cos(2.0 * phase));
    }
}

SpectrumAnalyser::~SpectrumAnalyser() {
    kiss_fftr_free(fft);
}

void SpectrumAnalyser::analyse(const float* samples, float* magnitudes) {
    for (int n = 0; n < windowSize; ++n)
        weighed[n] = samples[n] * window[n];
    // The real transform writes windowSize / 2 + 1 = 1025 complex bins; spectrum's 2050 floats
    // hold them as re, im pairs.
    auto* out = reinterpret_cast<kiss_fft_cpx*>(spectrum.data());
    kiss_fftr(fft, weighed.data(), out);
    const float scale = 1.0f / windowSize;
    for (int k = 0; k < bins; ++k)
        magnitudes[k] = std::hypot(out[k].r, out[k].i) * scale;
}

uint8_t SpectrumAnalyser::levelByte(double magnitude) {
    // Catches zero, negatives and NaN, which log10 cannot take.
    if (!(magnitude > 0.0))
        return 0;
    double decibels = 20.0 * std::log10(magnitude);
    // For example, magnitude 0.001 is -60 dB: 255 / 70 * 40 = 145.7, floored to 145.
    double level = std::floor(255.0 / (maxDecibels - minDecibels) * (decibels - minDecibels));
    return static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
}

uint8_t SpectrumAnalyser::sampleByte(float sample) {
    if (!(sample == sample)) // NaN: a damaged decode shows as silence
        return 128;
    // Sample 0 gives 128, -1 gives 0, and 1 gives 256, clamped to 255.
    double level = std::floor(128.0 * (1.0 + static_cast<double>(sample)));
    return static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
}
