// The platform's own clocked output, tried first: the one that knows from the system when each
// sample is heard (a sound server on Linux, PulseOutput; WASAPI on Windows, WasapiOutput). Each
// platform's output defines it in its own file, chosen by the build. Called by SoundSystem only.
#pragma once

#include "SoundOutput.h"

#include <memory>
#include <string>

// Why there is no system output. unresponsive: the system took the connection and then never
// answered (a hung sound server), so the fallbacks must not wait on the same system.
struct SystemOutputFailure {
    std::string why;
    bool unresponsive = false;
};

// Null, with the reason in failure, when the system has no such output to give.
std::unique_ptr<SoundOutput> openSystemOutput(OutputMixer& mixer, int rate,
                                              SystemOutputFailure& failure);
