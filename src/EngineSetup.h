// EngineSetup: the engine's start-up in one call, as the demo's entry point does it: the settings
// on Core, then the music (before any window exists), then the window and its OpenGL state. For
// programs on the engine (the demo, tools, tests, benchmarks) that differ only in the caption,
// the size, full screen or not, and live or offline music. Failures are logged as Core logs
// them: a missing music file leaves silent music, a failed window leaves no screen
// (Core::getScreenPointer() is then null).
//
//     EngineSetup setup;
//     setup.caption = "my tool";
//     setup.musicPath = "data/song.ogg";
//     startEngine(setup);          // then make scenes, addScene, Core::run, Core::deinit
#pragma once

#include "Music.h"

#include <string>

struct EngineSetup {
    std::string caption;
    unsigned width = 640;
    unsigned height = 480;
    unsigned bpp = 16;
    bool fullscreen = false;
    std::string musicPath;
    MusicMode music = MusicMode::Live;
};

// Call once per process: Core keeps the first music and window.
void startEngine(const EngineSetup& setup);
