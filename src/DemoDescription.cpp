#include "DemoDescription.h"

#include "Core.h"
#include "Debug.h"
#include "Scene.h"
#include "Scenehandler.h"
#include "StopSignals.h"

#include <cstdlib>

namespace {
const int noWindowStatus = 3;
}

EngineSetup demoEngineSetup(const DemoDescription& demo, DemoWindow window, MusicMode music) {
    EngineSetup setup;
    setup.caption = demo.caption;
    setup.width = demo.width;
    setup.height = demo.height;
    setup.bpp = demo.bpp;
    setup.fullscreen = window == DemoWindow::FullScreen;
    setup.musicPath = demo.musicPath;
    setup.music = music;
    return setup;
}

Scene* addDescribedScene(const DemoDescription& demo) {
    // Held here until the process ends, so that it stays reachable after Core::deinit has freed
    // the scene list (and a leak checker does not count it lost).
    static auto* kept = new std::vector<Scene*>();
    Scene* scene = demo.makeScene();
    kept->push_back(scene);
    const unsigned listed = demo.listedDurationMs != 0 ? demo.listedDurationMs : demo.endMs;
    Core::getInstance()->getSceneHandler()->addScene(0, listed, scene);
    return scene;
}

int playDemo(const DemoDescription& demo) {
    // First, so that a signal during start-up and loading ends the run as well.
    StopSignals::install();
    Core* core = Core::getInstance();
    const DemoWindow window = demo.fullscreen ? DemoWindow::FullScreen : DemoWindow::Windowed;
    startEngine(demoEngineSetup(demo, window, MusicMode::Live));
    if (core->getScreenPointer() == nullptr) {
        rzFatal() << "No display to show the demo on: run it under xvfb-run or set DISPLAY" << endl;
        core->deinit();
        return noWindowStatus;
    }
    addDescribedScene(demo);
    int result = core->run();
    core->deinit();
#ifdef __EMSCRIPTEN__
    // In the browser main returns long after its first yield, to nobody: end the program here so
    // that the page learns the status.
    exit(result);
#endif
    return result;
}
