// The sound layer against a real sound server: a private PulseAudio daemon with a null sink,
// started by each test and stopped at its end (also when it fails). Which output the layer picks
// and when; play, pause, seeks and the end of the stream on the server output; servers that are
// missing, refuse, never answer or die mid-play; and the sync itself: clicks played through the
// layer, heard on the sink, against the position the layer reported at that moment.
#include "ClickTrack.h"
#include "LogCapture.h"
#include "OggWriter.h"
#include "PngFiles.h"
#include "PrivateSoundServer.h"
#include "ServerClock.h"
#include "SinkListener.h"
#include "ClockPolling.h"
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

// ---- The server clock on its own, fed like a server would ---------------------------------

namespace {

// Writes seconds of music from startMs in 10 ms blocks (441 frames), as the write callback does.
void writeMusic(ServerClock& clock, double startMs, double seconds, bool sounded = true) {
    for (int block = 0; block < static_cast<int>(seconds * 100 + 0.5); ++block) {
        double from = startMs + (sounded ? block * 10.0 : 0.0);
        clock.written(441, sounded, from, sounded ? from + 10.0 : from);
    }
}

const int64_t ms = 1000; // microseconds

} // namespace

TEST(ServerClock, HeldAtTheStartUntilTheServerPlaysItThenRunsOnTheMonotonicClock) {
    ServerClock clock(44100);
    clock.restart(1000.0);
    writeMusic(clock, 1000.0, 1.0);
    EXPECT_EQ(clock.read(0), 1000.0) << "no snapshot yet";
    // The first frame is heard 30 ms after this snapshot (what the sink still holds).
    clock.snapshot(0, -30 * ms, true, 0);
    EXPECT_EQ(clock.read(20 * ms), 1000.0);
    EXPECT_NEAR(clock.read(130 * ms), 1100.0, 1e-6);
    // A snapshot in step with the line changes nothing.
    clock.snapshot(200 * ms, 170 * ms, true, 200 * ms);
    EXPECT_NEAR(clock.read(250 * ms), 1220.0, 1e-6);
}

TEST(ServerClock, SmallErrorsAreSlewedLargeOnesJumpAndItNeverGoesBack) {
    ServerClock clock(44100);
    clock.restart(0.0);
    writeMusic(clock, 0.0, 3.0);
    clock.snapshot(0, 0, true, 0);
    // The server says 2 ms further on than the line: removed gradually, no step of the reading
    // larger than the time between readings plus a little.
    clock.snapshot(100 * ms, 102 * ms, true, 100 * ms);
    double previous = clock.read(100 * ms);
    EXPECT_NEAR(previous, 100.0, 1e-6);
    for (int64_t t = 101; t <= 400; ++t) {
        double now = clock.read(t * ms);
        EXPECT_GE(now, previous);
        EXPECT_LE(now - previous, 1.06);
        previous = now;
    }
    EXPECT_NEAR(clock.read(400 * ms), 402.0, 0.5) << "converged on the server's account";
    // 30 ms behind: that is a stall of the server, so the line jumps back, but readings hold.
    double held = clock.read(499 * ms);
    clock.snapshot(500 * ms, 472 * ms, true, 500 * ms);
    EXPECT_EQ(clock.read(500 * ms), held);
    EXPECT_EQ(clock.read(520 * ms), held) << "waits for what is heard to catch up";
    EXPECT_NEAR(clock.read(560 * ms), 532.0, 1e-6);
    // 30 ms ahead: jumps forward at once.
    clock.snapshot(600 * ms, 630 * ms, true, 600 * ms);
    EXPECT_NEAR(clock.read(600 * ms), 630.0, 1e-6);
}

TEST(ServerClock, StandsStillWhileNotPlayingAndNeverPassesWhatWasWritten) {
    ServerClock clock(44100);
    clock.restart(0.0);
    writeMusic(clock, 0.0, 0.2);
    clock.snapshot(0, 0, true, 0);
    EXPECT_NEAR(clock.read(150 * ms), 150.0, 1e-6);
    EXPECT_NEAR(clock.read(400 * ms), 200.0, 1e-6) << "nothing more was written";
    // An underrun: the server reports it is not advancing.
    writeMusic(clock, 200.0, 0.2);
    clock.snapshot(410 * ms, 205 * ms, false, 410 * ms);
    EXPECT_NEAR(clock.read(500 * ms), 205.0, 1e-6);
    clock.snapshot(510 * ms, 205 * ms, true, 510 * ms);
    EXPECT_NEAR(clock.read(560 * ms), 255.0, 1e-6);
}

