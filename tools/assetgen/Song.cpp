/*
 * Composes the soundtrack in code. Each section function schedules drums, chords, bass, melodies
 * and effects at beat positions onto five stereo buses. render runs the sections in timeline order
 * and sums the buses. It then adds a ping-pong delay on the lead and a shared reverb send, and
 * high-passes, soft-clips, fades and normalises the master. Timing goes through at(), which turns
 * beats into sample frames. Noise-based drums all draw from one seeded generator held in the
 * buses, so the order of calls fixes the random stream and with it the exact output.
 */
#include "Song.h"

#include <algorithm>
#include <cmath>
#include <vector>

using synth::Tone;
using synth::Wave;

namespace {

constexpr float SecondsPerBeat = 60.0f / song::BeatsPerMinute;
// Every bus, the reverb send and the master are created with this many frames.
constexpr size_t TotalFrames = size_t(song::LengthSeconds * song::SampleRate);

// Where each picture starts, in beats: the music turns a corner on every one of them.
constexpr float HeroBeat = 13.0f;   // 6.5 s
constexpr float RobotBeat = 22.0f;  // 11 s
constexpr float WavyBeat = 32.0f;   // 16 s
constexpr float CreditBeat = 50.0f; // 25 s
constexpr float FinalBeat = 74.0f;  // 37 s, the last chord

// Rounding to the nearest frame makes the same beat land on the same sample on every bus.
size_t at(float beat) {
    return size_t(std::lround(beat * SecondsPerBeat * song::SampleRate));
}
float seconds(float beats) {
    return beats * SecondsPerBeat;
}

// MIDI note numbers.
enum Note {
    E1 = 28,
    F1 = 29,
    G1 = 31,
    A1 = 33,
    C2 = 36,
    D2 = 38,
    E3 = 52,
    F3 = 53,
    G3 = 55,
    Gs3 = 56,
    A3 = 57,
    B3 = 59,
    C4 = 60,
    D4 = 62,
    E4 = 64,
    F4 = 65,
    G4 = 67,
    Gs4 = 68,
    A4 = 69,
    B4 = 71,
    C5 = 72,
    D5 = 74,
    E5 = 76,
    F5 = 77,
    G5 = 79,
    Gs5 = 80,
    A5 = 81,
    B5 = 83,
    E6 = 88
};

struct Chord {
    float beat;
    float length;
    int root;       // bass note
    int voicing[3]; // pad notes
    int arpeggio[4];
};

// In these templates beat and length are zero, and place() sets them. Roots sit in the lowest
// octaves, the three pad notes lie around the middle, and the four arpeggio notes lie above the
// pad.
const Chord Am{0, 0, A1, {A3, C4, E4}, {A4, C5, E5, A5}};
const Chord F{0, 0, F1, {F3, A3, C4}, {F4, A4, C5, F5}};
const Chord G{0, 0, G1, {G3, B3, D4}, {G4, B4, D5, G5}};
const Chord C{0, 0, C2, {G3, C4, E4}, {G4, C5, E5, G5}};
const Chord E{0, 0, E1, {E3, Gs3, B3}, {E4, Gs4, B4, E5}};
// D5 + 12 is the octave above D5, a note the enum does not name.
const Chord Dm{0, 0, D2, {F3, A3, D4}, {D5, F5, A5, D5 + 12}};

Chord place(const Chord& chord, float beat, float length) {
    Chord placed = chord;
    placed.beat = beat;
    placed.length = length;
    return placed;
}

struct MelodyNote {
    float beat;
    int note;
    float length;
};

// The heroic theme; the credits repeat its first half and answer it.
const std::vector<MelodyNote> HeroTheme = {{0, A4, 1},    {1, C5, 0.5f},    {1.5f, D5, 0.5f},
                                           {2, E5, 1.5f}, {3.5f, D5, 0.5f}, {4, C5, 1},
                                           {5, E5, 1},    {6, G5, 1.5f},    {7.5f, E5, 0.5f}};
const std::vector<MelodyNote> HeroAnswer = {{8, A5, 1.5f}, {9.5f, G5, 0.5f}, {10, F5, 1},
                                            {11, D5, 1},   {12, E5, 1.5f},   {13.5f, Gs5, 0.5f},
                                            {14, B5, 1},   {15, Gs5, 1}};

// The mix is built on separate buses so each gets its own effects.
struct Buses {
    StereoBuffer drums{TotalFrames};
    StereoBuffer bass{TotalFrames};
    StereoBuffer music{TotalFrames}; // pads and arpeggios: reverb
    StereoBuffer lead{TotalFrames};  // delay and reverb
    StereoBuffer effects{TotalFrames};
    // Every snare, clap, hat, crash, riser and clank draws from this one generator. Adding or
    // reordering a hit therefore changes the noise of every later hit.
    Random random{0x5EED0100};
};

// The trailing argument of each drum helper gives that instrument its own fixed place across the
// stereo field.
void kick(Buses& b, float beat, float gain = 0.85f, float punch = 1.0f) {
    b.drums.add(at(beat), synth::kick(punch), gain);
}
void snare(Buses& b, float beat, float gain = 0.5f) {
    b.drums.add(at(beat), synth::snare(b.random), gain, 0.05f);
}
void clap(Buses& b, float beat, float gain = 0.45f) {
    b.drums.add(at(beat), synth::clap(b.random), gain, -0.05f);
}
void hat(Buses& b, float beat, bool open, float gain) {
    b.drums.add(at(beat), synth::hat(b.random, open), gain, 0.3f);
}
void crash(Buses& b, float beat, float gain = 0.3f) {
    b.drums.add(at(beat), synth::crash(b.random), gain, -0.25f);
}

// Each of the three pad notes is rendered twice with different phase seeds and detune, one render
// per channel.
void pad(Buses& b, const Chord& chord, float gain, float cutoff, bool wavy = false) {
    for (int i = 0; i < 3; ++i) {
        Tone t;
        t.wave = Wave::Saw;
        t.note = float(chord.voicing[i]);
        t.seconds = seconds(chord.length) - 0.05f;
        t.attack = 0.25f;
        t.decay = 0.4f;
        t.sustain = 0.8f;
        t.release = 0.35f;
        t.voices = 3;
        t.detuneCents = 18.0f;
        t.cutoff = cutoff;
        t.resonance = 0.8f;
        if (wavy) {
            t.vibratoCents = 14.0f;
            t.vibratoRate = 3.0f;
            t.vibratoDelay = 0.0f;
        }
        // Render each side with its own detuned phases, which makes the pad wide.
        t.phaseSeed = 0.11f * float(i);
        Sound left = synth::tone(t);
        t.phaseSeed = 0.5f + 0.07f * float(i);
        t.detuneCents = 22.0f;
        Sound right = synth::tone(t);
        b.music.addStereo(at(chord.beat), left, right, gain);
    }
}

void octaveBass(Buses& b, const Chord& chord, float gain) {
    // Eighth notes alternate root and octave. int(step*2)%2 gives 0 at step 0, 1 at 0.5 and 0 at
    // 1.0, so a 2-beat chord plays low, high, low, high.
    for (float step = 0; step < chord.length; step += 0.5f) {
        Tone t;
        t.wave = Wave::Saw;
        bool high = int(step * 2.0f) % 2 == 1;
        t.note = float(chord.root + (high ? 12 : 0));
        t.seconds = 0.2f;
        t.attack = 0.003f;
        t.decay = 0.15f;
        t.sustain = 0.6f;
        t.release = 0.05f;
        t.cutoff = 350.0f;
        t.cutoffPeak = 1800.0f;
        t.filterDecay = 0.08f;
        t.resonance = 1.2f;
        b.bass.add(at(chord.beat + step), synth::tone(t), gain);
    }
}

// Melody beats are relative to startBeat. When doubled, a saw one octave lower plays each note
// again at 0.55 of the gain, on the other side of the field.
void heroLead(Buses& b, const std::vector<MelodyNote>& melody, float startBeat, float gain,
              bool doubled) {
    for (const MelodyNote& n : melody) {
        Tone t;
        t.wave = Wave::Pulse25;
        t.note = float(n.note);
        // Each note is cut 0.04 s short, so repeated notes stay separate.
        t.seconds = seconds(n.length) - 0.04f;
        t.attack = 0.008f;
        t.decay = 0.25f;
        t.sustain = 0.75f;
        t.release = 0.12f;
        t.cutoff = 3800.0f;
        t.cutoffPeak = 2500.0f;
        t.filterDecay = 0.1f;
        t.vibratoCents = 18.0f;
        t.vibratoDelay = 0.18f;
        b.lead.add(at(startBeat + n.beat), synth::tone(t), gain, -0.1f);
        if (doubled) {
            t.wave = Wave::Saw;
            t.note -= 12.0f;
            t.vibratoCents = 10.0f;
            t.cutoff = 2200.0f;
            b.lead.add(at(startBeat + n.beat), synth::tone(t), gain * 0.55f, 0.25f);
        }
    }
}

void crashWithKick(Buses& b, float beat) {
    crash(b, beat);
    kick(b, beat, 0.9f);
}

// 0 - 6.5 s: the set switches on into static; a test tone; the chords swell out of the noise.
void intro(Buses& b) {
    b.effects.add(0, synth::zap(), 0.35f, 0.0f);
    // The hiss uses its own generators, one per side, so the two channels differ and b.random is
    // left untouched.
    Random hissLeft(0x5EED0201), hissRight(0x5EED0202);
    Sound left = synth::staticHiss(hissLeft, seconds(HeroBeat));
    Sound right = synth::staticHiss(hissRight, seconds(HeroBeat));
    // The hiss fades in over the first 800 samples, then falls linearly toward a quarter of its
    // level by the end. Halfway through, the fade is 1 - 0.75*0.5 = 0.625.
    for (size_t i = 0; i < left.size(); ++i) {
        float x = float(i) / float(left.size());
        float fade = std::min(1.0f, float(i) / 800.0f) * (1.0f - 0.75f * x);
        left[i] *= fade;
        right[i] *= fade;
    }
    b.effects.addStereo(at(0.1f), left, right, 0.2f);

    Tone testTone;
    testTone.wave = Wave::Sine;
    testTone.note = 83.21f; // 1 kHz, the test card's tone
    testTone.seconds = seconds(3.5f);
    testTone.attack = 0.05f;
    testTone.sustain = 1.0f;
    testTone.release = 0.6f;
    b.effects.add(at(1), synth::tone(testTone), 0.045f);

    const Chord chords[] = {place(Am, 1, 4), place(F, 5, 4), place(G, 9, 2), place(E, 11, 2)};
    // The pad filter opens further on each chord as the intro swells.
    const float cutoffs[] = {500.0f, 900.0f, 1500.0f, 2200.0f};
    for (int i = 0; i < 4; ++i) {
        pad(b, chords[i], 0.11f, cutoffs[i]);
        // The bass enters only from the second chord. Its cutoff rises 100 per chord, from 400 up
        // to 600.
        if (i == 0)
            continue;
        Tone t;
        t.wave = Wave::Saw;
        t.note = float(chords[i].root);
        t.seconds = seconds(chords[i].length) - 0.05f;
        t.attack = 0.02f;
        t.sustain = 0.8f;
        t.release = 0.1f;
        t.cutoff = 300.0f + 100.0f * float(i);
        b.bass.add(at(chords[i].beat), synth::tone(t), 0.4f);
    }
    // A heartbeat that turns into a beat, a snare roll and a riser into the hero's entrance.
    for (float beat = 5; beat < 9; beat += 1)
        kick(b, beat, 0.55f, 0.5f);
    // Kicks on beats 5 to 8 are quieter and less punchy; from beat 9 they play at near full level.
    for (float beat = 9; beat < HeroBeat; beat += 1)
        kick(b, beat, 0.8f);
    for (float beat = 9; beat < HeroBeat; beat += 0.5f)
        hat(b, beat + 0.25f, false, 0.1f);
    // The roll plays sixteenths from beat 11 with rising gain. At the last hit, beat 12.75, rise
    // is 0.875 and the gain 0.4525.
    for (float beat = 11; beat < HeroBeat; beat += 0.25f) {
        float rise = (beat - 11.0f) / 2.0f;
        snare(b, beat, 0.12f + 0.38f * rise);
    }
    // The riser starts at beat 9 and runs four beats, ending on HeroBeat.
    b.effects.add(at(9), synth::riser(b.random, seconds(4)), 0.14f, 0.2f);
}

// 6.5 - 11 s: four on the floor, octave bass and the heroic theme.
void heroic(Buses& b) {
    crashWithKick(b, HeroBeat);
    const Chord chords[] = {place(F, HeroBeat, 2), place(G, HeroBeat + 2, 2),
                            place(Am, HeroBeat + 4, 2), place(C, HeroBeat + 6, 2),
                            place(E, HeroBeat + 8, 1)};
    for (const Chord& chord : chords) {
        pad(b, chord, 0.085f, 2600.0f);
        octaveBass(b, chord, 0.42f);
    }
    // Kicks start one beat in because crashWithKick already hits HeroBeat. They stop one beat
    // before RobotBeat, where the fill's kick goes.
    for (float beat = HeroBeat + 1; beat < RobotBeat - 1; beat += 1)
        kick(b, beat);
    for (float beat = HeroBeat + 1; beat < RobotBeat - 1; beat += 2)
        snare(b, beat);
    // Hats fall on every half beat offset by half a beat. Those placed on the off-beats are open,
    // and those on the beats are closed.
    for (float beat = HeroBeat; beat < RobotBeat - 1; beat += 0.5f)
        hat(b, beat + 0.5f, std::fmod(beat, 1.0f) < 0.25f, 0.11f);
    heroLead(b, HeroTheme, HeroBeat, 0.22f, false);
    // The theme ends by beat 8. These two notes at 8 and 8.5 come from the E chord and lead into
    // the robot section.
    heroLead(b, {{8, Gs5, 0.5f}, {8.5f, B5, 0.5f}}, HeroBeat, 0.22f, false);
    // The fill on the last beat.
    kick(b, RobotBeat - 1);
    // Four sixteenth snares on the last beat rise in gain from 0.3 to 0.54.
    for (int i = 0; i < 4; ++i)
        snare(b, RobotBeat - 1 + 0.25f * float(i), 0.3f + 0.08f * float(i));
}

// 11 - 16 s: clockwork. A clank on every eighth, as the robot's two frames swap every 250 ms.
void robotic(Buses& b) {
    crashWithKick(b, RobotBeat);
    const Chord chords[] = {place(Am, RobotBeat, 4), place(F, RobotBeat + 4, 2),
                            place(G, RobotBeat + 6, 2), place(E, RobotBeat + 8, 2)};
    for (const Chord& chord : chords) {
        pad(b, chord, 0.05f, 1200.0f);
        int step = 0;
        // step counts sixteenths from 0 within each chord.
        for (float beat = chord.beat; beat < chord.beat + chord.length; beat += 0.25f, ++step) {
            // Square-wave bass ticking in sixteenths.
            Tone bass;
            bass.wave = Wave::Square;
            // The third sixteenth of each beat (step%4 == 2) jumps up an octave.
            bass.note = float(chord.root + (step % 4 == 2 ? 12 : 0));
            bass.seconds = 0.06f;
            bass.attack = 0.002f;
            bass.decay = 0.05f;
            bass.sustain = 0.4f;
            bass.release = 0.03f;
            bass.cutoff = 700.0f;
            bass.cutoffPeak = 1200.0f;
            bass.filterDecay = 0.04f;
            b.bass.add(at(beat), synth::tone(bass), 0.34f);
            // The arpeggio climbs through the chord; on the fill it climbs an extra octave.
            Tone arp;
            arp.wave = Wave::Pulse12;
            arp.note = float(chord.arpeggio[step % 4]);
            // Only the last chord, E at RobotBeat+8, starts late enough. From its second beat
            // (step 4) the arpeggio plays an octave higher.
            if (chord.beat >= RobotBeat + 8 && step >= 4)
                arp.note += 12.0f;
            arp.seconds = 0.07f;
            arp.attack = 0.002f;
            arp.decay = 0.08f;
            arp.sustain = 0.3f;
            arp.release = 0.05f;
            arp.cutoff = 5000.0f;
            b.music.add(at(beat), synth::tone(arp), 0.12f, step % 2 == 0 ? -0.45f : 0.45f);
        }
    }
    for (float beat = RobotBeat + 1; beat < RobotBeat + 8; beat += 1)
        kick(b, beat, 0.8f);
    for (float beat = RobotBeat + 1; beat < RobotBeat + 8; beat += 2)
        clap(b, beat);
    for (float beat = RobotBeat; beat < RobotBeat + 8; beat += 0.5f) {
        // Clanks fall on off-beat eighths. Those from whole beats are higher and on the left; the
        // rest are lower and on the right.
        bool even = std::fmod(beat, 1.0f) < 0.25f;
        b.drums.add(at(beat + 0.5f), synth::clank(b.random, even ? 523.0f : 392.0f), 0.16f,
                    even ? -0.6f : 0.6f);
    }
    for (float beat = RobotBeat; beat < RobotBeat + 8; beat += 0.25f)
        hat(b, beat, false, 0.06f);
    // Beep, boop.
    for (float beat : {RobotBeat + 2, RobotBeat + 6}) {
        Tone beep;
        beep.wave = Wave::Square;
        beep.note = A5;
        // The first beep slides up from E5 to A5, and the second, half a beat later, slides down
        // from E5 to A4 more slowly.
        beep.glideFrom = E5;
        beep.glideTime = 0.05f;
        beep.seconds = 0.15f;
        beep.attack = 0.005f;
        beep.sustain = 0.9f;
        beep.release = 0.05f;
        beep.cutoff = 3000.0f;
        b.lead.add(at(beat), synth::tone(beep), 0.14f, 0.3f);
        beep.note = A4;
        beep.glideFrom = E5;
        beep.glideTime = 0.18f;
        b.lead.add(at(beat + 0.5f), synth::tone(beep), 0.14f, -0.3f);
    }
    // Fill: toms tumbling down, two snares to finish.
    const float toms[] = {230, 230, 175, 175, 130, 130};
    // Six sixteenths start two beats before WavyBeat in pairs of falling pitch. Their placement
    // moves from 0.4 to -0.4 across the field.
    for (int i = 0; i < 6; ++i)
        b.drums.add(at(WavyBeat - 2 + 0.25f * float(i)), synth::tom(toms[i]), 0.5f,
                    0.4f - 0.16f * float(i));
    snare(b, WavyBeat - 0.5f, 0.45f);
    snare(b, WavyBeat - 0.25f, 0.55f);
}

// 16 - 25 s: half time, a wobbling bass, a chorused pad and a sliding lead.
void wavy(Buses& b) {
    crashWithKick(b, WavyBeat);
    const Chord chords[] = {place(Dm, WavyBeat, 4), place(Am, WavyBeat + 4, 4),
                            place(F, WavyBeat + 8, 4), place(E, WavyBeat + 12, 6)};
    for (const Chord& chord : chords) {
        pad(b, chord, 0.1f, 1700.0f, true);
        Tone wobble;
        wobble.wave = Wave::Saw;
        wobble.note = float(chord.root);
        wobble.seconds = seconds(chord.length) - 0.1f;
        wobble.attack = 0.01f;
        wobble.sustain = 0.85f;
        wobble.release = 0.1f;
        wobble.voices = 2;
        wobble.detuneCents = 12.0f;
        wobble.cutoff = 160.0f;
        wobble.wobbleRate = 4.0f; // eighth notes
        wobble.wobbleDepth = 1300.0f;
        wobble.resonance = 2.2f;
        b.bass.add(at(chord.beat), synth::tone(wobble), 0.5f);
    }
    // Bars start at beats 32, 36, 40 and 44, leaving beats 48 to 50 for the roll. The first bar
    // skips its downbeat kick because crashWithKick supplies it.
    for (float bar = WavyBeat; bar < CreditBeat - 2; bar += 4) {
        if (bar > WavyBeat)
            kick(b, bar);
        kick(b, bar + 1.5f, 0.5f);
        kick(b, bar + 2.5f, 0.75f);
        snare(b, bar + 2, 0.5f);
        for (float beat = bar; beat < bar + 4; beat += 0.5f)
            hat(b, beat + 0.5f, beat == bar + 3.0f, 0.09f);
    }
    const std::vector<MelodyNote> melody = {
        {0, D5, 2},       {2, F5, 1},  {3, E5, 1},   {4, A5, 2},  {6, E5, 2},  {8, F5, 1.5f},
        {9.5f, G5, 0.5f}, {10, A5, 2}, {12, Gs5, 2}, {14, B5, 1}, {15, E5, 1}, {16, E6, 1.5f}};
    int previous = 0;
    for (const MelodyNote& n : melody) {
        Tone t;
        t.wave = Wave::Triangle;
        t.note = float(n.note);
        // Each note slides in from the pitch of the one before it, over 0.12 s.
        t.glideFrom = previous ? float(previous) : 0.0f;
        t.glideTime = 0.12f;
        t.seconds = seconds(n.length) - 0.02f;
        t.attack = 0.03f;
        t.decay = 0.3f;
        t.sustain = 0.85f;
        t.release = 0.2f;
        t.vibratoCents = 40.0f;
        t.vibratoRate = 5.0f;
        t.vibratoDelay = 0.05f;
        b.lead.add(at(WavyBeat + n.beat), synth::tone(t), 0.32f, 0.1f);
        previous = n.note;
    }
    // Snare roll into the credits, under a reversed cymbal.
    for (float beat = CreditBeat - 2; beat < CreditBeat; beat += 0.25f)
        snare(b, beat, 0.15f + 0.3f * (beat - (CreditBeat - 2)) / 2.0f);
    Sound swell = synth::reversed(synth::crash(b.random, 1.0f));
    // Starting the reversed crash its own length early makes it end exactly on CreditBeat.
    b.drums.add(at(CreditBeat) - swell.size(), swell, 0.22f, 0.2f);
}

// 25 - 40 s: the theme again with everything, a breakdown, and a last chord ringing out.
void creditsOutro(Buses& b) {
    crashWithKick(b, CreditBeat);
    const Chord chords[] = {place(F, CreditBeat, 2),      place(G, CreditBeat + 2, 2),
                            place(Am, CreditBeat + 4, 2), place(C, CreditBeat + 6, 2),
                            place(F, CreditBeat + 8, 2),  place(G, CreditBeat + 10, 2),
                            place(E, CreditBeat + 12, 4)};
    for (const Chord& chord : chords) {
        pad(b, chord, 0.085f, 3000.0f);
        octaveBass(b, chord, 0.42f);
    }
    // The full section runs 16 beats from CreditBeat; the breakdown starts at beat 66.
    const float breakdown = CreditBeat + 16;
    for (float beat = CreditBeat + 1; beat < breakdown; beat += 1)
        kick(b, beat);
    for (float beat = CreditBeat + 1; beat < breakdown; beat += 2) {
        snare(b, beat);
        clap(b, beat, 0.25f);
    }
    for (float beat = CreditBeat; beat < breakdown; beat += 0.5f)
        hat(b, beat + 0.5f, std::fmod(beat, 1.0f) < 0.25f, 0.11f);
    crash(b, CreditBeat + 8, 0.2f);
    heroLead(b, HeroTheme, CreditBeat, 0.22f, true);
    // Both melodies are placed from CreditBeat. The theme covers beats 0 to 7.5 and the answer
    // covers 8 to 15.5, so together they fill the 16 beats before the breakdown.
    heroLead(b, HeroAnswer, CreditBeat, 0.22f, true);

    // Breakdown: pads and a gentle arpeggio, the kick only on the bar.
    crash(b, breakdown, 0.22f);
    const Chord quiet[] = {place(Dm, breakdown, 4), place(E, breakdown + 4, 4)};
    for (const Chord& chord : quiet) {
        pad(b, chord, 0.1f, 1400.0f, true);
        kick(b, chord.beat, 0.7f);
        Tone bass;
        bass.wave = Wave::Saw;
        bass.note = float(chord.root);
        bass.seconds = seconds(chord.length) - 0.1f;
        bass.sustain = 0.8f;
        bass.release = 0.1f;
        bass.cutoff = 400.0f;
        b.bass.add(at(chord.beat), synth::tone(bass), 0.38f);
        int step = 0;
        for (float beat = chord.beat; beat < chord.beat + chord.length; beat += 0.5f, ++step) {
            Tone arp;
            arp.wave = Wave::Triangle;
            // (step*3)%4 walks the arpeggio in the order 0, 3, 2, 1, so it runs downward from the
            // top note.
            arp.note = float(chord.arpeggio[(step * 3) % 4]);
            arp.seconds = 0.2f;
            arp.attack = 0.004f;
            arp.decay = 0.2f;
            arp.sustain = 0.3f;
            arp.release = 0.2f;
            b.music.add(at(beat), synth::tone(arp), 0.2f, step % 2 == 0 ? -0.35f : 0.35f);
            hat(b, beat + 0.5f, false, 0.05f);
        }
    }
    // The riser spans the two beats before FinalBeat.
    b.effects.add(at(FinalBeat - 2), synth::riser(b.random, seconds(2)), 0.1f, -0.2f);

    // The last chord: A minor with the theme's first note on top, left to ring.
    crashWithKick(b, FinalBeat);
    // The last chord lasts 80 - 74 - 1.5 = 4.5 beats.
    const float ring = float(80) - FinalBeat - 1.5f;
    pad(b, place(Am, FinalBeat, ring), 0.11f, 2400.0f);
    Tone bass;
    bass.wave = Wave::Saw;
    bass.note = A1;
    bass.seconds = seconds(ring) - 0.5f;
    bass.decay = 2.0f;
    bass.sustain = 0.5f;
    bass.release = 1.0f;
    bass.cutoff = 380.0f;
    b.bass.add(at(FinalBeat), synth::tone(bass), 0.42f);
    // The closing notes climb A4, E5, A5, with the last held for 2.5 beats over the chord.
    heroLead(b, {{0, A4, 1.0f}, {1, E5, 1.0f}, {2, A5, 2.5f}}, FinalBeat, 0.2f, true);
}

} // namespace

