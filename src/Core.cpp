#include "Core.h"

#include "Debug.h"
#include "Music.h"
#include "SDLWindow.h"
#include "Scenehandler.h"
#include "Timer.h"
#include "XConnection.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <cstdlib>

Core* Core::pinstance = nullptr;

Core* Core::getInstance() {
    if (pinstance == nullptr) {
        pinstance = new Core();
        // A process may end without deinit (the demo ends itself with exit from inside a frame):
        // the sound device and the display are still released then.
        std::atexit(releaseAtExit);
    }
    return pinstance;
}

Core::Core() {
    timer = new Timer();
    sceneHandler = new Scenehandler();
}

void Core::setDemoMusic(std::string fileName, MusicMode mode) {
    if (music != nullptr) {
        rzError() << "Core::music not NULL" << endl;
        return;
    }
    music = new Music(fileName.c_str(), mode);
}

void Core::initDemo() {
    rzDebug() << "initDemo()" << endl;
    window = new SDLWindow(demoName.c_str(), demoResX, demoResY, demoBpp, demoFullscreen);
    XConnection::addLossHook(releaseSound);

    glClearColor(0.0f, 0.0f, 0.2f, 0.0f);
    glViewport(0, 0, demoResX, demoResY);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(demoResX) / static_cast<double>(demoResY), 0.1,
                   1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Blending itself is left to the scenes.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
}

int Core::run() {
    return sceneHandler->run();
}

void Core::endRun(int status) {
    sceneHandler->requestEnd(status);
}

void Core::deinit() {
    rzDebug() << "deinit()" << endl;
    delete sceneHandler;
    sceneHandler = nullptr;
    // The sound layer closes before SDL is shut down with the window.
    delete music;
    music = nullptr;
    delete window;
    window = nullptr;
    delete timer;
    timer = nullptr;
    rzDebug() << "Sound device and window released" << endl;
}

void Core::releaseAtExit() {
    if (pinstance == nullptr)
        return;
    releaseSound();
    // SDL's shut-down would wait forever on a broken display connection.
    if (XConnection::lost())
        return;
    delete pinstance->window;
    pinstance->window = nullptr;
}

void Core::releaseSound() {
    if (pinstance == nullptr || pinstance->music == nullptr)
        return;
    delete pinstance->music;
    pinstance->music = nullptr;
    rzDebug() << "Sound device released" << endl;
}

SDL_Surface* Core::getScreenPointer() {
    return window ? window->getScreenPointer() : nullptr;
}
