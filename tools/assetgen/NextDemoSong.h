// The next demo's music: 26 seconds at 120 beats per minute in three sections of 16 beats that
// change where its parts change (8 and 16 s): a calm dawn of pads, a groove with the title, and a
// full night section under the scroller, whose last chord rings out past the demo's end (24 s).
#pragma once

#include "Synth.h"

namespace nextsong {

constexpr int SampleRate = synth::SampleRate;
constexpr float LengthSeconds = 26.0f;

// The finished stereo mix, peaking at -1.6 dBFS.
StereoBuffer render();

} // namespace nextsong
