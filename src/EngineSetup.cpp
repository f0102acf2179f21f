/*
 * Copies each EngineSetup field onto the Core singleton. It calls initDemo last, after every
 * setting is in place.
 */
#include "EngineSetup.h"

#include "Core.h"

void startEngine(const EngineSetup& setup) {
    Core* core = Core::getInstance();
    core->setDemoName(setup.caption);
    core->setDemoResolution(setup.width, setup.height);
    core->setDemoBpp(setup.bpp);
    core->setDemoFullscreen(setup.fullscreen);
    core->setDemoMusic(setup.musicPath, setup.music);
    core->initDemo();
}
