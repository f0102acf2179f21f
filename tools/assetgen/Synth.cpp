/*
 * Implements the synthesis building blocks declared in Synth.h. tone() sums one or more
 * phase-accumulating oscillators per sample, passes the sum through a Filter low pass whose cutoff
 * is reset every 16 samples, and multiplies it by an ADSR envelope. The drum and effect generators
 * fill a Sound with draws from the caller's Random, then shape it in place with Filters and
 * exponential decays before normalising and fading it. StereoBuffer methods mix these sounds into
 * channels, and pingPongDelay and reverb read a finished buffer and return only the wet signal.
 * Each Filter keeps integrator state between calls, so every independent stream needs its own
 * instance.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr float Rate = float(synth::SampleRate);

// Rounds to the nearest frame: 0.7 s gives 30870 frames.
size_t framesFor(float seconds) {
    return size_t(std::lround(seconds * Rate));
}

// Smooths the jump of a saw or square at the wrap so high notes do not alias harshly.
float polyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

// Phase 0..1 is one cycle. dt is used only to band-limit the edges of the saw and pulse waves.
float oscillator(synth::Wave wave, float phase, float dt) {
    switch (wave) {
    case synth::Wave::Sine:
        return float(std::sin(2.0 * Pi * double(phase)));
    case synth::Wave::Triangle:
        return 4.0f * std::fabs(phase - 0.5f) - 1.0f;
    case synth::Wave::Saw:
        return 2.0f * phase - 1.0f - polyBlep(phase, dt);
    case synth::Wave::Square:
    case synth::Wave::Pulse25:
    case synth::Wave::Pulse12: {
        float duty = wave == synth::Wave::Square    ? 0.5f
                     : wave == synth::Wave::Pulse25 ? 0.25f
                                                    : 0.125f;
        // The falling edge sits at phase == duty, where shifted wraps to 0. Subtracting its
        // polyBlep smooths that edge, while polyBlep(phase) smooths the rising edge at 0.
        float shifted = phase + (1.0f - duty);
        shifted -= std::floor(shifted);
        float value = phase < duty ? 1.0f : -1.0f;
        value += polyBlep(phase, dt) - polyBlep(shifted, dt);
        // Centre the pulse so narrow duties carry no DC.
        return value - (2.0f * duty - 1.0f);
    }
    }
    // Reached only by a value outside the listed enumerators, which then gives silence.
    return 0.0f;
}

// Attack, decay and sustain while the note is held.
float heldLevel(const synth::Tone& s, float t) {
    if (t < s.attack)
        return t / s.attack;
    if (t < s.attack + s.decay)
        return 1.0f - (1.0f - s.sustain) * (t - s.attack) / s.decay;
    return s.sustain;
}

// After the hold, the level falls linearly to zero over release and is clamped there. With release
// 0.1, t = seconds + 0.05 gives half the held level.
float envelope(const synth::Tone& s, float t) {
    if (t <= s.seconds)
        return heldLevel(s, t);
    // Release from wherever the envelope stood when the note was let go.
    return heldLevel(s, s.seconds) * std::max(0.0f, 1.0f - (t - s.seconds) / s.release);
}

// Overwrites every sample with a fresh draw, so the result depends on how many draws were taken
// from the same Random before.
void noiseInto(Sound& sound, Random& random) {
    for (float& v : sound)
        v = random.signedUnit();
}

// Sounds are cut to a fixed length; a short fade keeps the cut from clicking.
void fadeEnd(Sound& sound) {
    // 0.015 s is 661 frames. The last sample is multiplied by 0, and a sound shorter than that
    // fades over its whole length.
    size_t fade = std::min(sound.size(), size_t(0.015f * Rate));
    for (size_t i = 0; i < fade; ++i)
        sound[sound.size() - 1 - i] *= float(i) / float(fade);
}

// Scales so the largest magnitude is exactly 1. An all-zero sound is left as it is.
void normalise(Sound& sound) {
    float peak = 0.0f;
    for (float v : sound)
        peak = std::max(peak, std::fabs(v));
    if (peak > 0.0f)
        for (float& v : sound)
            v /= peak;
}

} // namespace

void StereoBuffer::add(size_t at, const Sound& sound, float gain, float pan) {
    // pan -1 gives angle 0, so the left gain is gain·√2 and the right is 0. pan 0 gives cos = sin
    // = 0.707, so after ×√2 each side gets exactly gain. Frames past the buffer's end are dropped.
    float angle = float((double(pan) + 1.0) * Pi / 4.0);
    float gainLeft = gain * std::cos(angle) * float(std::sqrt(2.0));
    float gainRight = gain * std::sin(angle) * float(std::sqrt(2.0));
    for (size_t i = 0; i < sound.size() && at + i < frames(); ++i) {
        left[at + i] += sound[i] * gainLeft;
        right[at + i] += sound[i] * gainRight;
    }
}

// The channels are looped separately, so l and r may differ in length.
void StereoBuffer::addStereo(size_t at, const Sound& l, const Sound& r, float gain) {
    for (size_t i = 0; i < l.size() && at + i < frames(); ++i)
        left[at + i] += l[i] * gain;
    for (size_t i = 0; i < r.size() && at + i < frames(); ++i)
        right[at + i] += r[i] * gain;
}

// Mixes only over the shorter of the two buffers.
void StereoBuffer::mix(const StereoBuffer& other, float gain) {
    for (size_t i = 0; i < frames() && i < other.frames(); ++i) {
        left[i] += other.left[i] * gain;
        right[i] += other.right[i] * gain;
    }
}

float StereoBuffer::peak() const {
    float loudest = 0.0f;
    for (size_t i = 0; i < frames(); ++i)
        loudest = std::max({loudest, std::fabs(left[i]), std::fabs(right[i])});
    return loudest;
}

namespace synth {

// MIDI 69 is 440 Hz and every 12 notes double it: 57 gives 220 Hz and 60 about 261.6 Hz.
// Fractional notes are accepted, which glide and vibrato rely on.
float noteFrequency(float midiNote) {
    return float(440.0 * std::pow(2.0, (double(midiNote) - 69.0) / 12.0));
}

// The cutoff is clamped to 20..19845 Hz, which keeps tan away from its pole at half the rate. k is
// the damping, 1/resonance with resonance floored at 0.1: 0.7 gives k ≈ 1.43. The state is not
// reset, so calling set mid-stream changes the coefficients without a click.
void Filter::set(float cutoffHz, float resonance) {
    float limited = std::min(std::max(cutoffHz, 20.0f), Rate * 0.45f);
    g = float(std::tan(Pi * double(limited) / double(Rate)));
    k = 1.0f / std::max(resonance, 0.1f);
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

// Advances the integrators ic1 and ic2 by one sample and stores all three outputs. Each public
// pass method calls this, so using two of them on the same sample would advance the filter twice.
void Filter::tick(float in) {
    float v3 = in - ic2;
    float v1 = a1 * ic1 + a2 * v3;
    float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0f * v1 - ic1;
    ic2 = 2.0f * v2 - ic2;
    low = v2;
    band = v1;
    high = in - k * v1 - v2;
}

float Filter::lowPass(float in) {
    tick(in);
    return low;
}

float Filter::bandPass(float in) {
    tick(in);
    return band;
}

float Filter::highPass(float in) {
    tick(in);
    return high;
}

Sound tone(const Tone& s) {
    Sound out(framesFor(s.seconds + s.release));
    std::vector<float> phases(size_t(s.voices));
    for (int v = 0; v < s.voices; ++v) {
        // Start phases step by the golden-ratio fraction, so detuned copies do not begin in step.
        // phaseSeed shifts them all.
        float p = s.phaseSeed + float(v) * 0.618034f;
        phases[size_t(v)] = p - std::floor(p);
    }
    Filter filter;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        float note = s.note;
        // Slides linearly in note number from glideFrom to note over glideTime. A glideFrom of 0
        // disables the slide.
        if (s.glideFrom > 0.0f && t < s.glideTime)
            note = s.glideFrom + (s.note - s.glideFrom) * (t / s.glideTime);
        if (s.vibratoCents > 0.0f && t > s.vibratoDelay) {
            // Vibrato depth ramps in over 0.3 s after vibratoDelay and is converted from cents to
            // semitones: 20 cents swings the note by ±0.2.
            float depth = std::min(1.0f, (t - s.vibratoDelay) / 0.3f) * s.vibratoCents;
            note += depth / 100.0f * float(std::sin(2.0 * Pi * s.vibratoRate * t));
        }
        float base = noteFrequency(note);
        float sum = 0.0f;
        for (int v = 0; v < s.voices; ++v) {
            // Spreads the copies evenly from -0.5 to +0.5 of detuneCents: three voices at 20 cents
            // sit at -10, 0 and +10. A single voice gets 0.
            float spread = s.voices > 1 ? float(v) / float(s.voices - 1) - 0.5f : 0.0f;
            float hz = base * float(std::pow(2.0, double(spread * s.detuneCents) / 1200.0));
            float dt = hz / Rate;
            float& phase = phases[size_t(v)];
            sum += oscillator(s.wave, phase, dt);
            phase += dt;
            phase -= std::floor(phase);
        }
        // Dividing by √voices keeps several unsynchronised copies near the level of one: three
        // voices are divided by about 1.73.
        sum /= std::sqrt(float(s.voices));
        // The cutoff decays from cutoff + cutoffPeak toward cutoff. With cutoff 800, peak 3000 and
        // filterDecay 0.2, t = 0.2 gives about 1904 Hz. The wobble adds a raised cosine from 0 up
        // to wobbleDepth, starting at 0.
        float cutoff = s.cutoff + s.cutoffPeak * std::exp(-t / s.filterDecay);
        if (s.wobbleRate > 0.0f)
            cutoff += s.wobbleDepth * 0.5f *
                      (1.0f - float(std::cos(2.0 * Pi * double(s.wobbleRate) * double(t))));
        // Updating the coefficients every 16 samples is smooth enough and much cheaper.
        if (i % 16 == 0)
            filter.set(cutoff, s.resonance);
        out[i] = filter.lowPass(sum) * envelope(s, t);
    }
    return out;
}

// The pitch falls from 44 + 120·punch Hz toward 44 Hz with a 35 ms time constant, and the phase is
// accumulated so the sweep stays continuous. Dividing tanh by tanh(1.6) maps an input of 1 to
// exactly 1.
Sound kick(float punch) {
    Sound out(framesFor(0.7f));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        float hz = 44.0f + 120.0f * punch * std::exp(-t / 0.035f);
        phase += double(hz) / double(Rate);
        float body = float(std::sin(2.0 * Pi * phase)) * std::exp(-t / 0.22f);
        float click = std::exp(-t / 0.002f) * 0.6f;
        out[i] = std::tanh(1.6f * (body + click)) / std::tanh(1.6f);
    }
    fadeEnd(out);
    return out;
}

// Each noise sample is read before it is overwritten, so the in-place loop filters every sample
// once. The body's pitch sinks from 240 Hz toward 180 Hz within about 10 ms.
Sound snare(Random& random) {
    Sound out(framesFor(0.4f));
    noiseInto(out, random);
    Filter noiseFilter;
    noiseFilter.set(5200.0f, 0.6f);
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        phase += (180.0 + 60.0 * std::exp(-t / 0.01)) / Rate;
        float body = float(std::sin(2.0 * Pi * phase)) * std::exp(-t / 0.05f) * 0.7f;
        float rattle = noiseFilter.bandPass(out[i]) * std::exp(-t / 0.13f) * 1.6f;
        out[i] = body + rattle;
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

Sound clap(Random& random) {
    Sound out(framesFor(0.35f));
    noiseInto(out, random);
    Filter filter;
    filter.set(1300.0f, 1.2f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        // Three quick slaps, then the room.
        float slaps = 0.0f;
        // Slaps start at 0, 11 and 22 ms, each decaying over 6 ms. Taking the maximum rather than
        // the sum keeps overlapping slaps from stacking.
        for (int k = 0; k < 3; ++k) {
            float local = t - float(k) * 0.011f;
            if (local >= 0.0f)
                slaps = std::max(slaps, std::exp(-local / 0.006f));
        }
        float tail = t > 0.022f ? std::exp(-(t - 0.022f) / 0.09f) : 0.0f;
        out[i] = filter.bandPass(out[i]) * std::max(slaps, tail);
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

Sound hat(Random& random, bool open) {
    // An open hat lasts 0.5 s with a 220 ms decay; a closed hat lasts 90 ms with a 25 ms decay.
    Sound out(framesFor(open ? 0.5f : 0.09f));
    noiseInto(out, random);
    Filter filter;
    filter.set(7500.0f, 0.8f);
    float decay = open ? 0.22f : 0.025f;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        out[i] = filter.highPass(out[i]) * std::exp(-t / decay);
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

Sound crash(Random& random, float seconds) {
    Sound out(framesFor(seconds));
    noiseInto(out, random);
    Filter filter;
    filter.set(4200.0f, 0.6f);
    // Inharmonic square partials give the metal its shimmer.
    const float partials[] = {312.0f, 447.0f, 531.0f, 756.0f, 811.0f, 1093.0f};
    // Each of the six square partials contributes ±0.12, so the metal sum stays within ±0.72
    // before the high pass.
    double phases[6] = {0, 0.13, 0.37, 0.51, 0.71, 0.89};
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        float metal = 0.0f;
        for (int k = 0; k < 6; ++k) {
            phases[k] += double(partials[k]) / double(Rate);
            phases[k] -= std::floor(phases[k]);
            metal += phases[k] < 0.5 ? 0.12f : -0.12f;
        }
        float attack = std::min(1.0f, t / 0.004f);
        // The decay constant is a third of the length: 2.4 s gives 0.792 s. The attack ramps in
        // over 4 ms.
        out[i] = filter.highPass(out[i] + metal) * attack * std::exp(-t / (seconds * 0.33f));
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

Sound tom(float hz) {
    Sound out(framesFor(0.45f));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        // The pitch starts at 1.7·hz and falls to hz with a 40 ms constant: hz 100 starts at 170
        // Hz.
        phase += double(hz * (1.0f + 0.7f * std::exp(-t / 0.04f))) / double(Rate);
        out[i] = float(std::sin(2.0 * Pi * phase)) * std::exp(-t / 0.18f);
    }
    fadeEnd(out);
    return out;
}

Sound clank(Random& random, float hz) {
    Sound out(framesFor(0.22f));
    noiseInto(out, random);
    Filter filter;
    filter.set(2600.0f, 2.0f);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        // Ring modulation of two unrelated sines sounds like struck sheet metal.
        float ring = float(std::sin(2.0 * Pi * hz * t) * std::sin(2.0 * Pi * hz * 2.71 * t));
        out[i] = (ring * 0.8f + filter.bandPass(out[i]) * 0.6f) * std::exp(-t / 0.045f);
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

Sound zap() {
    Sound out(framesFor(0.45f));
    double phase = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / Rate;
        // The pitch sweeps from 2750 Hz toward 150 Hz. The square is the sign of the same sine, so
        // both stay in phase.
        float hz = 150.0f + 2600.0f * std::exp(-t / 0.07f);
        phase += double(hz) / double(Rate);
        float square = std::sin(2.0 * Pi * phase) >= 0.0 ? 0.5f : -0.5f;
        out[i] = (float(std::sin(2.0 * Pi * phase)) + square * 0.4f) * std::exp(-t / 0.15f);
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

Sound riser(Random& random, float seconds) {
    Sound out(framesFor(seconds));
    noiseInto(out, random);
    Filter filter;
    for (size_t i = 0; i < out.size(); ++i) {
        // x runs from 0 toward 1, so the band-pass centre rises exponentially from 400 Hz toward
        // 10 kHz while the level grows as x².
        float x = float(i) / float(out.size());
        if (i % 16 == 0)
            filter.set(400.0f * std::pow(25.0f, x), 2.5f);
        out[i] = filter.bandPass(out[i]) * x * x;
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

// The parameter is taken by value, so the caller's vector is left unchanged.
Sound reversed(Sound sound) {
    std::reverse(sound.begin(), sound.end());
    return sound;
}

Sound staticHiss(Random& random, float seconds) {
    Sound out(framesFor(seconds));
    noiseInto(out, random);
    Filter band;
    band.set(3500.0f, 0.5f);
    Filter rumble;
    rumble.set(180.0f, 0.7f);
    float crackle = 1.0f;
    for (size_t i = 0; i < out.size(); ++i) {
        // The level jumps every few milliseconds, the way a weak signal breaks up.
        if (i % 330 == 0)
            crackle = 0.55f + 0.45f * random.unit();
        float hiss = band.bandPass(out[i]);
        float hum = rumble.lowPass(out[i]) * 2.0f;
        out[i] = (hiss + hum) * crackle;
    }
    normalise(out);
    fadeEnd(out);
    return out;
}

// The output holds only echoes, one delay after the input. With a 0.25 s delay (11025 frames),
// input at frame 0 sounds on the left at 11025, on the right at 22050 scaled by feedback, and on
// the left again at 33075 scaled by feedback². Each pass is low-passed once more.
StereoBuffer pingPongDelay(const StereoBuffer& in, float seconds, float feedback) {
    StereoBuffer out(in.frames());
    size_t delay = framesFor(seconds);
    std::vector<float> lineLeft(delay, 0.0f), lineRight(delay, 0.0f);
    Filter darkenLeft, darkenRight;
    darkenLeft.set(3500.0f, 0.7f);
    darkenRight.set(3500.0f, 0.7f);
    size_t cursor = 0;
    for (size_t i = 0; i < in.frames(); ++i) {
        // Each slot is read before it is overwritten, so every line delays by exactly its length.
        float echoLeft = lineLeft[cursor];
        float echoRight = lineRight[cursor];
        out.left[i] = echoLeft;
        out.right[i] = echoRight;
        // Input enters on the left; each echo crosses to the other side, a little darker.
        float mono = (in.left[i] + in.right[i]) * 0.5f;
        lineLeft[cursor] = darkenLeft.lowPass(mono + echoRight * feedback);
        lineRight[cursor] = darkenRight.lowPass(echoLeft * feedback);
        cursor = (cursor + 1) % delay;
    }
    return out;
}

namespace {

// One comb of a Schroeder/Moorer reverb with a damped feedback path.
class Comb {
public:
    explicit Comb(size_t length) : line(length, 0.0f) {}
    float process(float in, float feedback, float damping) {
        float out = line[cursor];
        store = out * (1.0f - damping) + store * damping;
        line[cursor] = in + store * feedback;
        cursor = (cursor + 1) % line.size();
        return out;
    }

private:
    std::vector<float> line;
    size_t cursor = 0;
    float store = 0.0f;
};

// A delay line with a fixed 0.5 feedback that returns the delayed sample minus the input.
class Allpass {
public:
    explicit Allpass(size_t length) : line(length, 0.0f) {}
    float process(float in) {
        float delayed = line[cursor];
        float out = delayed - in;
        line[cursor] = in + delayed * 0.5f;
        cursor = (cursor + 1) % line.size();
        return out;
    }

private:
    std::vector<float> line;
    size_t cursor = 0;
};

} // namespace

// Per channel, eight parallel combs feed four allpasses in series. The right channel's lines are
// 23 frames longer. The lines are rebuilt per channel, so each channel starts from silence.
// roomSize is the comb feedback. The output matches the input's length, so any tail past the end
// is cut.
StereoBuffer reverb(const StereoBuffer& in, float roomSize, float damping) {
    // Mutually prime delay lengths; the right channel's are slightly longer for width.
    const size_t combLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const size_t allpassLengths[] = {556, 441, 341, 225};
    const size_t stereoSpread = 23;
    StereoBuffer out(in.frames());
    for (int channel = 0; channel < 2; ++channel) {
        size_t extra = channel == 0 ? 0 : stereoSpread;
        std::vector<Comb> combs;
        for (size_t length : combLengths)
            combs.emplace_back(length + extra);
        std::vector<Allpass> allpasses;
        for (size_t length : allpassLengths)
            allpasses.emplace_back(length + extra);
        std::vector<float>& target = channel == 0 ? out.left : out.right;
        for (size_t i = 0; i < in.frames(); ++i) {
            // The mono input is scaled by 0.015 before entering all eight combs.
            float input = (in.left[i] + in.right[i]) * 0.015f;
            float sum = 0.0f;
            for (Comb& comb : combs)
                sum += comb.process(input, roomSize, damping);
            for (Allpass& allpass : allpasses)
                sum = allpass.process(sum);
            target[i] = sum;
        }
    }
    return out;
}

// Filters in place with one Filter per channel, since each holds its own state.
void highPass(StereoBuffer& buffer, float cutoffHz) {
    Filter left, right;
    left.set(cutoffHz, 0.7f);
    right.set(cutoffHz, 0.7f);
    for (size_t i = 0; i < buffer.frames(); ++i) {
        buffer.left[i] = left.highPass(buffer.left[i]);
        buffer.right[i] = right.highPass(buffer.right[i]);
    }
}

} // namespace synth
