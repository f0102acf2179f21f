// NextDemoAssets: the next demo's caption, files and part times as plain constants, shared by
// the demo (NextDemo.cpp) and the asset generator (which links none of the engine). Every path
// is relative to the working directory: the demo runs from the repository root.
#pragma once

namespace nextdemo {

constexpr const char* caption = "TIRV Next";
constexpr const char* musicPath = "data/nextdemo/music.ogg";
// The sync tracks beside the demo's sources: edited while it runs.
constexpr const char* syncPath = "examples/nextdemo/nextdemo.sync";
// The shader under the lattice, beside the sources too: edited while it runs.
constexpr const char* backdropPath = "examples/nextdemo/backdrop.frag";

enum Picture { Dawn, Lattice, Night, PictureCount };
constexpr const char* picturePaths[PictureCount] = {
    "data/nextdemo/dawn.png",
    "data/nextdemo/lattice.png",
    "data/nextdemo/night.png",
};

// The three parts, by music position (the music's sections change here too), and the end: the
// frame at endMs is the last drawn, then the demo ends with exit status 0.
constexpr unsigned dawnMs = 0;
constexpr unsigned latticeMs = 8000;
constexpr unsigned nightMs = 16000;
constexpr unsigned endMs = 24000;

// The music's tempo (the generator writes it at this tempo), and the Rocket editor's grid: four
// rows a beat, a row every 125 ms, so the hats on every half beat fall on every other row.
constexpr unsigned beatsPerMinute = 120;
constexpr unsigned rowsPerBeat = 4;

} // namespace nextdemo
