// The sound layer against a real sound server: a private PulseAudio daemon with a null sink,
// started by each test and stopped at its end (also when it fails). Which output the layer picks
// and when; play, pause, seeks and the end of the stream on the server output; servers that are
// missing, refuse, never answer or die mid-play; and the sync itself: clicks played through the
// layer, heard on the sink, against the position the layer reported at that moment.
#include "LogCapture.h"
#include "OggWriter.h"
#include "PngFiles.h"
#include "PrivateSoundServer.h"
#include "SinkListener.h"
#include "SoundSystem.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const silentName = "silent (no audio device)";

bool isServerOutput(const char* name) {
    return std::string(name).rfind("sound server (", 0) == 0;
}

// The layer left to choose, as on a desktop: no SDL driver asked for, no output named.
void chooseLikeADesktop() {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("TIRV_SOUND_OUTPUT");
}

// Reads the clock for a while, every millisecond; fails on a backward step.
unsigned pollMonotonic(SoundSystem& sound, SoundStream* stream, unsigned forMs) {
    unsigned previous = sound.getTimeMs(stream);
    Uint32 until = SDL_GetTicks() + forMs;
    while (SDL_GetTicks() < until) {
        SDL_Delay(1);
        unsigned now = sound.getTimeMs(stream);
        EXPECT_GE(now, previous) << "clock went backwards";
        previous = now;
    }
    return previous;
}

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.failure();
        chooseLikeADesktop();
    }
    void TearDown() override {
        if (stream != nullptr)
            sound.closeStream(stream);
        sound.close();
        server.stop();
    }
    void openAndPlay(double seconds) {
        ASSERT_TRUE(sound.init(44100));
        ASSERT_TRUE(isServerOutput(sound.getDriverName(0))) << sound.getDriverName(0);
        std::string path = dir.path("music.ogg");
        ASSERT_TRUE(OggWriter(44100, 2).noise(0.3f).write(path, seconds));
        stream = sound.openStream(path.c_str());
        ASSERT_NE(stream, nullptr);
        channel = sound.play(stream);
    }
    std::string sinkInputs() const { return server.pactl("list sink-inputs"); }

    PrivateSoundServer server;
    pngfiles::TempDir dir;
    SoundSystem sound;
    SoundStream* stream = nullptr;
    int channel = -1;
};

} // namespace

// ---- Which output --------------------------------------------------------------------------

struct Selection {
    const char* name;
    const char* sdlDriver;    // SDL_AUDIODRIVER, or null
    const char* chosen;       // TIRV_SOUND_OUTPUT, or null
    const char* expectedName; // "server" for the server output
};

class OutputChoice : public ::testing::TestWithParam<Selection> {};

TEST_P(OutputChoice, FollowsTheEnvironmentWhileTheServerRuns) {
    PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.failure();
    chooseLikeADesktop();
    if (GetParam().sdlDriver != nullptr)
        setenv("SDL_AUDIODRIVER", GetParam().sdlDriver, 1);
    if (GetParam().chosen != nullptr)
        setenv("TIRV_SOUND_OUTPUT", GetParam().chosen, 1);
    SoundSystem sound;
    ASSERT_TRUE(sound.init(44100));
    if (std::string(GetParam().expectedName) == "server")
        EXPECT_TRUE(isServerOutput(sound.getDriverName(0))) << sound.getDriverName(0);
    else
        EXPECT_STREQ(sound.getDriverName(0), GetParam().expectedName);
    sound.close();
}

