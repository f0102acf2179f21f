// Tuning while a demo plays: the A-B loop's rules, the frame rate as a person sees it, and
// LiveTuning on the real engine (offline music, a real window): the keys act only while the
// overlay shows, the music goes back to the loop's start at its end, the overlay shows the sync
// file's refusal on its red band until the file is mended.
#include "Core.h"
#include "EngineSetup.h"
#include "FrameRate.h"
#include "LiveTuning.h"
#include "LogCapture.h"
#include "Music.h"
#include "MusicLoop.h"
#include "TempDir.h"
#include "TestEngine.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// What the loop holds after a step: start set, looping, start and end (0 when unset).
struct LoopState {
    bool hasStart;
    bool looping;
    unsigned start;
    unsigned end;
};

LoopState stateOf(const MusicLoop& loop) {
    return {loop.hasStart(), loop.looping(), loop.startMs(), loop.endMs()};
}

bool operator==(const LoopState& a, const LoopState& b) {
    return a.hasStart == b.hasStart && a.looping == b.looping && a.start == b.start &&
           a.end == b.end;
}

std::ostream& operator<<(std::ostream& out, const LoopState& s) {
    return out << "{start set " << s.hasStart << ", looping " << s.looping << ", " << s.start
               << " - " << s.end << "}";
}

} // namespace

// Each row: one call on the loop as left by the rows above, what it returns, what it leaves.
TEST(MusicLoop, StartAndEndFollowTheirRules) {
    enum Call { Start, End, Clear };
    struct Step {
        const char* what;
        Call call;
        unsigned ms;
        bool accepted;
        LoopState after;
    };
    const Step steps[] = {
        {"an end alone starts the loop at 0", End, 4000, true, {true, true, 0, 4000}},
        {"a start before the end keeps the end", Start, 1000, true, {true, true, 1000, 4000}},
        {"an end before the start is refused", End, 500, false, {true, true, 1000, 4000}},
        {"an end at the start is refused", End, 1000, false, {true, true, 1000, 4000}},
        {"a later end moves the end", End, 6000, true, {true, true, 1000, 6000}},
        {"a start at the end drops the end", Start, 6000, true, {true, false, 6000, 6000}},
        {"a new end after it loops again", End, 7000, true, {true, true, 6000, 7000}},
        {"a start past the end drops it", Start, 9000, true, {true, false, 9000, 7000}},
        {"clear forgets both", Clear, 0, true, {false, false, 0, 0}},
        {"an end at 0 with no start is refused", End, 0, false, {false, false, 0, 0}},
    };
    MusicLoop loop;
    for (const Step& step : steps) {
        bool accepted = true;
        if (step.call == Start)
            loop.setStart(step.ms);
        else if (step.call == End)
            accepted = loop.setEnd(step.ms);
        else
            loop.clear();
        EXPECT_EQ(accepted, step.accepted) << step.what;
        EXPECT_EQ(stateOf(loop), step.after) << step.what;
    }
}

TEST(MusicLoop, TheMusicWrapsAtAndPastTheEndOnly) {
    MusicLoop loop;
    EXPECT_FALSE(loop.wraps(100000)) << "no loop";
    loop.setStart(3000);
    EXPECT_FALSE(loop.wraps(100000)) << "a start alone holds nothing";
    ASSERT_TRUE(loop.setEnd(5000));
    const struct {
        unsigned musicMs;
        bool wraps;
    } positions[] = {{0, false},   {2999, false}, {3000, false}, {4999, false},
                     {5000, true}, {5016, true},  {60000, true}};
    for (const auto& position : positions)
        EXPECT_EQ(loop.wraps(position.musicMs), position.wraps) << position.musicMs << " ms";
}

// Frame times in milliseconds, and the rate they read as.
TEST(FrameRate, ReadsTheLastSecondOrTheLastFrame) {
    const struct {
        const char* what;
        std::vector<uint32_t> shown;
        double perSecond;
    } cases[] = {
        {"no frame yet", {}, 0.0},
        {"one frame", {500}, 0.0},
        {"steady 50 a second", {0, 20, 40, 60, 80, 100}, 50.0},
        {"only the last second counts",
         {0, 100, 1200, 1300, 1400, 1500, 1600, 1700, 1800, 1900, 2000, 2100, 2200},
         10.0},
        {"a stalled frame: its own interval", {0, 16, 32, 3032}, 1000.0 / 3000.0},
        {"the tick counter wrapping", {0xFFFFFFF0u, 0xFFFFFFFAu, 4u, 14u}, 100.0},
    };
    for (const auto& c : cases) {
        FrameRate rate;
        for (uint32_t ms : c.shown)
            rate.frameShown(ms);
        EXPECT_NEAR(rate.perSecond(), c.perSecond, 1e-9) << c.what;
    }
}

namespace {

const int screenWidth = 640;
const int screenHeight = 480;

// The engine with a real window and offline music: its position is exactly what seek set.
void startOffline() {
    EngineSetup setup;
    setup.caption = "TIRV test";
    setup.musicPath = "data/nextdemo/music.ogg";
    setup.music = MusicMode::Offline;
    startEngine(setup);
    ASSERT_NE(Core::getInstance()->getScreenPointer(), nullptr);
}

Music& music() {
    return *Core::getInstance()->getMusic();
}

} // namespace

