// The demo's entry point: configures the engine with compiled-in settings (DemoDefinition.h),
// runs the main loop and shuts down. Arguments are ignored.
// Exit status: 0 Escape or window closed, 1 the demo's end (or no scenes), 3 no window could be
// opened (no display), 4 the display was lost during the run (XConnection), 128 + n after
// signal n (SIGINT, SIGTERM or SIGHUP; StopSignals).
#include "Core.h"
#include "Debug.h"
#include "DemoSetup.h"
#include "StopSignals.h"

#include <SDL.h>
#include <cstdlib>

namespace {
const int noWindowStatus = 3;
}

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // First, so that a signal during start-up and loading ends the run as well.
    StopSignals::install();
    Core* core = Core::getInstance();
    startEngine(demoEngineSetup(DemoWindow::FullScreen, MusicMode::Live));
    if (core->getScreenPointer() == nullptr) {
        rzFatal() << "No display to show the demo on: run it under xvfb-run or set DISPLAY" << endl;
        core->deinit();
        return noWindowStatus;
    }

    // Made after initDemo: loading its textures needs the GL context. Never deleted: it lives
    // until the process ends.
    addDemoScene();

    int result = core->run();
    core->deinit();
#ifdef __EMSCRIPTEN__
    // In the browser main returns long after its first yield, to nobody: end the program here so
    // that the page learns the status.
    exit(result);
#endif
    return result;
}
