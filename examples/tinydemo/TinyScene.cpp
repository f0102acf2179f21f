#include "TinyScene.h"

#include "Core.h"
#include "Music.h"
#include "Scenehandler.h"

TinyScene::TinyScene(const DemoDescription& demo)
    : tuning(demo.syncPath, static_cast<int>(demo.width), static_cast<int>(demo.height)),
      title(tuning.syncFile(), demo.picturePaths.front()), fadeIn(1.0f, 0.0f), fadeOut(0.0f, 1.0f) {
    add(0, demo.endMs, &title); // up to the end: draws the last frame
    // Added after the title: drawn over it.
    add(0, 1500, &fadeIn);
    add(demo.endMs - 1500, demo.endMs, &fadeOut);
    endAt(demo.endMs, demo.endStatus);
}

void TinyScene::update() {
    tuning.poll();
    drawAt(Core::getInstance()->getMusic()->getTime());
    if (!Core::getInstance()->getSceneHandler()->endRequested())
        tuning.draw();
}

void TinyScene::keyPressed(SDLKey key) {
    tuning.keyPressed(key);
}