TEST(LiveTuning, TheLoopKeysActOnlyWhileTheOverlayShowsAndTheLoopHoldsTheMusic) {
    startOffline();
    TempDir dir("tuning");
    const std::string path = dir.path("demo.sync");
    writeFile(path, "[zoom]\n0 1 step\n");
    LiveTuning tuning(path, screenWidth, screenHeight);

    music().seek(3000);
    EXPECT_FALSE(tuning.keyPressed(SDLK_a)) << "A with the overlay hidden is the demo's";
    EXPECT_FALSE(tuning.keyPressed(SDLK_b));
    EXPECT_FALSE(tuning.loop().hasStart());
    EXPECT_FALSE(tuning.keyPressed(SDLK_SPACE)) << "never an engine key";

    LogCapture log;
    EXPECT_TRUE(tuning.keyPressed(SDLK_TAB));
    EXPECT_TRUE(tuning.overlay().isVisible());
    EXPECT_TRUE(tuning.keyPressed(SDLK_a));
    music().seek(5000);
    EXPECT_TRUE(tuning.keyPressed(SDLK_b));
    EXPECT_EQ(log.text(), "Tuning overlay on\nLoop start 3.000 s\nLoop 3.000 - 5.000 s\n");

    // At the end (a paused music sits there), and past it: back to the start.
    tuning.poll();
    EXPECT_EQ(music().getTime(), 3000u);
    music().seek(4999);
    tuning.poll();
    EXPECT_EQ(music().getTime(), 4999u) << "inside the loop the music plays on";
    music().seek(20000);
    tuning.poll();
    EXPECT_EQ(music().getTime(), 3000u) << "a seek past the end comes back too";
    music().seek(1000);
    tuning.poll();
    EXPECT_EQ(music().getTime(), 1000u) << "before the start it plays into the loop";

    music().seek(2000);
    EXPECT_TRUE(tuning.keyPressed(SDLK_b));
    EXPECT_TRUE(log.contains("Loop end 2.000 s refused: not after the start 3.000 s\n"));
    EXPECT_EQ(tuning.loop().endMs(), 5000u);

    // Hidden, the loop still holds, and C does not clear it.
    EXPECT_TRUE(tuning.keyPressed(SDLK_TAB));
    EXPECT_FALSE(tuning.keyPressed(SDLK_c));
    music().seek(5000);
    tuning.poll();
    EXPECT_EQ(music().getTime(), 3000u);

    EXPECT_TRUE(tuning.keyPressed(SDLK_TAB));
    EXPECT_TRUE(tuning.keyPressed(SDLK_c));
    EXPECT_TRUE(log.contains("Loop cleared\n"));
    music().seek(5000);
    tuning.poll();
    EXPECT_EQ(music().getTime(), 5000u) << "cleared: the music plays on";
}

// The red band of the refusal lies under the overlay's third line (the music's, the loop's, then
// the refusal's) while the file is refused, and goes with the next good read.
TEST(LiveTuning, TheOverlayShowsTheRefusalUntilTheNextGoodRead) {
    startOffline();
    TempDir dir("tuning");
    const std::string path = dir.path("demo.sync");
    writeFile(path, "[zoom]\n0 1 step\n");
    LiveTuning tuning(path, screenWidth, screenHeight);
    tuning.keyPressed(SDLK_TAB);
    music().seek(1000);
    tuning.keyPressed(SDLK_a);

    // Reddest pixel of the band's row, right of the text's start (the font draws over it).
    auto bandIsRed = [&] {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        tuning.draw();
        const int rowY = screenHeight - 8 - 16 * 3 + 6;
        const std::vector<uint8_t> row = testengine::readPixels(0, rowY, 4, 1);
        return row[0] > 100 && row[1] < 40 && row[2] < 40;
    };

    // Frames 5 ms apart until the refusal reads as expected (an edit is taken once it has
    // settled, a tenth of a second after the save), for at most 5 s.
    auto pollUntilRefusal = [&](const std::string& expected) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (tuning.syncFile().refusal() != expected &&
               std::chrono::steady_clock::now() < giveUp) {
            tuning.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return tuning.syncFile().refusal();
    };

    tuning.poll();
    EXPECT_EQ(tuning.syncFile().refusal(), "");
    EXPECT_FALSE(bandIsRed());
    writeFile(path, "[zoom]\n0 1 step\n2 x linear\n");
    const std::string refused = path + ":3: \"x\" is not a number";
    EXPECT_EQ(pollUntilRefusal(refused), refused);
    EXPECT_TRUE(bandIsRed());
    for (int frame = 0; frame < 30; ++frame)
        tuning.poll();
    EXPECT_TRUE(bandIsRed()) << "it stays while nothing changes";
    writeFile(path, "[zoom]\n0 2 step\n");
    EXPECT_EQ(pollUntilRefusal(""), "");
    EXPECT_EQ(tuning.value("zoom", 0, 0), 2.0f);
    EXPECT_FALSE(bandIsRed());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
