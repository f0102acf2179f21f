// Engine start-up and shut-down: the singleton, the start-up log, the initial OpenGL state.
#include "Core.h"
#include "LogCapture.h"
#include "Music.h"
#include "SDLWindow.h"
#include "TestEngine.h"

#include <GL/gl.h>
#include <cmath>
#include <gtest/gtest.h>

// Expects that nothing earlier in the process has started the engine. Before testengine::start the
// singleton already holds a timer and a scene handler, while music and the screen are still null.
// Asking for the instance twice yields the same pointer.
TEST(Core, OneInstanceWithTimerAndSceneHandler) {
    Core* core = Core::getInstance();
    EXPECT_EQ(Core::getInstance(), core);
    EXPECT_NE(core->getTimer(), nullptr);
    EXPECT_NE(core->getSceneHandler(), nullptr);
    EXPECT_EQ(core->getMusic(), nullptr);
    EXPECT_EQ(core->getScreenPointer(), nullptr);
}

TEST(Core, MissingMusicIsReportedAndTheWindowStillOpens) {
    LogCapture log;
    // A missing track is only logged. The load attempt and its failure come before initDemo(), and
    // start still goes on to open the screen.
    testengine::start("data/no-such-music.ogg");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Loading data/no-such-music.ogg",
                                        "Failed to load data/no-such-music.ogg", "initDemo()"}));
    Music* music = Core::getInstance()->getMusic();
    ASSERT_NE(music, nullptr);
    // The music object exists even without a track. Start, a seek to 5000 and pause leave its
    // clock at 0.
    music->start();
    music->seek(5000);
    music->pause();
    EXPECT_EQ(music->getTime(), 0u);
    EXPECT_NE(Core::getInstance()->getScreenPointer(), nullptr);
}

TEST(Core, SecondMusicIsRefused) {
    Core* core = Core::getInstance();
    core->setDemoMusic("data/first.ogg");
    Music* first = core->getMusic();
    // Capture begins after the first call, so the log holds only what the second call writes. The
    // refused call leaves the first music object in place.
    LogCapture log;
    core->setDemoMusic("data/second.ogg");
    EXPECT_EQ(log.text(), "Core::music not NULL\n");
    EXPECT_EQ(core->getMusic(), first);
}

TEST(Core, InitDemoSetsTheInitialGlState) {
    testengine::start();
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.0f);
    EXPECT_FLOAT_EQ(clear[1], 0.0f);
    EXPECT_FLOAT_EQ(clear[2], 0.2f);
    EXPECT_FLOAT_EQ(clear[3], 0.0f);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);

    GLint value;
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetIntegerv(GL_BLEND_SRC, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    // 45 degrees vertically, aspect 640/480: x is scaled 3/4 of y; near 0.1, far 1000.
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // With f = 1/tan(22.5°) ≈ 2.4142, element 5 is f and element 0 is f·480/640 ≈ 1.8107. Element
    // 10 is -1000.1/999.9 ≈ -1.0002.
    EXPECT_NEAR(projection[5] / projection[0], 640.0 / 480.0, 1e-6);
    EXPECT_NEAR(projection[5], 1.0 / std::tan(45.0 * M_PI / 360.0), 1e-6);
    EXPECT_NEAR(projection[10], -(1000.0 + 0.1) / (1000.0 - 0.1), 1e-6);
    // Neither the set-up nor any query above may leave a GL error pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Core, VideoFlagsFollowTheFullScreenSetting) {
    // videoFlags needs no window. It returns SDL_OPENGL in both cases and adds SDL_FULLSCREEN only
    // when asked.
    EXPECT_EQ(SDLWindow::videoFlags(false), static_cast<Uint32>(SDL_OPENGL));
    EXPECT_EQ(SDLWindow::videoFlags(true), static_cast<Uint32>(SDL_OPENGL | SDL_FULLSCREEN));
}

TEST(Core, DeinitReleasesEverythingAndShutsSdlDown) {
    testengine::start();
    Core* core = Core::getInstance();
    // After deinit every getter reports null and no SDL subsystem stays up, yet getInstance still
    // returns the same object.
    core->deinit();
    EXPECT_EQ(core->getSceneHandler(), nullptr);
    EXPECT_EQ(core->getMusic(), nullptr);
    EXPECT_EQ(core->getScreenPointer(), nullptr);
    EXPECT_EQ(core->getTimer(), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
    EXPECT_EQ(Core::getInstance(), core);
}
