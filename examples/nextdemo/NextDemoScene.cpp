#include "NextDemoScene.h"

#include "Core.h"
#include "Fade.h"
#include "Music.h"
#include "NextDemoAssets.h"
#include "Scenehandler.h"

NextDemoScene::NextDemoScene(const DemoDescription& demo)
    : tuning(demo.syncPath, static_cast<int>(Core::getInstance()->getDemoResX()),
             static_cast<int>(Core::getInstance()->getDemoResY())),
      pictures(demo.picturePaths), dawn(tuning.syncFile(), *pictures.get(nextdemo::Dawn), distort),
      lattice(tuning.syncFile(), *pictures.get(nextdemo::Lattice)),
      night(tuning.syncFile(), *pictures.get(nextdemo::Night)) {
    add(nextdemo::dawnMs, nextdemo::latticeMs, &dawn);
    add(nextdemo::latticeMs, nextdemo::nightMs, &lattice);
    add(nextdemo::nightMs, nextdemo::endMs, &night); // up to the end: draws the last frame
    endAt(demo.endMs, demo.endStatus);
}

void NextDemoScene::update() {
    tuning.poll();
    pictures.poll();
    const unsigned musicMs = Core::getInstance()->getMusic()->getTime();
    drawAt(musicMs);
    if (Core::getInstance()->getSceneHandler()->endRequested())
        return;
    drawFade(musicMs);
    tuning.draw();
}

void NextDemoScene::keyPressed(SDLKey key) {
    tuning.keyPressed(key);
}

void NextDemoScene::drawFade(unsigned musicMs) {
    Fade::cover(1.0f - tuning.value("fade", musicMs, 1.0f));
}
