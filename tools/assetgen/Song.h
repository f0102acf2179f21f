// The demo's music: 40 seconds at 120 beats per minute whose sections change exactly where the
// picture changes (6.5, 11, 16 and 25 s are beats 13, 22, 32 and 50): a TV-static intro, a
// heroic theme, a robotic section, a wavy section and a credits reprise that rings out.
#pragma once

#include "Synth.h"

namespace song {

constexpr int SampleRate = synth::SampleRate;
constexpr float BeatsPerMinute = 120.0f;
constexpr float LengthSeconds = 40.0f;

// The finished stereo mix, peaking at -1.6 dBFS.
StereoBuffer render();

} // namespace song
