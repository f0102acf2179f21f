#include "MusicAnalysis.h"

#include <algorithm>

namespace {

// The position's time as step points: t lies after step (3t + 49) / 50 - 1, the newest point
// strictly before it (points every 50/3 ms), in integers so no rounding can move a boundary.
int64_t newestStepBefore(unsigned ms) {
    return (3 * static_cast<int64_t>(ms) + 49) / 50 - 1;
}

double stepTimeMs(int64_t index) {
    return static_cast<double>(index) * MusicAnalysis::stepMs;
}

} // namespace

MusicAnalysis::MusicAnalysis(const std::string& musicPath)
    : steps(blendedWindows - 1 + spareSteps), window(SpectrumAnalyser::windowSize) {
    std::fill(bytes.begin(), bytes.begin() + width, uint8_t(0));
    std::fill(bytes.begin() + width, bytes.end(), uint8_t(128));
    double weight = 1.0 - smoothing;
    double sum = 0.0;
    for (double& w : weights) {
        w = weight;
        sum += weight;
        weight *= smoothing;
    }
    // Scaled to sum to 1, so that a steady sound reads at its own level.
    for (double& w : weights)
        w /= sum;
    samples.open(musicPath);
}

bool MusicAnalysis::update(unsigned musicMs) {
    if (!samples.isOpen() || (shown && musicMs == shownMs))
        return false;
    shown = true;
    shownMs = musicMs;

    // The step windows first, oldest first, so the decoder reads on through them.
    int64_t newestStep = newestStepBefore(musicMs);
    const std::array<float, width>* older[blendedWindows - 1];
    for (int j = blendedWindows - 1; j >= 1; --j)
        older[j - 1] = &stepMagnitudes(newestStep - (j - 1));

    int64_t frame = samples.frameAt(musicMs);
    analyseWindowEndingAt(frame, newest.data());
    rate = samples.rateAt(std::max<int64_t>(frame - 1, 0));

    for (int k = 0; k < width; ++k) {
        double level = weights[0] * newest[k];
        for (int j = 1; j < blendedWindows; ++j)
            level += weights[j] * (*older[j - 1])[k];
        bytes[k] = SpectrumAnalyser::levelByte(level);
    }
    const float* heard = window.data() + SpectrumAnalyser::windowSize - width;
    for (int i = 0; i < width; ++i)
        bytes[width + i] = SpectrumAnalyser::sampleByte(heard[i]);

    // What a small move back would need stays; older frames go.
    int64_t oldestKept = newestStep - (blendedWindows - 2) - spareSteps;
    samples.forgetBefore(samples.frameAt(stepTimeMs(oldestKept)) - SpectrumAnalyser::windowSize);
    return true;
}

const std::array<float, MusicAnalysis::width>& MusicAnalysis::stepMagnitudes(int64_t index) {
    int64_t slots = static_cast<int64_t>(steps.size());
    Step& step = steps[static_cast<size_t>(((index % slots) + slots) % slots)];
    if (step.index != index) {
        step.index = index;
        analyseWindowEndingAt(samples.frameAt(stepTimeMs(index)), step.magnitudes.data());
    }
    return step.magnitudes;
}

void MusicAnalysis::analyseWindowEndingAt(int64_t frame, float* magnitudes) {
    samples.read(frame - SpectrumAnalyser::windowSize, SpectrumAnalyser::windowSize, window.data());
    analyser.analyse(window.data(), magnitudes);
    ++transforms;
}
