// Music on top of the sound layer: its log lines with the file present and missing, the pause
// toggle, seeking, and a music whose file failed to open doing nothing at all.
#include "LogCapture.h"
#include "Music.h"
#include "OggWriter.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

class MusicTest : public ::testing::Test {
protected:
    std::string writeMusic(double seconds) {
        std::string path = dir.path("music.ogg");
        EXPECT_TRUE(OggWriter(44100, 2).write(path, seconds));
        return path;
    }
    std::string missing() const { return dir.path("missing.ogg"); }

    TempDir dir{"music"};
};

} // namespace

TEST_F(MusicTest, LoadingAFileLogsItsLengthsDriverAndRate) {
    std::string path = writeMusic(1.5);
    LogCapture log;
    Music music(path.c_str());
    EXPECT_EQ(log.lines(), (Lines{
                               "Loading " + path,
                               "\"" + path + "\" was successfully loaded.",
                               "\tLength (ms): 1500",
                               "\tLength (bytes): " + std::to_string(fs::file_size(path)),
                               "\tDriver name: dummy",
                               "\tOutput rate: 44100",
                           }));
}

TEST_F(MusicTest, SilentOutputNamesItselfAsTheDriver) {
    std::string path = writeMusic(1.0);
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    LogCapture log;
    Music music(path.c_str());
    ASSERT_EQ(log.lines().size(), 6u);
    EXPECT_EQ(log.lines()[4], "\tDriver name: silent (no audio device)");
    EXPECT_EQ(log.lines()[5], "\tOutput rate: 44100");
}

TEST_F(MusicTest, MissingFileLogsTheFailureAndThenDoesNothing) {
    LogCapture log;
    Music music(missing().c_str());
    EXPECT_EQ(log.lines(), (Lines{"Loading " + missing(), "Failed to load " + missing()}));

    music.start();
    music.pause();
    music.seek(1000);
    SDL_Delay(50);
    EXPECT_EQ(music.getTime(), 0u);
    music.pause();
    EXPECT_EQ(music.getTime(), 0u);
    EXPECT_EQ(log.lines().size(), 5u);
}

TEST_F(MusicTest, PausingTwiceLeavesItPlaying) {
    std::string path = writeMusic(3.0);
    Music music(path.c_str());
    LogCapture log;
    music.start();
    SDL_Delay(100);
    music.pause();
    unsigned frozen = music.getTime();
    SDL_Delay(100);
    EXPECT_EQ(music.getTime(), frozen);
    music.pause();
    SDL_Delay(200);
    EXPECT_GT(music.getTime(), frozen + 50);
    EXPECT_EQ(log.lines(), (Lines{"Music::start()", "Music::pause()", "Music::pause()"}));
}

TEST_F(MusicTest, SeeksFollowTheMainLoopsUnsignedSteps) {
    std::string path = writeMusic(3.0);
    Music music(path.c_str());
    music.start();
    // What the seek keys hand over: the position plus or minus a step, in unsigned arithmetic.
    music.seek(music.getTime() + 1000);
    EXPECT_GE(music.getTime(), 1000u);
    EXPECT_LT(music.getTime(), 1100u);
    music.seek(music.getTime() - 10000);
    EXPECT_LT(music.getTime(), 50u);
    // Past the end the clock goes on in silence from the target (see MusicPastItsEnd).
    music.seek(music.getTime() + 10000);
    EXPECT_GE(music.getTime(), 10000u);
    EXPECT_LT(music.getTime(), 10100u);
    music.seek(music.getTime() - 8000);
    EXPECT_GE(music.getTime(), 2000u);
    EXPECT_LT(music.getTime(), 2150u);
    // It plays on from there: given up to 3 s, since a loaded machine (sanitizers beside a build)
    // once left the sound thread without a turn for 200 ms.
    for (int tries = 0; tries < 150 && music.getTime() <= 2000u; ++tries)
        SDL_Delay(20);
    EXPECT_GT(music.getTime(), 2000u);
}

// No music at all (a shader played without a soundtrack): the clock runs on silence from start,
// pauses, and follows the seek keys; offline it is exactly what was set.
TEST_F(MusicTest, NoMusicRunsTheClockOnSilence) {
    LogCapture log;
    Music music("");
    EXPECT_EQ(log.lines(), (Lines{"No music: the clock runs on silence"}));
    SDL_Delay(50);
    EXPECT_EQ(music.getTime(), 0u) << "still before start";
    music.start();
    SDL_Delay(100);
    EXPECT_GE(music.getTime(), 90u);
    music.pause();
    const unsigned frozen = music.getTime();
    SDL_Delay(100);
    EXPECT_EQ(music.getTime(), frozen);
    music.seek(music.getTime() + 10000);
    EXPECT_EQ(music.getTime(), frozen + 10000) << "paused, moved by the step";
    music.seek(music.getTime() - 20000);
    EXPECT_EQ(music.getTime(), 0u) << "a step back past 0 stops at 0";
    music.pause();
    SDL_Delay(100);
    EXPECT_GE(music.getTime(), 90u);
    EXPECT_FALSE(log.contains("Music ended")) << log.text();

    Music offline("", MusicMode::Offline);
    for (unsigned ms : {1234u, 0u, 98765u}) {
        offline.seek(ms);
        EXPECT_EQ(offline.getTime(), ms);
    }
    offline.start();
    SDL_Delay(50);
    EXPECT_EQ(offline.getTime(), 98765u) << "offline, only seek moves it";
}
