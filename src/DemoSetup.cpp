#include "DemoSetup.h"

#include "Core.h"
#include "DemoDefinition.h"
#include "Scenehandler.h"
#include "TestScene.h"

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
    TestScene* scene = new TestScene();
    Core::getInstance()->getSceneHandler()->addScene(demodef::sceneStartMs,
                                                     demodef::sceneDurationMs, scene);
    return scene;
}
