// Scenehandler: the scene list, kept in ascending start time, and the main loop. Owned by Core.
// Only the front scene (smallest start time) is ever initialised and drawn, and it receives the
// keys the loop does not use itself (Scene::keyPressed); scenes are never deleted or
// de-initialised here. A demo with several parts puts them on a Timeline, itself one scene.
#pragma once

#include "SceneDesc.h"

#include <SDL.h>
#include <functional>
#include <vector>

class Scene;
class Timer;

class Scenehandler {
public:
    Scenehandler();
    ~Scenehandler();

    // Among equal start times the scene added last comes first.
    void addScene(unsigned startTime, unsigned duration, Scene* scene);

    // Runs until Escape or window close (returns 0), a stop signal (returns 128 + its number,
    // see StopSignals) or a scene's requestEnd (returns its status); returns 1 at once for an
    // empty list. Needs Core's timer, music and window.
    int run();

    // Ends the run cleanly from inside a frame: run returns status once the frame being drawn
    // has been shown, and the program goes through its normal shut-down (Core::deinit). The
    // first request wins; a request before run ends the run before its first frame.
    void requestEnd(int status);
    bool endRequested() const { return endPending; }

    // One frame of the main loop, in two halves so that a caller can read the picture back in
    // between (capture, tests, benchmarks draw exactly what the demo draws). renderFrame clears
    // the colour buffer, initialises the front scene on the first frame and updates it; with no
    // scene it only clears. present swaps the buffers and logs a pending GL error.
    void renderFrame();
    void present();

    // The clock as the keys move it, for a remote control (the Rocket editor's link): a seek to
    // a music position goes the seek keys' way (timer and music each by the difference), and a
    // pause or resume is Space's.
    void seekTo(unsigned musicMs);
    void setPaused(bool pause);
    bool isPaused() const { return paused; }
    // Runs at the start of every frame of run, before the scene draws.
    void setFrameStart(std::function<void()> hook) { frameStart = std::move(hook); }

private:
    // Returns true when the event asks the loop to end.
    bool handleEvent();
    void drawFrame();
    void stepForward(unsigned ms);
    void stepBack(unsigned ms);
    void togglePause();

    std::vector<SceneDesc*> scenes;
    SDL_Event event;
    Timer* timer = nullptr;
    unsigned glError = 0;
    bool initialised = false;
    bool endPending = false;
    int endStatus = 0;
    bool paused = false;
    std::function<void()> frameStart;
};
