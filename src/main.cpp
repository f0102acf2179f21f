// The demo's entry point: configures the engine with compiled-in settings, runs the main loop
// and shuts down. Arguments are ignored.
#include "Core.h"
#include "Scenehandler.h"
#include "TestScene.h"

#include <SDL.h>
#include <cstdlib>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    Core* core = Core::getInstance();
    core->setDemoName("TIRV");
    core->setDemoResolution(640, 480);
    core->setDemoBpp(16);
    core->setDemoFullscreen(true);
    core->setDemoMusic("data/ogg.ogg.ogg.ogg");
    core->initDemo();

    // Made after initDemo: loading its textures needs the GL context. Never deleted: it lives
    // until the process ends. Static, so that it stays held rather than lost once main returns.
    static TestScene* scene = new TestScene();
    core->getSceneHandler()->addScene(0, 5000, scene);

    int result = core->run();
    core->deinit();
#ifdef __EMSCRIPTEN__
    // In the browser main returns long after its first yield, to nobody: end the program here so
    // that the page learns the status.
    exit(result);
#endif
    return result;
}
