// Core: the engine's one instance, reached through getInstance and never freed. Holds the demo's
// settings and owns the timer and scene handler (from construction), the music (from
// setDemoMusic) and the window (from initDemo) until deinit. Failures are logged, never thrown.
#pragma once

#include "Music.h"

#include <SDL.h>
#include <string>

class Scenehandler;
class SDLWindow;
class Timer;

class Core {
public:
    static Core* getInstance();

    void setDemoName(std::string name) { demoName = name; }
    std::string getDemoName() { return demoName; }
    void setDemoResolution(unsigned width, unsigned height) {
        demoResX = width;
        demoResY = height;
    }
    unsigned getDemoResX() { return demoResX; }
    unsigned getDemoResY() { return demoResY; }
    void setDemoBpp(unsigned bpp) { demoBpp = bpp; }
    unsigned getDemoBpp() { return demoBpp; }
    void setDemoFullscreen(bool fullscreen) { demoFullscreen = fullscreen; }
    bool getDemoFullscreen() { return demoFullscreen; }

    // Opens the music stream; only the first call does anything. Offline music opens no audio
    // device and keeps still at the position last set by seek (frame-exact capture).
    void setDemoMusic(std::string fileName, MusicMode mode = MusicMode::Live);
    // Opens the window and sets the initial OpenGL state. Leaves model-view current. Without a
    // window (no display: getScreenPointer() stays null) the caller should end the run.
    void initDemo();
    // The scene handler's main loop; its result is the process exit status.
    int run();
    // Ends the run from inside a frame, cleanly: run returns status after this frame, and the
    // caller's deinit releases everything as after Escape (Scenehandler::requestEnd).
    void endRun(int status);
    // Frees the scene handler, the music, the window and the timer, in that order, between the
    // log lines "deinit()" and "Sound device and window released".
    // The instance must not be used afterwards.
    void deinit();

    Scenehandler* getSceneHandler() { return sceneHandler; }
    Music* getMusic() { return music; }
    Timer* getTimer() { return timer; }
    // The window's display surface; null while there is no window.
    SDL_Surface* getScreenPointer();

private:
    Core();
    // Registered with atexit by the first getInstance: closes the sound device and shuts SDL
    // down when the process ends without deinit. Does nothing after deinit.
    static void releaseAtExit();
    // Closes the music and with it the sound device; also run when the display is lost
    // (XConnection), where nothing may touch the window.
    static void releaseSound();

    static Core* pinstance;

    std::string demoName;
    unsigned demoResX = 0;
    unsigned demoResY = 0;
    unsigned demoBpp = 0;
    bool demoFullscreen = false;
    Music* music = nullptr;
    SDLWindow* window = nullptr;
    Scenehandler* sceneHandler = nullptr;
    Timer* timer = nullptr;
};
