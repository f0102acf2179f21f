// Sound building blocks for the demo's music: oscillators, a state-variable filter, a pitched
// voice with envelope and filter sweep, drum sounds and the send effects. Everything works on
// float samples at 44.1 kHz and is deterministic (noise comes from a seeded Random). Nothing
// here fails; sounds placed past the end of a buffer are cut off.
#pragma once

#include "Random.h"

#include <cstddef>
#include <vector>

using Sound = std::vector<float>;

// Two channels of equal length, owned by whoever mixes into them.
struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoBuffer(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t frames() const { return left.size(); }
    // Adds a mono sound starting at a frame; pan -1 is left, +1 right (constant power).
    void add(size_t at, const Sound& sound, float gain, float pan = 0.0f);
    // Adds a stereo pair (e.g. a pad rendered twice with different detuning).
    void addStereo(size_t at, const Sound& left, const Sound& right, float gain);
    void mix(const StereoBuffer& other, float gain);
    // The largest absolute sample of either channel.
    float peak() const;
};

namespace synth {

constexpr int SampleRate = 44100;

float noteFrequency(float midiNote);

// A Topology-preserving state-variable filter: low, band and high pass from one state.
class Filter {
public:
    void set(float cutoffHz, float resonance);
    float lowPass(float in);
    float bandPass(float in);
    float highPass(float in);

private:
    void tick(float in);
    float g = 0.0f, k = 1.4f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float ic1 = 0.0f, ic2 = 0.0f;
    float low = 0.0f, band = 0.0f, high = 0.0f;
};

enum class Wave { Sine, Triangle, Saw, Square, Pulse25, Pulse12 };

// One pitched note: oscillators (optionally several detuned), an ADSR envelope and a
// low-pass filter whose cutoff follows its own decaying envelope.
struct Tone {
    Wave wave = Wave::Saw;
    float note = 69.0f;      // MIDI note number
    float glideFrom = 0.0f;  // MIDI note to slide from (0: no slide)
    float glideTime = 0.08f; // seconds
    float seconds = 0.5f;    // held length; the release comes after it
    float attack = 0.005f, decay = 0.2f, sustain = 0.7f, release = 0.1f;
    int voices = 1;           // detuned copies
    float detuneCents = 0.0f; // spread of the copies
    float cutoff = 8000.0f;   // Hz, where the filter settles
    float cutoffPeak = 0.0f;  // Hz added at the note's start, decaying with filterDecay
    float filterDecay = 0.2f;
    float resonance = 0.7f;
    float vibratoCents = 0.0f, vibratoRate = 5.5f, vibratoDelay = 0.2f;
    float wobbleRate = 0.0f;  // Hz of a sine that sweeps the cutoff (0: none)
    float wobbleDepth = 0.0f; // Hz
    float phaseSeed = 0.0f;   // start phase of the detuned copies, 0..1
};

Sound tone(const Tone& spec);

// Drums and effects sounds, each peaking near 1.
Sound kick(float punch = 1.0f);
Sound snare(Random& random);
Sound clap(Random& random);
Sound hat(Random& random, bool open);
Sound crash(Random& random, float seconds = 2.4f);
Sound tom(float hz);
Sound clank(Random& random, float hz);
Sound zap();
Sound riser(Random& random, float seconds);
Sound reversed(Sound sound);
// Band-limited hiss with crackle, the sound of a detuned TV.
Sound staticHiss(Random& random, float seconds);

// Send effects: each returns only the wet signal.
StereoBuffer pingPongDelay(const StereoBuffer& in, float seconds, float feedback);
StereoBuffer reverb(const StereoBuffer& in, float roomSize, float damping);
// Keeps frequencies below a cutoff out (rumble and DC).
void highPass(StereoBuffer& buffer, float cutoffHz);

} // namespace synth
