#include "NextDemoScene.h"

#include "Core.h"
#include "Debug.h"
#include "Music.h"
#include "MusicChannel.h"
#include "NextDemoAssets.h"
#include "Projection.h"
#include "Scenehandler.h"

#include <GL/gl.h>
#include <algorithm>

NextDemoScene::NextDemoScene(const DemoDescription& demo)
    : sync(demo.syncPath), pictures(demo.picturePaths),
      overlay(static_cast<int>(Core::getInstance()->getDemoResX()),
              static_cast<int>(Core::getInstance()->getDemoResY())),
      music(musicchannel::make(demo.musicPath)),
      dawn(sync, *pictures.get(nextdemo::Dawn), distort),
      backdrop(nextdemo::backdropPath, &sync.getTracks()),
      lattice(sync, *pictures.get(nextdemo::Lattice)), night(sync, *pictures.get(nextdemo::Night)) {
    backdrop.setMusicChannel(0, music);
    backdrop.prepare(); // compiled now: the lattice's first frame does not wait for it
    add(nextdemo::dawnMs, nextdemo::latticeMs, &dawn);
    // Under the lattice: added before it.
    add(nextdemo::latticeMs, nextdemo::nightMs, &backdrop);
    add(nextdemo::latticeMs, nextdemo::nightMs, &lattice);
    add(nextdemo::nightMs, nextdemo::endMs, &night); // up to the end: draws the last frame
    endAt(demo.endMs, demo.endStatus);
}

NextDemoScene::~NextDemoScene() {
    musicchannel::release(music);
}

void NextDemoScene::update() {
    sync.poll();
    pictures.poll();
    const unsigned musicMs = Core::getInstance()->getMusic()->getTime();
    drawAt(musicMs);
    if (Core::getInstance()->getSceneHandler()->endRequested())
        return;
    drawFade(musicMs);
    overlay.draw(musicMs, sync.getTracks());
}

void NextDemoScene::keyPressed(SDLKey key) {
    if (key == SDLK_TAB)
        overlay.toggle();
    // The overlay's readout into the log, to copy values from (and for scripts to read).
    if (key == SDLK_v) {
        const unsigned musicMs = Core::getInstance()->getMusic()->getTime();
        for (const std::string& line : TuningOverlay::lines(musicMs, sync.getTracks()))
            rzDebug() << "Tuning values: " << line << endl;
    }
}

void NextDemoScene::drawFade(unsigned musicMs) {
    const float fade = sync.value("fade", musicMs, 1.0f);
    if (fade >= 1.0f)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    projection::pushUnitOrtho();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(0.0f, 0.0f, 0.0f, std::min(1.0f, 1.0f - fade));
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    projection::pop();
    glPopAttrib();
}
