// DemoDescription: everything a demo program states about itself, once: caption, screen, music,
// pictures, sync file, where it ends and how its scene is made. The demo's entry point plays it
// (playDemo), and the tools take the same value: tirv_add_demo in CMake (examples/CMakeLists.txt)
// gives each demo its program, its frame-exact capture program (runCapture), its browser page
// and its Windows exe from it, and the screenshot, golden-frame, end-to-end and web scripts find
// its window by the caption. A plain value; the scene it makes is never freed. (The same example
// as docs/making-a-demo.md.)
//
//     DemoDescription nextDemo() {
//         DemoDescription demo;
//         demo.caption = "TIRV Next";                 // scripts find the window by it
//         demo.musicPath = "data/nextdemo/music.ogg";
//         demo.picturePaths = {"data/nextdemo/dawn.png", "data/nextdemo/lattice.png",
//                              "data/nextdemo/night.png"};
//         demo.syncPath = "examples/nextdemo/nextdemo.sync";
//         demo.endMs = 24000;                         // the last frame drawn
//         demo.endStatus = 0;
//         demo.makeScene = [demo] { return new NextDemoScene(demo); };   // once the window exists
//         return demo;
//     }
#pragma once

#include "EngineSetup.h"

#include <functional>
#include <string>
#include <vector>

class Scene;

enum class DemoWindow { FullScreen, Windowed };

struct DemoDescription {
    std::string caption;  // the window's title; scripts find the demo's window by it
    unsigned width = 640; // the picture's size in pixels (scaled to the screen when full)
    unsigned height = 480;
    unsigned bpp = 16;      // colour depth; also sets the depth-buffer size asked for
    bool fullscreen = true; // how playDemo opens it (tools open it windowed)
    std::string musicPath;  // relative to the working directory, as every asset
    std::vector<std::string> picturePaths; // in the order the scene loads them
    std::string syncPath;                  // the sync-track file beside the demo, or empty for none
    unsigned endMs = 0;                    // the last music position drawn; the capture stops there
    int endStatus = 1;                     // the exit status of the demo's own end
    // Where the scene list shows the scene; 0 lists it for the whole demo (0 to endMs). The
    // loop draws it either way.
    unsigned listedDurationMs = 0;
    // The music's tempo and the Rocket editor's rows a beat: a row of the editor is
    // 60 / bpm / rowsPerBeat seconds of music (at 120 and 4, 125 ms).
    double bpm = 120.0;
    unsigned rowsPerBeat = 4;
    // Makes the demo's one scene (a Timeline of parts, usually). Called once the window exists:
    // scenes load their textures when made.
    std::function<Scene*()> makeScene;
};

// The engine settings of a demo, windowed or full screen, with live or offline music.
EngineSetup demoEngineSetup(const DemoDescription& demo, DemoWindow window, MusicMode music);

// Makes the demo's scene and adds it to Core's scene list. Needs the window. The scene is never
// freed, and stays reachable until the process ends.
Scene* addDescribedScene(const DemoDescription& demo);

// A demo's whole entry point: stop signals, the engine full screen (or windowed) with live
// music, the scene, the main loop, the shut-down. Returns the exit status: 0 Escape or window
// closed, the demo's endStatus at its end, 3 no display, 4 the display lost, 128 + n after
// signal n.
int playDemo(const DemoDescription& demo);
// The same with the demo's command line (DemoArguments): --rocket [HOST:PORT] links it to the
// Rocket editor (RocketClient), --help gives the usage (status 0); arguments it does not take
// give the usage and status 2.
int playDemo(const DemoDescription& demo, int argc, char** argv);