TEST(ServerClock, SeekShowsTheTargetAtOnceAndHoldsItUntilItsFirstBlockIsHeard) {
    ServerClock clock(44100);
    clock.restart(0.0);
    writeMusic(clock, 0.0, 0.1); // 100 ms already with the server
    clock.snapshot(0, 0, true, 0);
    EXPECT_NEAR(clock.read(40 * ms), 40.0, 1e-6);
    clock.seek(7000.0);
    writeMusic(clock, 7000.0, 0.5);
    EXPECT_EQ(clock.read(41 * ms), 7000.0);
    EXPECT_EQ(clock.read(99 * ms), 7000.0);
    EXPECT_NEAR(clock.read(150 * ms), 7050.0, 1e-6);
    // Backwards is shown at once too.
    clock.seek(10.0);
    EXPECT_EQ(clock.read(151 * ms), 10.0);
}

TEST(ServerClock, SeekWhileStarvedShowsTheTargetUntilItsFirstBlockIsHeard) {
    ServerClock clock(44100);
    clock.restart(0.0);
    writeMusic(clock, 0.0, 0.1);
    clock.snapshot(0, 0, true, 0);
    EXPECT_NEAR(clock.read(300 * ms), 100.0, 1e-6) << "all that was written is heard";
    clock.seek(30.0);
    EXPECT_EQ(clock.read(301 * ms), 30.0);
    writeMusic(clock, 30.0, 0.5);
    clock.snapshot(400 * ms, 100 * ms, true, 400 * ms);
    EXPECT_EQ(clock.read(400 * ms), 30.0);
    EXPECT_NEAR(clock.read(450 * ms), 80.0, 1e-6);
}

TEST(ServerClock, FrozenExactlyWhileFrozenAndSilenceStandsAtItsPosition) {
    ServerClock clock(44100);
    clock.restart(0.0);
    writeMusic(clock, 0.0, 0.1);
    writeMusic(clock, 100.0, 1.0, false); // the end: silence standing at 100 ms
    clock.snapshot(0, 0, true, 0);
    EXPECT_NEAR(clock.read(50 * ms), 50.0, 1e-6);
    EXPECT_EQ(clock.read(500 * ms), 100.0);
    clock.freeze(123.4);
    clock.snapshot(600 * ms, 600 * ms, true, 600 * ms);
    EXPECT_EQ(clock.read(900 * ms), 123.4);
    clock.seek(250.0);
    EXPECT_EQ(clock.read(950 * ms), 250.0) << "a seek while frozen moves the frozen reading";
    EXPECT_TRUE(clock.isFrozen());
}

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
    // Resumed, it goes on from exactly there: held until the new stream is heard. The new stream
    // may already be heard by the next reading (its server thread runs beside this one: 1 ms on
    // after 1 to 2 ms was seen, about one run in twenty-five); the reading is then on by no more
    // than the time passed, give or take the clock's own accuracy (3 ms).
    Uint32 resumedAt = SDL_GetTicks();
    sound.setPaused(channel, false);
    unsigned resumed = sound.getTimeMs(stream);
    Uint32 passed = SDL_GetTicks() - resumedAt;
    EXPECT_GE(resumed, frozen);
    EXPECT_LE(resumed, frozen + passed + 3) << passed << " ms passed since the resume";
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

// A server that stalls (stopped, as in a laptop's suspend) has heard all that was written when a
// seek comes: the seek must show at once, stay through the stall, and the clock must run on from
// it once the server resumes, also through a pause taken in the stall.
struct StalledSeekCase {
    const char* name;
    bool pauseInTheStall;
};

class StalledSeek : public ServerTest, public ::testing::WithParamInterface<StalledSeekCase> {};

