// The demo's entry point: configures the engine with compiled-in settings (DemoDefinition.h),
// runs the main loop and shuts down. Arguments are ignored.
#include "Core.h"
#include "DemoSetup.h"

#include <SDL.h>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    Core* core = Core::getInstance();
    startEngine(demoEngineSetup(DemoWindow::FullScreen, MusicMode::Live));

    // Made after initDemo: loading its textures needs the GL context. Never deleted: it lives
    // until the process ends.
    addDemoScene();

    int result = core->run();
    core->deinit();
    return result;
}
