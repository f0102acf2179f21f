// The scene list and the main loop, driven by real SDL events on a real window.
#include "Core.h"
#include "LogCapture.h"
#include "OneProcessPerCase.h"
#include "Scene.h"
#include "Scenehandler.h"
#include "TestEngine.h"
#include "Timer.h"

#include <GL/gl.h>
#include <functional>
#include <gtest/gtest.h>

// The cases share the engine's one timer and scene list; a space key pressed in one leaves the
// timer paused for the next.
TIRV_ONE_PROCESS_PER_CASE();

namespace {

// A scene that records what the loop does to it and runs a step of the test on each frame.
class ProbeScene : public Scene {
public:
    std::function<void(ProbeScene&, int frame)> onFrame;
    int inits = 0;
    int frames = 0;
    std::vector<SDLKey> keys;

    void init() override {
        Scene::init();
        ++inits;
    }
    void update() override {
        if (onFrame)
            onFrame(*this, frames);
        ++frames;
    }
    void keyPressed(SDLKey key) override { keys.push_back(key); }
    int recordedStartTime() const { return startTime; }
};

void pushKey(SDLKey key, Uint8 type = SDL_KEYDOWN) {
    SDL_Event event = {};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

void pushQuit() {
    SDL_Event event = {};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

Scenehandler* handler() {
    return Core::getInstance()->getSceneHandler();
}

std::vector<std::string> linesStartingWith(const LogCapture& log, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : log.lines())
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    return found;
}

} // namespace

TEST(MainLoop, EmptyListEndsAtOnceWithoutStartingAnything) {
    testengine::start();
    LogCapture log;
    EXPECT_EQ(Core::getInstance()->run(), 1);
    EXPECT_EQ(log.text(), "No scenes. Lol, vornix!\n");
}

TEST(MainLoop, SceneListIsOrderedAndLogged) {
    testengine::start();
    ProbeScene a, b, c, d;
    LogCapture log;
    handler()->addScene(10, 5, &a);
    handler()->addScene(0, 5000, &b);
    handler()->addScene(5, 1, &c);
    handler()->addScene(4294967295u, 2, &d); // end time wraps
    pushQuit();
    EXPECT_EQ(handler()->run(), 0);
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
              (std::vector<std::string>{"Added new scene. Starttime: 10, duration: 5",
                                        "Added new scene. Starttime: 0, duration: 5000",
                                        "Added new scene. Starttime: 5, duration: 1",
                                        "Added new scene. Starttime: 4294967295, duration: 2",
                                        "Starting main loop", "Scene list:"}));
    EXPECT_EQ(lines[6], "  0\tstarttime: 0, endtime: 5000");
    EXPECT_EQ(lines[7], "  1\tstarttime: 5, endtime: 6");
    EXPECT_EQ(lines[8], "  2\tstarttime: 10, endtime: 15");
    EXPECT_EQ(lines[9], "  3\tstarttime: 4294967295, endtime: 1");
    EXPECT_EQ(lines[10], "Music::start()");
    EXPECT_EQ(lines[11].rfind("timeBase set to ", 0), 0u);
    EXPECT_EQ(lines[12], "SDL_QUIT received. Exiting...");
    // Quit was pending before the first frame: nothing was initialised or drawn.
    EXPECT_EQ(b.inits + b.frames, 0);
}

TEST(MainLoop, OnlyTheFrontSceneIsDrawnAndTheLatestOfEqualStartsLeads) {
    testengine::start();
    ProbeScene first, second, later;
    handler()->addScene(0, 5000, &first);
    handler()->addScene(5000, 5000, &later);
    handler()->addScene(0, 100, &second);
    second.onFrame = [](ProbeScene&, int frame) {
        if (frame == 4)
            pushKey(SDLK_ESCAPE);
    };
    LogCapture log;
    EXPECT_EQ(handler()->run(), 0);
    EXPECT_EQ(second.inits, 1);
    EXPECT_EQ(second.frames, 5);
    EXPECT_EQ(first.inits + first.frames + later.inits + later.frames, 0);
    EXPECT_EQ(log.lines().back(), "Escape pressed. Exiting...");
    EXPECT_EQ(linesStartingWith(log, "Scene::init()").size(), 1u);
}

TEST(MainLoop, KeysMoveTheTimerAndIgnoredEventsChangeNothing) {
    testengine::start();
    ProbeScene scene;
    handler()->addScene(0, 5000, &scene);
    scene.onFrame = [](ProbeScene&, int frame) {
        if (frame != 0)
            return;
        pushKey(SDLK_a);
        pushKey(SDLK_UP, SDL_KEYUP);
        pushKey(SDLK_UP);
        pushKey(SDLK_PAGEUP);
        pushKey(SDLK_RIGHT);
        pushKey(SDLK_PAGEDOWN);
        pushKey(SDLK_LEFT);
        pushKey(SDLK_DOWN);
        pushKey(SDLK_ESCAPE);
    };
    LogCapture log;
    EXPECT_EQ(handler()->run(), 0);

    std::vector<std::string> steps;
    for (const std::string& line : log.lines())
        if (line.find("warded to: ") != std::string::npos || line.find("Rewinded to: ") == 0)
            steps.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(steps, (std::vector<std::string>{"Forwarded to", "Forwarded to", "Forwarded to",
                                               "Rewinded to", "Rewinded to", "Rewinded to"}));
    // Net movement: +1000 +10000 +100 -10000 -100 -1000 = 0, so the clock is near real time.
    int now = Core::getInstance()->getTimer()->getTime();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 5000);
}

