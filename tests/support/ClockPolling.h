// Polls a sound system's play position for the sound tests: every millisecond for a while,
// failing the current test on any backward step. Returns the last reading.
#pragma once

#include "SoundSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

inline unsigned pollMonotonic(SoundSystem& sound, SoundStream* stream, unsigned forMs) {
    unsigned previous = sound.getTimeMs(stream);
    Uint32 until = SDL_GetTicks() + forMs;
    while (SDL_GetTicks() < until) {
        SDL_Delay(1);
        unsigned now = sound.getTimeMs(stream);
        EXPECT_GE(now, previous) << "clock went backwards";
        previous = now;
    }
    return previous;
}