TEST_P(StalledSeek, ShowsAtOnceAndRunsOnFromItOnceTheServerResumes) {
    openAndPlay(8.0);
    unsigned before = pollMonotonic(sound, stream, 1500);
    ASSERT_GT(before, 1000u);
    server.stall();
    SDL_Delay(300); // everything written has been heard by now, as far as the clock can tell
    const unsigned target = 200;
    sound.setTimeMs(stream, target);
    EXPECT_EQ(sound.getTimeMs(stream), target) << "from " << before;
    SDL_Delay(300);
    EXPECT_EQ(sound.getTimeMs(stream), target) << "nothing is heard in a stall";
    if (GetParam().pauseInTheStall) {
        sound.setPaused(channel, true);
        EXPECT_EQ(sound.getTimeMs(stream), target);
    }
    // The clock may run from the moment the server resumes (or the pause ends), so the time it
    // may have run is counted from just before (counted after, the clock was 1 ms ahead once).
    Uint32 resumed = SDL_GetTicks();
    server.resume();
    if (GetParam().pauseInTheStall) {
        SDL_Delay(200);
        EXPECT_EQ(sound.getTimeMs(stream), target) << "paused";
        resumed = SDL_GetTicks();
        sound.setPaused(channel, false);
    }
    unsigned after = pollMonotonic(sound, stream, 700);
    Uint32 elapsed = SDL_GetTicks() - resumed;
    EXPECT_GT(after, target + 300) << "the clock does not run on from the seek";
    EXPECT_LE(after, target + elapsed + 5);
    // A pause keeps what is shown, and playing on goes on from there.
    sound.setPaused(channel, true);
    unsigned frozen = sound.getTimeMs(stream);
    EXPECT_GE(frozen, after);
    EXPECT_LE(frozen, after + 20);
    SDL_Delay(100);
    EXPECT_EQ(sound.getTimeMs(stream), frozen);
    sound.setPaused(channel, false);
    unsigned later = pollMonotonic(sound, stream, 500);
    EXPECT_GT(later, frozen + 200);
    EXPECT_LT(later, frozen + 505);
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledSeek,
                         ::testing::Values(StalledSeekCase{"PlayingOn", false},
                                           StalledSeekCase{"PausedInTheStall", true}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    int kind;             // 0 no socket at all, 1 refusing, 2 never answering
    bool desktop;         // the layer left to choose, no SDL driver named (else "server", dummy)
    const char* expected; // the output then in use
    const char* logged;   // the one line said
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
    setenv("PULSE_RUNTIME_PATH", dir.path("runtime").c_str(), 1);
    if (!GetParam().desktop) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("TIRV_SOUND_OUTPUT", "server", 1);
    }
    LogCapture log;
    SoundSystem sound;
    Uint32 started = SDL_GetTicks();
    ASSERT_TRUE(sound.init(44100));
    // Bounded by the connection timeout (1.5 s); generous here for a loaded machine. (A mute
    // server once held SDL audio, the fallback, for about a minute.)
    EXPECT_LT(SDL_GetTicks() - started, 6000u);
    EXPECT_STREQ(sound.getDriverName(0), GetParam().expected);
    EXPECT_TRUE(log.contains(GetParam().logged)) << log.text();
    EXPECT_EQ(log.lines().size(), 1u) << log.text();
    sound.close();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NoServer,
    ::testing::Values(DeadServer{"Missing", 0, false, "dummy", "No sound server ("},
                      DeadServer{"Refusing", 1, false, "dummy", "No sound server ("},
                      DeadServer{"NeverAnswering", 2, false, "dummy",
                                 "No sound server (no answer); trying SDL audio"},
                      DeadServer{"NeverAnsweringOnADesktop", 2, true, silentName,
                                 "No sound server (no answer); SDL audio would wait on "
                                 "it too: playing silently"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A music file that claims more than it holds ------------------------------------------

namespace {

struct ClaimingOutput {
    const char* name;
    const char* chosen;    // TIRV_SOUND_OUTPUT
    const char* sdlDriver; // SDL_AUDIODRIVER, or null
    bool server;           // a private server runs
};

class ShortOfItsClaim : public ::testing::TestWithParam<ClaimingOutput> {};

} // namespace

// Six seconds of audio whose last page claims 46 s: on every output it plays what it holds, says
// so once, and its clock runs on in silence at real time (the demo reaches its own end).
TEST_P(ShortOfItsClaim, PlaysWhatItHoldsThenTheClockRunsOnInSilence) {
    PrivateSoundServer server;
    if (GetParam().server) {
        ASSERT_TRUE(server.start()) << server.failure();
    }
    chooseLikeADesktop();
    setenv("TIRV_SOUND_OUTPUT", GetParam().chosen, 1);
    if (GetParam().sdlDriver != nullptr)
        setenv("SDL_AUDIODRIVER", GetParam().sdlDriver, 1);
    LogCapture log;
    SoundSystem sound;
    ASSERT_TRUE(sound.init(44100));
    SoundStream* music = sound.openStream("tests/data/sound-faults/claims_46s_holds_6s.ogg");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(sound.getLengthMs(music), 46000);
    sound.setTimeMs(music, 4500);
    sound.play(music);
    Uint32 started = SDL_GetTicks();
    unsigned previous = sound.getTimeMs(music);
    unsigned last = previous;
    long mostAhead = 0; // of real time since the start, in ms
    while (SDL_GetTicks() - started < 3000) {
        SDL_Delay(1);
        last = sound.getTimeMs(music);
        EXPECT_GE(last, previous) << "clock went backwards";
        mostAhead = std::max(mostAhead, long(last) - 4500 - long(SDL_GetTicks() - started));
        previous = last;
    }
    EXPECT_LE(mostAhead, 100) << "the clock ran ahead of real time (it once jumped to the claim)";
    EXPECT_GT(last, 6500u) << "the clock stopped where the audio ends";
    sound.closeStream(music);
    sound.close();
    int lines = 0;
    for (const std::string& line : log.lines())
        lines += line.rfind("Music stopped at ", 0) == 0;
    EXPECT_EQ(lines, 1) << log.text();
    EXPECT_TRUE(log.contains(" ms of 46000: the rest of the stream cannot be decoded"))
        << log.text();
}

INSTANTIATE_TEST_SUITE_P(Outputs, ShortOfItsClaim,
                         ::testing::Values(ClaimingOutput{"Server", "server", nullptr, true},
                                           ClaimingOutput{"Silent", "silent", nullptr, false},
                                           ClaimingOutput{"SdlDummy", "sdl", "dummy", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Sync: what the layer reports against what is heard -------------------------------------

namespace {

// A click track played on the server output of a private server, its position read every
// half millisecond, and the clicks heard on the sink: reported minus heard for each.
class ClickRun {
public:
    struct Reading {
        int64_t atUs;
        unsigned ms;
    };

    void start(double seconds) {
        std::string path = dir.path("clicks.ogg");
        ASSERT_TRUE(clicktrack::write(path, seconds));
        // Where each click sits in the stream, as the layer itself decodes it.
        clickFrames = clicktrack::decodedClicks(path, seconds);
        ASSERT_EQ(clickFrames.size(), SinkListener::clickTrack(seconds).size());
        ASSERT_TRUE(server.start()) << server.failure();
        ASSERT_TRUE(listener.start()) << listener.failure();
        chooseLikeADesktop();
        ASSERT_TRUE(sound.init(44100));
        ASSERT_TRUE(isServerOutput(sound.getDriverName(0)));
        clicks = sound.openStream(path.c_str());
        ASSERT_NE(clicks, nullptr);
        playedFromUs = SinkListener::nowUs();
        sound.play(clicks);
    }
    void readFor(int64_t us) {
        int64_t until = SinkListener::nowUs() + us;
        while (SinkListener::nowUs() < until) {
            unsigned ms = sound.getTimeMs(clicks);
            readings.push_back({SinkListener::nowUs(), ms});
            usleep(500);
        }
    }
    // Reads the clock until the sink plays in real time again (after a stall), at most limitUs;
    // the moment it does, or 0.
    int64_t readUntilRealTime(int64_t limitUs) {
        const int64_t until = SinkListener::nowUs() + limitUs;
        while (SinkListener::nowUs() < until) {
            readFor(50 * 1000);
            double pace = listener.recordingPace(300 * 1000);
            if (pace > 0.7 && pace < 1.3)
                return SinkListener::nowUs();
        }
        return 0;
    }
    void finish() {
        sound.closeStream(clicks);
        sound.close();
        listener.stop();
    }
    // Reported minus heard for each click heard at or after sinceUs.
    std::vector<double> errorsSince(int64_t sinceUs) const {
        std::vector<double> errors;
        for (const SinkListener::Click& click : listener.leftClicks(clickFrames, playedFromUs)) {
            if (click.index < 0 || click.index >= static_cast<long>(clickFrames.size()) ||
                click.heardUs < sinceUs)
                continue;
            auto at = std::lower_bound(readings.begin(), readings.end(), click.heardUs,
                                       [](const Reading& r, int64_t us) { return r.atUs < us; });
            if (at == readings.begin() || at == readings.end())
                continue;
            // The reading at that moment, between the two taken around it.
            double span = double(at->atUs - (at - 1)->atUs);
            double fraction = span > 0 ? double(click.heardUs - (at - 1)->atUs) / span : 0.0;
            double reported = (at - 1)->ms + fraction * (double(at->ms) - double((at - 1)->ms));
            errors.push_back(reported -
                             clickFrames[static_cast<size_t>(click.index)] * 1000.0 / 44100);
        }
        std::sort(errors.begin(), errors.end());
        return errors;
    }
    // How far each reading since sinceUs moved beyond the time that passed since the one before
    // (write-sized steps when the clock shows what was written instead of what is heard), sorted.
    std::vector<double> stepsBeyondTimeSince(int64_t sinceUs) const {
        std::vector<double> steps;
        for (size_t i = 1; i < readings.size(); ++i) {
            if (readings[i - 1].atUs < sinceUs)
                continue;
            double passedMs = (readings[i].atUs - readings[i - 1].atUs) / 1000.0;
            steps.push_back(double(readings[i].ms) - double(readings[i - 1].ms) - passedMs);
        }
        std::sort(steps.begin(), steps.end());
        return steps;
    }

    PrivateSoundServer server;

private:
    pngfiles::TempDir dir;
    std::vector<long> clickFrames;
    SinkListener listener;
    SoundSystem sound;
    SoundStream* clicks = nullptr;
    int64_t playedFromUs = 0;
    std::vector<Reading> readings;
};

std::string describe(const std::vector<double>& sorted) {
    return "median over " + std::to_string(sorted.size()) + " clicks " +
           std::to_string(sorted[sorted.size() / 2]) + " (first " + std::to_string(sorted.front()) +
           ", last " + std::to_string(sorted.back()) + ")";
}

} // namespace

TEST(ServerSync, ClicksAreHeardWhenTheLayerSaysTheyPlay) {
    ClickRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(5.0));
    run.readFor(4500 * 1000);
    run.finish();
    std::vector<double> errors = run.errorsSince(0);
    ASSERT_GE(errors.size(), 10u) << "too few clicks heard";
    EXPECT_LE(std::abs(errors[errors.size() / 2]), 5.0)
        << "reported minus heard, " << describe(errors);
}

// A stall longer than the server's patience with unanswered requests (a laptop's suspend): once
// the server plays again the clock must follow what is heard again, not what was written.
// Resumed, the null sink first plays the time it missed as fast as it can, draining the music's
// stream faster than real time (the clock follows that too, but nothing is heard in real time
// then); on a loaded machine that takes seconds (1.7 s at load 15). What is heard is compared
// from the moment the sink plays in real time again.
TEST(ServerSync, AfterALongStallTheClockFollowsWhatIsHeardAgain) {
    const int stallSeconds = 31;
    ClickRun run;
    ASSERT_NO_FATAL_FAILURE(run.start(10.0));
    run.readFor(1000 * 1000);
    run.server.stall();
    for (int second = 0; second < stallSeconds; ++second)
        run.readFor(1000 * 1000);
    run.server.resume();
    int64_t realTimeUs = run.readUntilRealTime(20 * 1000 * 1000);
    run.readFor(4000 * 1000);
    run.finish();
    ASSERT_GT(realTimeUs, 0) << "the sink did not play in real time again within 20 s";
    // Settled: the first snapshot since has come and the line has converged.
    int64_t settledUs = realTimeUs + 500 * 1000;
    std::vector<double> errors = run.errorsSince(settledUs);
    ASSERT_GE(errors.size(), 10u) << "too few clicks heard after the stall";
    EXPECT_LE(std::abs(errors[errors.size() / 2]), 5.0)
        << "reported minus heard after the stall, " << describe(errors);
    std::vector<double> steps = run.stepsBeyondTimeSince(settledUs);
    ASSERT_GE(steps.size(), 1000u);
    EXPECT_LE(steps[steps.size() * 99 / 100], 5.0)
        << "the clock moves in write-sized steps (99th percentile of a reading's step beyond the "
           "time passed, in ms)";
}