TEST(MainLoop, SpaceBeforeTheFirstFramePausesTheTimerBeforeInit) {
    testengine::start();
    ProbeScene scene;
    handler()->addScene(0, 5000, &scene);
    scene.onFrame = [](ProbeScene& self, int frame) {
        if (frame == 0) {
            EXPECT_EQ(self.recordedStartTime(), 0);
        }
        if (frame == 3)
            pushKey(SDLK_ESCAPE);
    };
    pushKey(SDLK_SPACE);
    LogCapture log;
    EXPECT_EQ(handler()->run(), 0);
    EXPECT_EQ(linesStartingWith(log, "Music::pause()").size(), 1u);
    SDL_Delay(30);
    EXPECT_EQ(Core::getInstance()->getTimer()->getTime(), 0);
}

// A scene ends the run itself: the frame that asked is shown, no further frame is drawn, pending
// events are not needed, and the status is run's result for the normal shut-down.
TEST(MainLoop, ASceneEndsTheRunCleanlyWithItsStatus) {
    testengine::start();
    ProbeScene scene;
    handler()->addScene(0, 5000, &scene);
    scene.onFrame = [](ProbeScene&, int frame) {
        if (frame == 2) {
            Core::getInstance()->endRun(7);
            Core::getInstance()->endRun(9); // the first request wins
        }
    };
    LogCapture log;
    EXPECT_EQ(Core::getInstance()->run(), 7);
    EXPECT_EQ(scene.frames, 3);
    EXPECT_EQ(log.lines().back(), "The demo ended the run with status 7");
    Core::getInstance()->deinit();
    EXPECT_EQ(log.lines().back(), "Sound device and window released");
}

// Keys the loop has no use for reach the front scene; its own keys do not.
TEST(MainLoop, UnusedKeysReachTheFrontScene) {
    testengine::start();
    ProbeScene front, behind;
    handler()->addScene(0, 5000, &front);
    handler()->addScene(10, 5000, &behind);
    front.onFrame = [](ProbeScene&, int frame) {
        if (frame != 0)
            return;
        pushKey(SDLK_TAB);
        pushKey(SDLK_SPACE);
        pushKey(SDLK_o, SDL_KEYUP);
        pushKey(SDLK_RIGHT);
        pushKey(SDLK_o);
        pushKey(SDLK_ESCAPE);
    };
    EXPECT_EQ(handler()->run(), 0);
    EXPECT_EQ(front.keys, (std::vector<SDLKey>{SDLK_TAB, SDLK_o}));
    EXPECT_TRUE(behind.keys.empty());
}

TEST(MainLoop, WindowCloseReturnsZero) {
    testengine::start();
    ProbeScene scene;
    handler()->addScene(0, 5000, &scene);
    scene.onFrame = [](ProbeScene&, int frame) {
        if (frame == 1)
            pushQuit();
    };
    LogCapture log;
    EXPECT_EQ(handler()->run(), 0);
    EXPECT_EQ(log.lines().back(), "SDL_QUIT received. Exiting...");
    EXPECT_EQ(scene.frames, 2);
}

TEST(MainLoop, AFrameThatLeavesAGlErrorIsReportedOnce) {
    testengine::start();
    ProbeScene scene;
    handler()->addScene(0, 5000, &scene);
    scene.onFrame = [](ProbeScene&, int frame) {
        if (frame == 1)
            glEnable(0xFFFF); // GL_INVALID_ENUM
        if (frame == 3)
            pushKey(SDLK_ESCAPE);
    };
    LogCapture log;
    EXPECT_EQ(handler()->run(), 0);
    EXPECT_EQ(linesStartingWith(log, "GL error: "), (std::vector<std::string>{"GL error: 1280"}));
}

TEST(MainLoop, FullScreenToggleKeepsTheLoopRunning) {
    testengine::start();
    ProbeScene scene;
    handler()->addScene(0, 5000, &scene);
    scene.onFrame = [](ProbeScene&, int frame) {
        if (frame == 0) {
            pushKey(SDLK_f);
            pushKey(SDLK_f);
        }
        if (frame == 5)
            pushKey(SDLK_ESCAPE);
    };
    EXPECT_EQ(handler()->run(), 0);
    EXPECT_EQ(scene.frames, 6);
    EXPECT_NE(Core::getInstance()->getScreenPointer(), nullptr);
}

// The frame the loop draws, called from outside the loop as capture and the tests do: the front
// scene is initialised once, updated every time, and a frame with no scene only clears. A list
// of its own, so that scenes of earlier cases in the same process are not on it.
TEST(MainLoop, RenderFrameInitialisesTheFrontSceneOnceAndDrawsIt) {
    testengine::start();
    Scenehandler frames;
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    frames.renderFrame();
    EXPECT_EQ(testengine::pixelAt(320, 240) >> 8, 0x0000FFu);
    ProbeScene scene;
    scene.onFrame = [](ProbeScene&, int) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 10, 10);
        glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    };
    frames.addScene(0, 5000, &scene);
    for (int frame = 0; frame < 3; ++frame) {
        frames.renderFrame();
        EXPECT_EQ(testengine::pixelAt(5, 5) >> 8, 0xFF0000u);
        frames.present();
    }
    EXPECT_EQ(scene.inits, 1);
    EXPECT_EQ(scene.frames, 3);
    scene.deinit();
}
