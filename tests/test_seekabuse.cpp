// The sound layer under the demo's seek keys pressed at random: thousands of relative steps
// (taken in unsigned arithmetic, as the main loop takes them, so rewinds near the start wrap),
// absolute targets at and past the end, and pauses in between, on the dummy device and on the
// silent fallback. The play position must stay within the stream throughout, and the stream must
// still play afterwards.
#include "OggWriter.h"
#include "ScopedEnv.h"
#include "SoundSystem.h"
#include "TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Output { Dummy, Silent };

class SeekAbuse : public ::testing::TestWithParam<Output> {
protected:
    void SetUp() override {
        if (GetParam() == Output::Silent)
            driver.emplace("SDL_AUDIODRIVER", "no-such-driver");
        ASSERT_TRUE(sound.init(44100));
        std::string path = dir.path("music.ogg");
        ASSERT_TRUE(OggWriter(44100, 2).noise(0.3f).write(path, lengthMs / 1000.0));
        stream = sound.openStream(path.c_str());
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(sound.getLengthMs(stream), static_cast<int>(lengthMs));
        channel = sound.play(stream);
    }
    void TearDown() override {
        sound.closeStream(stream);
        sound.close();
    }

    const unsigned lengthMs = 4000;
    TempDir dir{"seekabuse"};
    std::optional<ScopedEnv> driver; // the silent output's driver name, put back afterwards
    SoundSystem sound;
    SoundStream* stream = nullptr;
    int channel = -1;
};

TEST_P(SeekAbuse, RandomSeeksAndPausesKeepThePositionWithinTheStream) {
    const int steps[] = {100, -100, 1000, -1000, 10000, -10000};
    const unsigned targets[] = {0u,          lengthMs - 1, lengthMs,   lengthMs + 1,
                                0x7FFFFFFFu, 0x80000000u,  0xFFFFFFFFu};
    std::mt19937 random(20240611);
    for (int i = 0; i < 3000; ++i) {
        unsigned roll = random() % 100;
        unsigned position = sound.getTimeMs(stream);
        if (roll < 80) {
            // A seek key: the target is relative to the current position, wrapping below 0.
            int step = steps[random() % 6];
            sound.setTimeMs(stream, position + static_cast<unsigned>(step));
        } else if (roll < 90) {
            sound.setTimeMs(stream, targets[random() % 7]);
        } else {
            sound.setPaused(channel, !sound.getPaused(channel));
        }
        if (random() % 8 == 0)
            SDL_Delay(random() % 3);
        unsigned now = sound.getTimeMs(stream);
        ASSERT_LE(now, lengthMs) << "step " << i << " from " << position;
    }

    // Still a working stream: from the middle, running, it moves on.
    sound.setPaused(channel, false);
    sound.setTimeMs(stream, 1000);
    unsigned start = sound.getTimeMs(stream);
    EXPECT_GE(start, 1000u);
    SDL_Delay(300);
    unsigned later = sound.getTimeMs(stream);
    EXPECT_GT(later, start + 100);
    EXPECT_LE(later, lengthMs);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SeekAbuse, ::testing::Values(Output::Dummy, Output::Silent),
                         [](const auto& info) {
                             return info.param == Output::Dummy ? "Dummy" : "Silent";
                         });

} // namespace
