/*
 * Builds the TIRV demo's DemoDescription once from the demodef constants. It passes that
 * description to the shared DemoDescription helpers for engine settings and scene setup.
 */
#include "DemoSetup.h"

#include "DemoDefinition.h"
#include "TestScene.h"

const DemoDescription& tirvDemo() {
    // A function-local static filled by a lambda on the first call. Every later call returns the
    // same object.
    static const DemoDescription demo = [] {
        DemoDescription described;
        described.caption = demodef::name;
        described.width = demodef::width;
        described.height = demodef::height;
        described.bpp = demodef::bpp;
        described.fullscreen = demodef::fullscreen;
        described.musicPath = demodef::musicPath;
        described.picturePaths.assign(std::begin(demodef::picturePaths),
                                      std::end(demodef::picturePaths));
        described.endMs = demodef::endMs;
        // TestScene ends the process itself past endMs, with this status.
        described.endStatus = 1;
        // Lists the scene for sceneDurationMs (5000) instead of falling back to the whole span up
        // to endMs.
        described.listedDurationMs = demodef::sceneDurationMs;
        described.makeScene = [] { return new TestScene(); };
        return described;
    }();
    return demo;
}

EngineSetup demoEngineSetup(DemoWindow window, MusicMode music) {
    return demoEngineSetup(tirvDemo(), window, music);
}

TestScene* addDemoScene() {
    // The cast holds because this description's makeScene only ever makes a TestScene.
    return static_cast<TestScene*>(addDescribedScene(tirvDemo()));
}
