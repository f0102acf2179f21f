// DemoDefinition: what the demo is, in one place: its caption, screen, music, pictures and where
// its timeline ends. Plain constants with no code behind them, so that the entry point, the scene,
// the asset generator, the capture tool, the tests and the benchmarks all read the same values
// (the generator includes this header without linking any of the engine).
#pragma once

namespace demodef {

constexpr const char* name = "TIRV";
constexpr unsigned width = 640;
constexpr unsigned height = 480;
// Colour depth, which also sets the depth-buffer size the window asks for.
constexpr unsigned bpp = 16;
constexpr bool fullscreen = true;

// Every asset path is relative to the working directory: the demo runs from the repository root.
constexpr const char* musicPath = "data/ogg.ogg.ogg.ogg";

// The demo's pictures, in the order the scene loads them (the order its files are opened in).
enum Picture {
    Mormora,
    Television,
    Macgyver,
    Gold,
    Rafting,
    Robot1,
    Robot2,
    Credz,
    Arg,
    Tapete,
    Somvist,
    PictureCount
};
constexpr const char* picturePaths[PictureCount] = {
    "data/mormora_di_har_pikk.png",
    "data/tv.png",
    "data/macgyver1.png",
    "data/quofel_gold_640_3.png",
    "data/rafting_yo_mofos_get_down_aight.png",
    "data/robot1.png",
    "data/robot2.png",
    "data/credz.png",
    "data/arg.png",
    "data/tapete01.png",
    "data/somvist.png",
};

// The scene's place on the scene list and the music position past which it ends the process
// (exit status 1): the last frame drawn is at endMs, the first at a position beyond it ends.
// The 5000 ms span is only what the scene list logs: the loop draws the front scene whatever
// the time, and TestScene keeps its own timeline. A demo of several parts puts them on a
// Timeline (Timeline.h) instead.
constexpr unsigned sceneStartMs = 0;
constexpr unsigned sceneDurationMs = 5000;
constexpr unsigned endMs = 32000;

} // namespace demodef