INSTANTIATE_TEST_SUITE_P(Environment, OutputChoice,
                         ::testing::Values(Selection{"Desktop", nullptr, nullptr, "server"},
                                           Selection{"SdlDriverSet", "dummy", nullptr, "dummy"},
                                           Selection{"ServerNamed", "dummy", "server", "server"},
                                           Selection{"SdlNamed", "dummy", "sdl", "dummy"},
                                           Selection{"SilentNamed", nullptr, "silent", silentName}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Playing on the server -----------------------------------------------------------------

TEST_F(ServerTest, PlaysOnTheServerAndTheClockRunsOnRealTime) {
    openAndPlay(3.0);
    Uint32 started = SDL_GetTicks();
    unsigned position = pollMonotonic(sound, stream, 600);
    Uint32 elapsed = SDL_GetTicks() - started;
    EXPECT_NE(sinkInputs().find("media.name = \"music\""), std::string::npos) << sinkInputs();
    // Heard only once the server's buffer has filled and played out: behind real time, never
    // ahead of it; a generous window for a loaded machine.
    EXPECT_GT(position, 200u);
    EXPECT_LE(position, elapsed + 5);
}

TEST_F(ServerTest, PauseFreezesTheClockExactlyAndCorksTheServerStream) {
    openAndPlay(3.0);
    pollMonotonic(sound, stream, 400);
    sound.setPaused(channel, true);
    unsigned frozen = sound.getTimeMs(stream);
    EXPECT_TRUE(sound.getPaused(channel));
    SDL_Delay(300);
    EXPECT_EQ(sound.getTimeMs(stream), frozen) << "the clock moved while paused";
    EXPECT_NE(sinkInputs().find("Corked: yes"), std::string::npos) << sinkInputs();
    // Resumed, it goes on from exactly there (held until the new stream is heard).
    sound.setPaused(channel, false);
    EXPECT_EQ(sound.getTimeMs(stream), frozen);
    unsigned later = pollMonotonic(sound, stream, 500);
    EXPECT_GT(later, frozen + 200);
    EXPECT_LT(later, frozen + 600);
}

struct SeekCase {
    const char* name;
    unsigned target;
    unsigned shown; // what the clock shows at once
    bool runsOn;    // whether it moves on from there
};

class ServerSeek : public ServerTest, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(ServerSeek, ShowsTheTargetAtOnceThenFollowsWhatIsHeard) {
    openAndPlay(3.0);
    pollMonotonic(sound, stream, 300);
    sound.setTimeMs(stream, GetParam().target);
    EXPECT_EQ(sound.getTimeMs(stream), GetParam().shown);
    unsigned later = pollMonotonic(sound, stream, 400);
    if (GetParam().runsOn) {
        EXPECT_GT(later, GetParam().shown + 200);
        EXPECT_LE(later, GetParam().shown + 405);
    } else {
        EXPECT_EQ(later, GetParam().shown);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ServerSeek,
                         ::testing::Values(SeekCase{"Forwards", 1500, 1500, true},
                                           SeekCase{"Backwards", 100, 100, true},
                                           SeekCase{"ToTheEnd", 3000, 3000, false},
                                           SeekCase{"PastTheEnd", 60000, 3000, false},
                                           SeekCase{"WrappedNegative", 0xFFFFFF9Cu, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServerTest, EndOfStreamStopsTheClockAtTheLength) {
    openAndPlay(0.5);
    unsigned last = pollMonotonic(sound, stream, 1200);
    EXPECT_EQ(last, 500u);
    SDL_Delay(200);
    EXPECT_EQ(sound.getTimeMs(stream), 500u);
}

// ---- Servers that fail ---------------------------------------------------------------------

TEST_F(ServerTest, ServerKilledMidPlayTheMusicGoesOnSilentlyOnTheSameClock) {
    openAndPlay(5.0);
    pollMonotonic(sound, stream, 500);
    unsigned before = sound.getTimeMs(stream);
    LogCapture log;
    server.kill();
    // The layer notices at its next call; the clock runs on from where it was.
    unsigned after = pollMonotonic(sound, stream, 600);
    EXPECT_STREQ(sound.getDriverName(0), silentName);
    EXPECT_GT(after, before + 400);
    EXPECT_LT(after, before + 800);
    int lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("Sound server lost") != std::string::npos;
    EXPECT_EQ(lines, 1) << log.text();
    // Pause and seek still work on the stand-in.
    sound.setPaused(channel, true);
    unsigned frozen = sound.getTimeMs(stream);
    SDL_Delay(100);
    EXPECT_EQ(sound.getTimeMs(stream), frozen);
    sound.setPaused(channel, false);
    sound.setTimeMs(stream, 4000);
    EXPECT_GE(pollMonotonic(sound, stream, 200), 4100u);
}

namespace {

// A socket where a server would be that never speaks: bound only (connections refused), or
// listening without ever answering.
class MuteSocket {
public:
    MuteSocket(const std::string& path, bool listening) {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        if (listening) {
            EXPECT_EQ(listen(fd, 4), 0);
        }
    }
    ~MuteSocket() { close(fd); }

private:
    int fd;
};

struct DeadServer {
    const char* name;
    int kind; // 0 no socket at all, 1 refusing, 2 never answering
};

class NoServer : public ::testing::TestWithParam<DeadServer> {};

} // namespace

TEST_P(NoServer, FallsBackToTheNextOutputWithoutHanging) {
    pngfiles::TempDir dir;
    std::string path = dir.path("native");
    std::unique_ptr<MuteSocket> socket;
    if (GetParam().kind > 0)
        socket = std::make_unique<MuteSocket>(path, GetParam().kind == 2);
    chooseLikeADesktop();
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TIRV_SOUND_OUTPUT", "server", 1);
    LogCapture log;
    SoundSystem sound;
    Uint32 started = SDL_GetTicks();
    ASSERT_TRUE(sound.init(44100));
    // Bounded by the connection timeout (1.5 s); generous here for a loaded machine.
    EXPECT_LT(SDL_GetTicks() - started, 6000u);
    EXPECT_STREQ(sound.getDriverName(0), "dummy");
    EXPECT_TRUE(log.contains("No sound server (")) << log.text();
    EXPECT_EQ(log.lines().size(), 1u) << log.text();
    sound.close();
}

INSTANTIATE_TEST_SUITE_P(Servers, NoServer,
                         ::testing::Values(DeadServer{"Missing", 0}, DeadServer{"Refusing", 1},
                                           DeadServer{"NeverAnswering", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sync: what the layer reports against what is heard -------------------------------------

TEST(ServerSync, ClicksAreHeardWhenTheLayerSaysTheyPlay) {
    const long period = 44100 / 5; // a click every 200 ms on the left channel
    const long lead = 44100 / 10;
    pngfiles::TempDir dir;
    std::string path = dir.path("clicks.ogg");
    ASSERT_TRUE(OggWriter(44100, 2)
                    .quality(0.6f)
                    .signal([&](long frame, int channel) {
                        bool click = channel == 0 && frame >= lead && (frame - lead) % period < 6;
                        return click ? 0.9f : 0.0f;
                    })
                    .write(path, 5.0));

    // Where each click sits in the stream, as the layer itself decodes it.
    std::vector<double> clickMs;
    {
        SoundSystem offline;
        offline.initOffline(44100);
        SoundStream* clicks = offline.openStream(path.c_str());
        ASSERT_NE(clicks, nullptr);
        offline.play(clicks);
        std::vector<int16_t> mixed(2 * 44100 * 5);
        offline.mixOffline(mixed.data(), 44100 * 5);
        for (long frame : SinkListener::onsets(mixed, 0, 12000, period / 2))
            clickMs.push_back(frame * 1000.0 / 44100);
        offline.closeStream(clicks);
    }
    ASSERT_GE(clickMs.size(), 20u);

    PrivateSoundServer server;
    ASSERT_TRUE(server.start()) << server.failure();
    SinkListener listener;
    ASSERT_TRUE(listener.start()) << listener.failure();
    chooseLikeADesktop();
    SoundSystem sound;
    ASSERT_TRUE(sound.init(44100));
    ASSERT_TRUE(isServerOutput(sound.getDriverName(0)));
    SoundStream* clicks = sound.openStream(path.c_str());
    ASSERT_NE(clicks, nullptr);
    struct Reading {
        int64_t atUs;
        unsigned ms;
    };
    std::vector<Reading> readings;
    sound.play(clicks);
    int64_t until = SinkListener::nowUs() + 4500 * 1000;
    while (SinkListener::nowUs() < until) {
        unsigned ms = sound.getTimeMs(clicks);
        readings.push_back({SinkListener::nowUs(), ms});
        usleep(500);
    }
    sound.closeStream(clicks);
    sound.close();
    listener.stop();

    std::vector<double> errors;
    for (const SinkListener::Click& click : listener.leftClicks(period)) {
        if (click.index < 0 || click.index >= static_cast<long>(clickMs.size()))
            continue;
        auto at = std::lower_bound(readings.begin(), readings.end(), click.heardUs,
                                   [](const Reading& r, int64_t us) { return r.atUs < us; });
        if (at == readings.begin() || at == readings.end())
            continue;
        errors.push_back(double((at - 1)->ms) - clickMs[static_cast<size_t>(click.index)]);
    }
    ASSERT_GE(errors.size(), 10u) << "too few clicks heard";
    std::sort(errors.begin(), errors.end());
    double median = errors[errors.size() / 2];
    EXPECT_LE(std::abs(median), 5.0)
        << "reported minus heard, median over " << errors.size() << " clicks (first "
        << errors.front() << ", last " << errors.back() << ")";
}