namespace song {

StereoBuffer render() {
    // The sections run in timeline order. They share b.random, so changing this order changes the
    // noise in every drum.
    Buses b;
    intro(b);
    heroic(b);
    robotic(b);
    wavy(b);
    creditsOutro(b);

    StereoBuffer master(TotalFrames);
    master.mix(b.drums, 1.0f);
    master.mix(b.bass, 1.0f);
    master.mix(b.music, 1.0f);
    master.mix(b.lead, 1.0f);
    master.mix(b.effects, 1.0f);

    // The delayed lead is mixed into the master and also fed, more quietly, into the reverb send.
    StereoBuffer leadEcho = synth::pingPongDelay(b.lead, seconds(0.75f), 0.35f);
    master.mix(leadEcho, 0.3f);
    // The send is a weighted sum of the buses passed through one reverb, whose output is added to
    // the master.
    StereoBuffer send(TotalFrames);
    send.mix(b.music, 0.5f);
    send.mix(b.lead, 0.35f);
    send.mix(leadEcho, 0.2f);
    send.mix(b.drums, 0.08f);
    master.mix(synth::reverb(send, 0.86f, 0.3f), 1.0f);
    // The high-pass works on the master in place.
    synth::highPass(master, 28.0f);

    // A gentle soft knee keeps the drum peaks from dictating the level, then the whole mix
    // is scaled to peak at -1.6 dBFS so the encoder's overshoot (about half a dB) cannot clip.
    float peak = master.peak();
    // drive sends the loudest sample into tanh at 1.2, which gives about 0.83. Quieter samples
    // stay nearly linear.
    float drive = 1.2f / peak;
    for (size_t i = 0; i < master.frames(); ++i) {
        master.left[i] = std::tanh(master.left[i] * drive);
        master.right[i] = std::tanh(master.right[i] * drive);
    }
    // The very end fades to silence.
    size_t fade = size_t(1.5f * float(SampleRate));
    for (size_t i = 0; i < fade; ++i) {
        float gain = float(i) / float(fade);
        master.left[TotalFrames - 1 - i] *= gain;
        master.right[TotalFrames - 1 - i] *= gain;
    }
    // target is 10^(-1.6/20), about 0.832. The fade and the soft clip have changed the peak, so it
    // is measured again before scaling.
    float target = float(std::pow(10.0, -1.6 / 20.0));
    float scale = target / master.peak();
    for (size_t i = 0; i < master.frames(); ++i) {
        master.left[i] *= scale;
        master.right[i] *= scale;
    }
    return master;
}

} // namespace song
