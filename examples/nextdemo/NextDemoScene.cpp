/*
 * Builds the timeline's parts over the shared tuning, pictures and distortion grid, schedules them
 * by music time, and each frame polls for edits, then draws the parts, the fade and the overlay.
 */
#include "NextDemoScene.h"

#include "Core.h"
#include "Fade.h"
#include "Music.h"
#include "MusicChannel.h"
#include "NextDemoAssets.h"
#include "Scenehandler.h"

// Members initialise in declaration order (tuning, pictures, distort, music, then the parts), so
// each part's references point to members that are already built.
NextDemoScene::NextDemoScene(const DemoDescription& demo)
    : tuning(demo.syncPath, static_cast<int>(Core::getInstance()->getDemoResX()),
             static_cast<int>(Core::getInstance()->getDemoResY())),
      pictures(demo.picturePaths), music(musicchannel::make(demo.musicPath)),
      dawn(tuning.syncFile(), *pictures.get(nextdemo::Dawn), distort),
      backdrop(nextdemo::backdropPath, &tuning.syncFile().getTracks()),
      lattice(tuning.syncFile(), *pictures.get(nextdemo::Lattice)),
      night(tuning.syncFile(), *pictures.get(nextdemo::Night)) {
    backdrop.setMusicChannel(0, music);
    backdrop.prepare(); // compiled now: the lattice's first frame does not wait for it
    add(nextdemo::dawnMs, nextdemo::latticeMs, &dawn);
    // Under the lattice: added before it.
    add(nextdemo::latticeMs, nextdemo::nightMs, &backdrop);
    add(nextdemo::latticeMs, nextdemo::nightMs, &lattice);
    add(nextdemo::nightMs, nextdemo::endMs, &night); // up to the end: draws the last frame
    endAt(demo.endMs, demo.endStatus);
}

// Releases the channel made by musicchannel::make in the constructor.
NextDemoScene::~NextDemoScene() {
    musicchannel::release(music);
}

void NextDemoScene::update() {
    tuning.poll();
    pictures.poll();
    const unsigned musicMs = Core::getInstance()->getMusic()->getTime();
    drawAt(musicMs);
    // Once the end is requested, this frame skips the fade and the overlay.
    if (Core::getInstance()->getSceneHandler()->endRequested())
        return;
    drawFade(musicMs);
    tuning.draw();
}

void NextDemoScene::keyPressed(SDLKey key) {
    tuning.keyPressed(key);
}

void NextDemoScene::drawFade(unsigned musicMs) {
    // Cover is one minus the track: fade 1 covers nothing, and fade 0.25 covers 0.75.
    Fade::cover(1.0f - tuning.value("fade", musicMs, 1.0f));
}
