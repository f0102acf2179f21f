#include "DemoSetup.h"

#include "Core.h"
#include "DemoDefinition.h"
#include "Scenehandler.h"
#include "TestScene.h"

#include <vector>

EngineSetup demoEngineSetup(DemoWindow window, MusicMode music) {
    EngineSetup setup;
    setup.caption = demodef::name;
    setup.width = demodef::width;
    setup.height = demodef::height;
    setup.bpp = demodef::bpp;
    setup.fullscreen = window == DemoWindow::FullScreen;
    setup.musicPath = demodef::musicPath;
    setup.music = music;
    return setup;
}

TestScene* addDemoScene() {
    // Held here until the process ends, so that it stays reachable after Core::deinit has freed
    // the scene list (and a leak checker does not count it lost).
    static auto* kept = new std::vector<TestScene*>();
    TestScene* scene = new TestScene();
    kept->push_back(scene);
    Core::getInstance()->getSceneHandler()->addScene(demodef::sceneStartMs,
                                                     demodef::sceneDurationMs, scene);
    return scene;
}
