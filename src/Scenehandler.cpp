/*
 * Keeps the scene list sorted by start time and runs the main loop. Each pass of run checks stop
 * signals, then a pending end request, then takes one SDL event; a frame is drawn only when no
 * event is queued. A frame is the frame-start hook, renderFrame (the front scene's init on the
 * first frame, then its update) and present (swap, then a GL error check). Seeks and pauses go
 * through stepForward, stepBack and togglePause, which move the timer and the music together.
 */
#include "Scenehandler.h"

#include "Core.h"
#include "Debug.h"
#include "Music.h"
#include "Scene.h"
#include "StopSignals.h"
#include "Timer.h"
#include "XConnection.h"

#include <GL/gl.h>

Scenehandler::Scenehandler() {}

Scenehandler::~Scenehandler() {
    for (SceneDesc* desc : scenes)
        delete desc;
}

void Scenehandler::addScene(unsigned startTime, unsigned duration, Scene* scene) {
    SceneDesc* desc = new SceneDesc(scene, startTime, startTime + duration);
    // A start strictly later than the last one is appended. Otherwise the scan stops at the first
    // scene whose start is not smaller, so it never passes the end. Example: with starts 0 and
    // 500, a new 500 goes before the old 500.
    if (scenes.empty() || scenes.back()->startTime < startTime) {
        scenes.push_back(desc);
    } else {
        auto at = scenes.begin();
        while ((*at)->startTime < startTime)
            ++at;
        scenes.insert(at, desc);
    }
    rzDebug() << "Added new scene. Starttime: " << startTime << ", duration: " << duration << endl;
}

int Scenehandler::run() {
    if (scenes.empty()) {
        rzError() << "No scenes. Lol, vornix!" << endl;
        return 1;
    }
    rzDebug() << "Starting main loop" << endl;
    rzDebug() << "Scene list:" << endl;
    for (unsigned i = 0; i < scenes.size(); ++i) {
        rzDebug() << "  " << i << "\tstarttime: " << scenes[i]->startTime
                  << ", endtime: " << scenes[i]->endTime << endl;
    }

    timer = Core::getInstance()->getTimer();
    Core::getInstance()->getMusic()->start();
    timer->restart();

    for (;;) {
        if (StopSignals::received()) {
            rzDebug() << StopSignals::receivedName() << " received. Exiting..." << endl;
            return StopSignals::exitStatus();
        }
        if (endPending) {
            rzDebug() << "The demo ended the run with status " << endStatus << endl;
            return endStatus;
        }
        // One event per pass, then back to the checks. A burst of key repeats is therefore handled
        // in full before the next frame is drawn.
        if (SDL_PollEvent(&event)) {
            if (handleEvent())
                return 0;
            continue;
        }
        drawFrame();
    }
}

bool Scenehandler::handleEvent() {
    if (event.type == SDL_QUIT) {
        rzDebug() << "SDL_QUIT received. Exiting..." << endl;
        return true;
    }
    if (event.type != SDL_KEYDOWN)
        return false;

    switch (event.key.keysym.sym) {
    case SDLK_ESCAPE:
        rzDebug() << "Escape pressed. Exiting..." << endl;
        return true;
    case SDLK_SPACE:
        togglePause();
        break;
    case SDLK_f:
        SDL_WM_ToggleFullScreen(Core::getInstance()->getScreenPointer());
        XConnection::fitFullScreen();
        break;
    case SDLK_UP:
        stepForward(1000);
        break;
    case SDLK_DOWN:
        stepBack(1000);
        break;
    case SDLK_RIGHT:
        stepForward(100);
        break;
    case SDLK_LEFT:
        stepBack(100);
        break;
    case SDLK_PAGEUP:
        stepForward(10000);
        break;
    case SDLK_PAGEDOWN:
        stepBack(10000);
        break;
    default:
        // The list is not empty here, because run returned early for an empty list before polling
        // any event.
        scenes.front()->scene->keyPressed(event.key.keysym.sym);
        break;
    }
    return false;
}

void Scenehandler::requestEnd(int status) {
    if (endPending)
        return;
    // Only the first request sets the status; later calls return above without changing it.
    endPending = true;
    endStatus = status;
}

// The timer and the music each move from their own position.
void Scenehandler::stepForward(unsigned ms) {
    timer->forward(ms);
    Music* music = Core::getInstance()->getMusic();
    music->seek(music->getTime() + ms);
}

// Near the start the unsigned difference wraps; the music clamps such targets to 0.
void Scenehandler::stepBack(unsigned ms) {
    timer->rewind(ms);
    Music* music = Core::getInstance()->getMusic();
    music->seek(music->getTime() - ms);
}

void Scenehandler::togglePause() {
    timer->pause();
    Core::getInstance()->getMusic()->pause();
    paused = !paused;
}

void Scenehandler::setPaused(bool pause) {
    if (pause != paused)
        togglePause();
}

void Scenehandler::seekTo(unsigned musicMs) {
    // The difference is taken from the music's position, not the timer's. Example: music at 3000
    // and a target of 1200 calls stepBack(1800), which rewinds the timer by 1800 as well.
    const unsigned now = Core::getInstance()->getMusic()->getTime();
    if (musicMs > now)
        stepForward(musicMs - now);
    else if (musicMs < now)
        stepBack(now - musicMs);
}

void Scenehandler::drawFrame() {
    if (frameStart)
        frameStart();
    renderFrame();
    present();
}

void Scenehandler::renderFrame() {
    glClear(GL_COLOR_BUFFER_BIT);
    if (scenes.empty())
        return;
    Scene* front = scenes.front()->scene;
    // The flag is set once and never cleared, so only the scene that is in front on the first
    // frame is ever initialised.
    if (!initialised) {
        front->init();
        initialised = true;
    }
    front->update();
}

void Scenehandler::present() {
    SDL_GL_SwapBuffers();
    // Each call to glGetError returns and clears a single error flag. Other flags still set stay
    // pending until a later frame reads them.
    glError = glGetError();
    if (glError != 0)
        rzWarning() << "GL error: " << glError << endl;
}
