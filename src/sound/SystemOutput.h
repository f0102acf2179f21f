// The platform's own clocked output, tried first: the one that knows from the system when each
// sample is heard (a sound server on Linux, PulseOutput; WASAPI on Windows, WasapiOutput). Each
// platform's output defines it in its own file, chosen by the build. Called by SoundSystem only.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

// Null, with the reason in whyNot, when the system has no such output to give.
std::unique_ptr<SoundOutput> openSystemOutput(OutputMixer& mixer, int rate, std::string& whyNot);
