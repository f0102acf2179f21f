// DemoSetup: the TIRV demo as a DemoDescription, for its entry point and for tools, tests and
// benchmarks that must show exactly the demo: its engine settings (from DemoDefinition.h) with
// the window and music a caller chooses, and its scene on the timeline.
//
//     EngineSetup setup = demoEngineSetup(DemoWindow::Windowed, MusicMode::Offline);
//     setup.caption = "TIRV capture";   // never "TIRV": scripts find the demo's window by it
//     startEngine(setup);
//     TestScene* scene = addDemoScene();
#pragma once

#include "DemoDescription.h"

class TestScene;

// The demo: caption, screen, music, pictures and end from DemoDefinition.h, and its TestScene.
const DemoDescription& tirvDemo();

// The demo's caption, resolution, depth and music, windowed or full screen, live or offline.
EngineSetup demoEngineSetup(DemoWindow window, MusicMode music);

// Makes the demo's scene and adds it to Core's scene handler where the demo puts it. Needs the
// window (the scene loads its textures at construction). The scene is never freed, and stays
// reachable until the process ends.
TestScene* addDemoScene();
