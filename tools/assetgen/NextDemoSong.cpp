#include "NextDemoSong.h"

#include "NextDemoAssets.h"

#include <algorithm>
#include <cmath>

using synth::Tone;
using synth::Wave;

namespace {

constexpr float SecondsPerBeat = 60.0f / nextdemo::beatsPerMinute;
constexpr size_t TotalFrames = size_t(nextsong::LengthSeconds * nextsong::SampleRate);
constexpr float GrooveBeat = 16.0f; // 8 s
constexpr float NightBeat = 32.0f;  // 16 s
constexpr float LastBeat = 48.0f;   // 24 s, the demo's end: the last chord

size_t at(float beat) {
    return size_t(std::lround(beat * SecondsPerBeat * nextsong::SampleRate));
}

// Four bars of four beats: D minor, B flat, F, C (MIDI notes: bass root, then a three-note pad).
struct Chord {
    int root;
    int pad[3];
};
const Chord Progression[4] = {
    {38, {62, 65, 69}}, {34, {58, 62, 65}}, {41, {60, 65, 69}}, {36, {60, 64, 67}}};

Tone padTone(int note, float beats) {
    Tone t;
    t.wave = Wave::Saw;
    t.note = float(note);
    t.seconds = beats * SecondsPerBeat - 0.05f;
    t.attack = 0.4f;
    t.decay = 0.5f;
    t.sustain = 0.8f;
    t.release = 0.6f;
    t.voices = 3;
    t.detuneCents = 16.0f;
    t.cutoff = 1400.0f;
    return t;
}

Tone bassTone(int note) {
    Tone t;
    t.wave = Wave::Square;
    t.note = float(note);
    t.seconds = 0.18f;
    t.attack = 0.003f;
    t.decay = 0.12f;
    t.sustain = 0.5f;
    t.release = 0.05f;
    t.cutoff = 420.0f;
    t.cutoffPeak = 1400.0f;
    t.filterDecay = 0.07f;
    return t;
}

Tone bellTone(int note) {
    Tone t;
    t.wave = Wave::Triangle;
    t.note = float(note);
    t.seconds = 0.12f;
    t.attack = 0.002f;
    t.decay = 0.3f;
    t.sustain = 0.2f;
    t.release = 0.4f;
    t.cutoff = 6000.0f;
    return t;
}

} // namespace

namespace nextsong {

StereoBuffer render() {
    StereoBuffer drums(TotalFrames), tonal(TotalFrames), bells(TotalFrames);
    Random random(0x5EED0400);
    for (int bar = 0; bar < 12; ++bar) {
        const Chord& chord = Progression[bar % 4];
        const float beat = 4.0f * float(bar);
        // The pads all the way, opening up section by section.
        for (int i = 0; i < 3; ++i) {
            Tone t = padTone(chord.pad[i], 4.0f);
            t.cutoff = beat < GrooveBeat ? 700.0f : beat < NightBeat ? 1400.0f : 2400.0f;
            t.phaseSeed = 0.13f * float(i);
            Sound left = synth::tone(t);
            t.phaseSeed = 0.5f + 0.09f * float(i);
            tonal.addStereo(at(beat), left, synth::tone(t), 0.09f);
        }
        if (beat < GrooveBeat)
            continue;
        // From the groove on: kick, off-beat hats, a bass on every half beat.
        for (int step = 0; step < 8; ++step) {
            const float half = beat + 0.5f * float(step);
            if (step % 2 == 0)
                drums.add(at(half), synth::kick(0.9f), 0.8f);
            else
                drums.add(at(half), synth::hat(random, false), 0.16f, 0.3f);
            tonal.add(at(half), synth::tone(bassTone(chord.root + (step % 4 == 3 ? 12 : 0))),
                      0.35f);
        }
        if (beat < NightBeat)
            continue;
        // The night: a snare on two and four and bells climbing the chord.
        drums.add(at(beat + 1), synth::snare(random), 0.4f, 0.05f);
        drums.add(at(beat + 3), synth::snare(random), 0.4f, 0.05f);
        for (int step = 0; step < 8; ++step) {
            const int note = chord.pad[step % 3] + 12 * (1 + step / 4);
            bells.add(at(beat + 0.5f * float(step)), synth::tone(bellTone(note)), 0.16f,
                      step % 2 == 0 ? -0.4f : 0.4f);
        }
    }
    drums.add(at(GrooveBeat), synth::crash(random), 0.25f, -0.2f);
    drums.add(at(NightBeat), synth::crash(random), 0.25f, -0.2f);
    // The last chord, from the demo's end to the music's.
    for (int i = 0; i < 3; ++i)
        tonal.add(at(LastBeat), synth::tone(padTone(Progression[0].pad[i], 3.0f)), 0.1f);
    drums.add(at(LastBeat), synth::crash(random, 2.0f), 0.3f, 0.2f);

    StereoBuffer master(TotalFrames);
    master.mix(drums, 1.0f);
    master.mix(tonal, 1.0f);
    master.mix(bells, 1.0f);
    StereoBuffer echo = synth::pingPongDelay(bells, 0.75f, 0.4f);
    master.mix(echo, 0.35f);
    StereoBuffer send(TotalFrames);
    send.mix(tonal, 0.4f);
    send.mix(bells, 0.4f);
    master.mix(synth::reverb(send, 0.8f, 0.35f), 1.0f);
    synth::highPass(master, 30.0f);

    // The end fades to silence, then the mix is scaled to peak at -1.6 dBFS.
    const size_t fade = size_t(1.0f * float(SampleRate));
    for (size_t i = 0; i < fade; ++i) {
        const float gain = float(i) / float(fade);
        master.left[TotalFrames - 1 - i] *= gain;
        master.right[TotalFrames - 1 - i] *= gain;
    }
    const float scale = float(std::pow(10.0, -1.6 / 20.0)) / master.peak();
    for (size_t i = 0; i < master.frames(); ++i) {
        master.left[i] *= scale;
        master.right[i] *= scale;
    }
    return master;
}

} // namespace nextsong
