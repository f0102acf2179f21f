// The sound layer on real Ogg Vorbis files made at test time: lengths, pitch and speed of every
// format, the audible clock (pause, seeks, end of stream), damaged files, and the silent output
// that stands in when no device opens. Playback cases run on SDL's dummy device and on the
// silent fallback alike.
#include "AudioClock.h"
#include "OggWriter.h"
#include "OutputRecorder.h"
#include "PositionLine.h"
#include "ScopedEnv.h"
#include "ClockPolling.h"
#include "SoundSystem.h"
#include "TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const silentName = "silent (no audio device)";

std::string writeOgg(const TempDir& dir, const std::string& name, int rate, int channels,
                     double seconds, double hz = 1000.0) {
    std::string path = dir.path(name);
    EXPECT_TRUE(OggWriter(rate, channels).tone(hz).write(path, seconds)) << path;
    return path;
}


// Sign changes of one side of interleaved stereo, from frame first on.
int zeroCrossings(const std::vector<int16_t>& samples, int side, size_t first) {
    int crossings = 0;
    for (size_t i = 2 * (first + 1) + side; i < samples.size(); i += 2)
        crossings += (samples[i - 2] < 0) != (samples[i] < 0);
    return crossings;
}

double rms(const std::vector<int16_t>& samples, int side, size_t first) {
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = 2 * first + side; i < samples.size(); i += 2, ++count)
        sum += double(samples[i]) * samples[i];
    return count ? std::sqrt(sum / count) / 32768.0 : 0.0;
}

// Right after a seek the reading shows the target; real time may have moved it on a little.
void expectJustAfter(unsigned reading, unsigned target) {
    EXPECT_GE(reading, target);
    EXPECT_LE(reading, target + 50);
}

bool allSilent(const std::vector<int16_t>& samples) {
    for (int16_t sample : samples) {
        if (sample != 0)
            return false;
    }
    return true;
}

// Waits until the output has handed out the frames asked for by captureOutput.
std::vector<int16_t> waitForCapture(SoundSystem& sound, OutputRecorder& recorder, size_t frames) {
    std::vector<int16_t> samples;
    Uint32 until = SDL_GetTicks() + 5000;
    while ((samples = recorder.getCapturedOutput()).size() < 2 * frames &&
           SDL_GetTicks() < until) {
        SDL_Delay(5);
        sound.catchUp();
    }
    return samples;
}

} // namespace

// ---- The clock on its own, fed by a simulated device --------------------------------------

// A device taking 1024-frame buffers at 44100 Hz, one per callback, holding one buffer.
struct SimulatedDevice {
    AudioClock clock;
    double decodedMs = 0.0;
    const double bufferMs = 1024 * 1000.0 / 44100;

    void callback(uint32_t tick) {
        double audible = decodedMs;
        decodedMs += bufferMs;
        clock.report(tick, audible, decodedMs);
    }
};

TEST(AudioClock, HeldUntilTheFirstReportThenRunsOnTicks) {
    AudioClock clock;
    EXPECT_EQ(clock.read(1000), 0.0);
    clock.hold(250.0);
    EXPECT_EQ(clock.read(5000), 250.0);
    clock.report(6000, 250.0, 300.0);
    EXPECT_FALSE(clock.isHeld());
    EXPECT_DOUBLE_EQ(clock.read(6000), 250.0);
    EXPECT_DOUBLE_EQ(clock.read(6020), 270.0);
    // Never ahead of what the device was given, however late the next callback is.
    EXPECT_DOUBLE_EQ(clock.read(6500), 300.0);
}

TEST(AudioClock, SimulatedDeviceGivesSmoothAudiblePosition) {
    // Callbacks jitter around the nominal 23.2 ms period and drift 1% slow; the reading must
    // follow what is audible within a few ms and move in ~1 ms steps, never backwards.
    SimulatedDevice device;
    double exactCallback = 1000.0;
    uint32_t nextCallback = 1000;
    double previous = 0.0;
    double worstError = 0.0, worstStep = 0.0;
    std::vector<std::pair<uint32_t, double>> audibleAt; // ground truth at callbacks
    std::vector<std::pair<uint32_t, double>> readings;
    for (uint32_t tick = 1000; tick < 11000; ++tick) {
        if (tick == nextCallback) {
            audibleAt.push_back({tick, device.decodedMs});
            device.callback(tick);
            exactCallback += device.bufferMs * 1.01;
            nextCallback = static_cast<uint32_t>(exactCallback) + (audibleAt.size() % 3 == 0);
        }
        double reading = device.clock.read(tick);
        ASSERT_GE(reading, previous);
        if (tick > 1000)
            worstStep = std::max(worstStep, reading - previous);
        previous = reading;
        readings.push_back({tick, reading});
    }
    for (size_t i = 0, k = 0; i < readings.size(); ++i) {
        while (k + 2 < audibleAt.size() && audibleAt[k + 1].first <= readings[i].first)
            ++k;
        if (k + 1 >= audibleAt.size() || readings[i].first < 2000)
            continue;
        auto [t0, p0] = audibleAt[k];
        auto [t1, p1] = audibleAt[k + 1];
        double truth = p0 + (p1 - p0) * (readings[i].first - t0) / double(t1 - t0);
        worstError = std::max(worstError, std::fabs(readings[i].second - truth));
    }
    EXPECT_LT(worstError, 5.0);
    EXPECT_LE(worstStep, 2.0);
}

TEST(AudioClock, LargeJumpsSnapButNeverGoBackwards) {
    AudioClock clock;
    clock.report(0, 0.0, 100.0);
    EXPECT_DOUBLE_EQ(clock.read(50), 50.0);
    // The stream skipped ahead (a damaged stretch): jump.
    clock.report(50, 500.0, 600.0);
    EXPECT_DOUBLE_EQ(clock.read(50), 500.0);
    EXPECT_DOUBLE_EQ(clock.read(60), 510.0);
    // It reports far behind: the reading holds until the position passes it.
    clock.report(60, 300.0, 400.0);
    EXPECT_DOUBLE_EQ(clock.read(60), 510.0);
    EXPECT_DOUBLE_EQ(clock.read(200), 510.0);
    // Holding (a seek) may go anywhere, and is exact.
    clock.hold(42.0);
    EXPECT_DOUBLE_EQ(clock.read(300), 42.0);
}

// ---- A stepped device position read as a line -------------------------------------------------

// A device position as wine's WASAPI gives it: it advances in 10 ms steps, runs at `rate` against
// the counter, and each step is read some delay after it happens (never before the step before
// it: a late thread catches up), stamped with the time of the call. Heard at counter time t:
// rate * t.
struct SteppedReads {
    const char* name;
    double rate;
    // Microseconds between step k and the call that reads it.
    int64_t (*delayUs)(int64_t k, uint32_t& random);
    // A step from which the device is off its old line by this much (0: none).
    int64_t breakAtStep;
    int64_t breakUs;
    // How close the line must keep to what is heard (99th percentile).
    double withinUs;
};

void PrintTo(const SteppedReads& reads, std::ostream* out) {
    *out << reads.name;
}

uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

const SteppedReads steppedReads[] = {
    {"Prompt", 1.0014, [](int64_t, uint32_t&) -> int64_t { return 100; }, 0, 0, 1000},
    {"Busy", 0.9997, [](int64_t, uint32_t& r) -> int64_t { return nextRandom(r) % 8000; }, 0, 0,
     1000},
    // Mostly prompt, but for 150 ms of every 700 ms every read comes 15 to 40 ms late.
    {"LateInBursts", 1.0014,
     [](int64_t k, uint32_t& r) -> int64_t {
         return k % 70 < 15 ? 15000 + nextRandom(r) % 25000 : nextRandom(r) % 2000;
     },
     0, 0, 1000},
    // Nine reads in ten late by 5 to 20 ms: few prompt ones to fit the rate by.
    {"MostlyLate", 1.0,
     [](int64_t, uint32_t& r) -> int64_t {
         return nextRandom(r) % 10 == 0 ? nextRandom(r) % 1000 : 5000 + nextRandom(r) % 15000;
     },
     0, 0, 2000},
    {"FallsBack", 1.0006, [](int64_t, uint32_t& r) -> int64_t { return nextRandom(r) % 6000; }, 300,
     -30000, 1000},
    {"SkipsAhead", 1.0006, [](int64_t, uint32_t& r) -> int64_t { return nextRandom(r) % 6000; },
     300, 30000, 1000},
};

class PositionLineTest : public ::testing::TestWithParam<SteppedReads> {};

// Late reads do not pull the line back: within a millisecond or two of what is heard throughout
// (where the reads themselves are up to 40 ms behind), from the first second on and from 1.1 s
// after a break in the device's line.
TEST_P(PositionLineTest, FollowsWhatIsHeardWhateverTheReadsDelay) {
    const SteppedReads& reads = GetParam();
    PositionLine line;
    uint32_t random = 1;
    std::vector<double> errors, rawErrors;
    int64_t callUs = 0;
    for (int64_t k = 0; k < 600; ++k) {
        const int64_t stepUs = k * 10000;
        const int64_t offUs = reads.breakAtStep > 0 && k >= reads.breakAtStep ? reads.breakUs : 0;
        const int64_t positionUs = std::llround(reads.rate * double(stepUs)) + offUs;
        callUs = std::max(callUs, stepUs + reads.delayUs(k, random));
        line.add(callUs, positionUs);
        const bool settled = k >= 100 && (reads.breakAtStep == 0 || k < reads.breakAtStep ||
                                          k >= reads.breakAtStep + 110);
        if (!settled)
            continue;
        const double heardUs = reads.rate * double(callUs) + double(offUs);
        errors.push_back(std::fabs(double(line.heardAt(callUs)) - heardUs));
        rawErrors.push_back(std::fabs(double(positionUs) - heardUs));
    }
    std::sort(errors.begin(), errors.end());
    std::sort(rawErrors.begin(), rawErrors.end());
    EXPECT_LE(errors[errors.size() * 99 / 100], reads.withinUs)
        << "99th percentile of |line - heard| in us; the reads themselves: "
        << rawErrors[rawErrors.size() * 99 / 100];
}

INSTANTIATE_TEST_SUITE_P(Reads, PositionLineTest, ::testing::ValuesIn(steppedReads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PositionLine, OneSnapshotRunsOnAtRealTimeAndResetForgetsTheLine) {
    PositionLine line;
    EXPECT_TRUE(line.empty());
    line.add(1000000, 250000);
    EXPECT_EQ(line.heardAt(1000000), 250000);
    EXPECT_EQ(line.heardAt(1010000), 260000);
    line.add(1010000, 260000);
    line.reset();
    EXPECT_TRUE(line.empty());
    // A new stream starts from its own first snapshot, however far behind the old line.
    line.add(2000000, 0);
    EXPECT_EQ(line.heardAt(2005000), 5000);
}

// ---- Files and formats ---------------------------------------------------------------------

struct Format {
    const char* name;
    int rate;
    int channels;
};

const Format formats[] = {
    {"stereo44100", 44100, 2}, {"mono22050", 22050, 1}, {"stereo48000", 48000, 2},
    {"mono11025", 11025, 1},   {"surround6", 44100, 6},
};

// Output: the dummy device, or a driver that cannot open, which leaves the silent fallback.
enum class Output { Dummy, Silent };

std::string outputName(Output output) {
    return output == Output::Dummy ? "Dummy" : "Silent";
}

class SoundTest : public ::testing::Test {
protected:
    void startOutput(Output output) {
        if (output == Output::Silent)
            driver.emplace("SDL_AUDIODRIVER", "no-such-driver");
        ASSERT_TRUE(sound.init(44100));
        sound.setObserver(&recorder);
        EXPECT_STREQ(sound.getDriverName(0), output == Output::Dummy ? "dummy" : silentName);
        EXPECT_EQ(sound.getOutputRate(), 44100);
    }
    SoundStream* open(const std::string& path) {
        SoundStream* stream = sound.openStream(path.c_str());
        opened.push_back(stream);
        return stream;
    }
    void TearDown() override {
        for (SoundStream* stream : opened)
            sound.closeStream(stream);
        sound.close();
    }

    TempDir dir;
    // The silent output's driver name, put back after the case (declared before the sound
    // system, so it outlives it).
    std::optional<ScopedEnv> driver;
    OutputRecorder recorder;
    SoundSystem sound;
    std::vector<SoundStream*> opened;
};

class SoundFormat : public SoundTest,
                    public ::testing::WithParamInterface<std::tuple<Format, Output>> {};

TEST_P(SoundFormat, ReportsLengthAndPlaysAtTheRightPitchAndSpeed) {
    auto [format, output] = GetParam();
    startOutput(output);
    std::string path = writeOgg(dir, "tone.ogg", format.rate, format.channels, 3.0);
    SoundStream* stream = open(path);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(sound.getLengthMs(stream), 3000);
    EXPECT_EQ(sound.getLengthBytes(stream), static_cast<int>(fs::file_size(path)));
    EXPECT_EQ(sound.getTimeMs(stream), 0u);

    const size_t captureFrames = 44100 / 2;
    recorder.captureOutput(captureFrames);
    EXPECT_EQ(sound.play(stream), 0);
    Uint32 startTick = SDL_GetTicks();
    unsigned startMs = sound.getTimeMs(stream);
    unsigned endMs = pollMonotonic(sound, stream, 800);
    double wallMs = SDL_GetTicks() - startTick;
    EXPECT_GE(endMs - startMs, 0.5 * wallMs);
    EXPECT_LE(endMs - startMs, 2.0 * wallMs);

    // 1 kHz in the file is 1 kHz out at 44100 Hz, on both sides (past the fade-in).
    std::vector<int16_t> samples = waitForCapture(sound, recorder, captureFrames);
    ASSERT_EQ(samples.size(), 2 * captureFrames);
    const size_t first = 44100 / 20;
    double seconds = double(captureFrames - first - 1) / 44100;
    for (int side = 0; side < 2; ++side) {
        EXPECT_NEAR(zeroCrossings(samples, side, first) / 2.0 / seconds, 1000.0, 20.0);
        EXPECT_NEAR(rms(samples, side, first), 0.5 / std::sqrt(2.0), 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFormat,
                         ::testing::Combine(::testing::ValuesIn(formats),
                                            ::testing::Values(Output::Dummy, Output::Silent)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    outputName(std::get<1>(info.param));
                         });

// The music is named by a UTF-8 path like every other file: a folder whose name lies outside
// Windows' ANSI code page (the narrow calls there turn it into question marks) must not lose it.
TEST_F(SoundTest, MusicInAFolderNamedInAnyScriptOpens) {
    startOutput(Output::Dummy);
    fs::create_directories(fs::u8path(dir.path("Демо 日本 (2)")));
    SoundStream* stream = open(writeOgg(dir, "Демо 日本 (2)/музыка 音楽.ogg", 44100, 2, 1.0));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(sound.getLengthMs(stream), 1000);
}

// ---- Clock behaviour on both outputs -------------------------------------------------------

class SoundClock : public SoundTest, public ::testing::WithParamInterface<Output> {
protected:
    SoundStream* startPlaying(double seconds) {
        startOutput(GetParam());
        SoundStream* stream = open(writeOgg(dir, "music.ogg", 44100, 2, seconds));
        EXPECT_NE(stream, nullptr);
        if (stream != nullptr)
            channel = sound.play(stream);
        return stream;
    }
    int channel = -1;
};

TEST_P(SoundClock, PauseFreezesAtOnceAndResumeContinuesFromThere) {
    SoundStream* stream = startPlaying(5.0);
    ASSERT_NE(stream, nullptr);
    pollMonotonic(sound, stream, 300);
    EXPECT_FALSE(sound.getPaused(channel));
    sound.setPaused(channel, true);
    EXPECT_TRUE(sound.getPaused(channel));
    unsigned frozen = sound.getTimeMs(stream);
    EXPECT_GT(frozen, 0u);
    // Let the device drain what it held, then nothing but silence comes out.
    SDL_Delay(100);
    recorder.captureOutput(4096);
    for (int i = 0; i < 20; ++i) {
        SDL_Delay(10);
        EXPECT_EQ(sound.getTimeMs(stream), frozen);
    }
    EXPECT_TRUE(allSilent(waitForCapture(sound, recorder, 4096)));

    sound.setPaused(channel, false);
    EXPECT_FALSE(sound.getPaused(channel));
    unsigned resumed = sound.getTimeMs(stream);
    EXPECT_GE(resumed, frozen);
    EXPECT_LE(resumed, frozen + 50);
    unsigned later = pollMonotonic(sound, stream, 300);
    EXPECT_GT(later, frozen + 100);
}

TEST_P(SoundClock, SeeksShowAtOnceAndOutOfRangeTargetsClamp) {
    SoundStream* stream = startPlaying(2.0);
    ASSERT_NE(stream, nullptr);
    pollMonotonic(sound, stream, 100);

    sound.setTimeMs(stream, 1234);
    expectJustAfter(sound.getTimeMs(stream), 1234);
    unsigned later = pollMonotonic(sound, stream, 200);
    EXPECT_GT(later, 1234u);

    // A rewind below zero arrives wrapped around.
    sound.setTimeMs(stream, 300u - 1000u);
    expectJustAfter(sound.getTimeMs(stream), 0);
    EXPECT_GT(pollMonotonic(sound, stream, 200), 0u);

    // Past the end: at the end, stopped.
    sound.setTimeMs(stream, 2000 + 10000);
    EXPECT_EQ(sound.getTimeMs(stream), 2000u);
    SDL_Delay(100);
    recorder.captureOutput(4096);
    EXPECT_EQ(pollMonotonic(sound, stream, 200), 2000u);
    EXPECT_TRUE(allSilent(waitForCapture(sound, recorder, 4096)));

    // Back inside, it plays again.
    sound.setTimeMs(stream, 500);
    expectJustAfter(sound.getTimeMs(stream), 500);
    recorder.captureOutput(4096);
    // Moving on is what counts; how far in 600 ms depends on the load (wine's mixer under a
    // build once gave under 100 ms in 300).
    EXPECT_GT(pollMonotonic(sound, stream, 600), 550u);
    EXPECT_FALSE(allSilent(waitForCapture(sound, recorder, 4096)));
}

// What the file holds from frame on, decoded straight with libvorbisfile and converted as the
// mixer converts.
std::vector<int16_t> decodeDirectly(const std::string& path, int64_t frame, size_t frames) {
    std::vector<int16_t> samples;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return samples;
    if (ov_pcm_seek(&file, frame) == 0) {
        while (samples.size() < 2 * frames) {
            float** pcm = nullptr;
            int link = 0;
            long got = ov_read_float(&file, &pcm, 1024, &link);
            if (got <= 0)
                break;
            for (long i = 0; i < got; ++i) {
                for (int side = 0; side < 2; ++side) {
                    float value = std::clamp(pcm[side][i], -1.0f, 1.0f) * 32767.0f;
                    samples.push_back(static_cast<int16_t>(std::lrint(value)));
                }
            }
        }
    }
    ov_clear(&file);
    samples.resize(std::min(samples.size(), 2 * frames));
    return samples;
}

TEST_F(SoundTest, SeeksLandOnTheExactSample) {
    // The silent output holds nothing back, so the capture starts exactly at the seek.
    startOutput(Output::Silent);
    std::string path = dir.path("noise.ogg");
    ASSERT_TRUE(OggWriter(44100, 2).noise().write(path, 3.0));
    SoundStream* stream = open(path);
    ASSERT_NE(stream, nullptr);
    const size_t frames = 8192;
    const size_t pastLap = 2048; // the crosslap with what played before is over by then
    sound.play(stream);
    pollMonotonic(sound, stream, 100);
    for (unsigned target : {1234u, 2000u, 17u}) {
        sound.setTimeMs(stream, target);
        recorder.captureOutput(frames);
        std::vector<int16_t> heard = waitForCapture(sound, recorder, frames);
        std::vector<int16_t> expected =
            decodeDirectly(path, int64_t(target) * 44100 / 1000, frames);
        ASSERT_EQ(heard.size(), expected.size());
        EXPECT_TRUE(
            std::equal(heard.begin() + 2 * pastLap, heard.end(), expected.begin() + 2 * pastLap))
            << "seek to " << target << " ms";
    }
}

TEST_P(SoundClock, SeekWhilePausedStaysPausedAtTheTarget) {
    SoundStream* stream = startPlaying(3.0);
    ASSERT_NE(stream, nullptr);
    sound.setPaused(channel, true);
    sound.setTimeMs(stream, 2500);
    SDL_Delay(100);
    EXPECT_EQ(sound.getTimeMs(stream), 2500u);
    sound.setTimeMs(stream, 9000); // the end, still paused
    EXPECT_EQ(sound.getTimeMs(stream), 3000u);
    sound.setTimeMs(stream, 1000);
    sound.setPaused(channel, false);
    EXPECT_GT(pollMonotonic(sound, stream, 300), 1100u);
}

TEST_P(SoundClock, EndOfStreamStopsWithoutLooping) {
    SoundStream* stream = startPlaying(0.5);
    ASSERT_NE(stream, nullptr);
    Uint32 until = SDL_GetTicks() + 3000;
    unsigned last = 0;
    while ((last = pollMonotonic(sound, stream, 50)) < 500u && SDL_GetTicks() < until)
        ;
    EXPECT_EQ(last, 500u);
    recorder.captureOutput(4096);
    EXPECT_EQ(pollMonotonic(sound, stream, 200), 500u);
    EXPECT_TRUE(allSilent(waitForCapture(sound, recorder, 4096)));
    // Pausing and resuming at the end changes nothing.
    sound.setPaused(channel, true);
    sound.setPaused(channel, false);
    EXPECT_EQ(pollMonotonic(sound, stream, 100), 500u);
}

TEST_P(SoundClock, PauseInTheLastBufferStillEndsAtTheLength) {
    // The decoder has reached the end while the device still holds the last stretch unheard.
    SoundStream* stream = startPlaying(0.5);
    ASSERT_NE(stream, nullptr);
    Uint32 until = SDL_GetTicks() + 3000;
    while (sound.getTimeMs(stream) < 490u && SDL_GetTicks() < until)
        SDL_Delay(1);
    sound.setPaused(channel, true);
    unsigned frozen = sound.getTimeMs(stream);
    EXPECT_GE(frozen, 490u);
    sound.setPaused(channel, false);
    until = SDL_GetTicks() + 3000;
    unsigned last = 0;
    while ((last = pollMonotonic(sound, stream, 50)) < 500u && SDL_GetTicks() < until)
        ;
    EXPECT_EQ(last, 500u);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SoundClock, ::testing::Values(Output::Dummy, Output::Silent),
                         [](const auto& info) { return outputName(info.param); });

// ---- Damaged and foreign files -------------------------------------------------------------

enum class Damage { Missing, Empty, Garbage, HeadersOnly, CutInHalf, CorruptMiddle };

struct DamagedFile {
    const char* name;
    Damage damage;
    bool opens; // a damaged file that still opens must end cleanly
};

std::string makeDamaged(const TempDir& dir, Damage damage) {
    std::string good = dir.path("good.ogg");
    EXPECT_TRUE(OggWriter(44100, 2).noise().write(good, 2.0));
    std::string path = dir.path("damaged.ogg");
    std::ifstream in(good, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    switch (damage) {
    case Damage::Missing:
        return dir.path("not-there.ogg");
    case Damage::Empty:
        bytes.clear();
        break;
    case Damage::Garbage:
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7919u) >> 3);
        break;
    case Damage::HeadersOnly: {
        // The three header packets end where the second page does; the audio pages follow.
        std::string text(bytes.begin(), bytes.end());
        size_t thirdPage = text.find("OggS", text.find("OggS", 1) + 1);
        bytes.resize(thirdPage);
        break;
    }
    case Damage::CutInHalf:
        bytes.resize(bytes.size() / 2);
        break;
    case Damage::CorruptMiddle:
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; ++i)
            bytes[i] = static_cast<char>(i * 31u);
        break;
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path;
}

class SoundDamaged : public SoundTest, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(SoundDamaged, FailsToOpenOrEndsCleanly) {
    startOutput(Output::Dummy);
    SoundStream* stream = open(makeDamaged(dir, GetParam().damage));
    ASSERT_EQ(stream != nullptr, GetParam().opens);
    if (stream == nullptr)
        return;
    int length = sound.getLengthMs(stream);
    EXPECT_GT(length, 0);
    EXPECT_LE(length, 2000);
    int channel = sound.play(stream);
    sound.setTimeMs(stream, static_cast<unsigned>(length) / 2);
    sound.setTimeMs(stream, 0);
    // Reaches the end, in about real time, and stays there.
    Uint32 until = SDL_GetTicks() + static_cast<Uint32>(length) + 2000;
    while (sound.getTimeMs(stream) < static_cast<unsigned>(length) && SDL_GetTicks() < until)
        SDL_Delay(5);
    EXPECT_EQ(sound.getTimeMs(stream), static_cast<unsigned>(length));
    sound.setPaused(channel, true);
    sound.setPaused(channel, false);
    EXPECT_EQ(pollMonotonic(sound, stream, 100), static_cast<unsigned>(length));
}

INSTANTIATE_TEST_SUITE_P(Files, SoundDamaged,
                         ::testing::Values(DamagedFile{"Missing", Damage::Missing, false},
                                           DamagedFile{"Empty", Damage::Empty, false},
                                           DamagedFile{"Garbage", Damage::Garbage, false},
                                           DamagedFile{"HeadersOnly", Damage::HeadersOnly, false},
                                           DamagedFile{"CutInHalf", Damage::CutInHalf, true},
                                           DamagedFile{"CorruptMiddle", Damage::CorruptMiddle,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Calls that must be harmless ----------------------------------------------------------

TEST(SoundSystem, NullStreamsAndUnknownChannelsChangeNothing) {
    SoundSystem sound;
    ASSERT_TRUE(sound.init(44100));
    EXPECT_EQ(sound.openStream(nullptr), nullptr);
    EXPECT_EQ(sound.play(nullptr), -1);
    EXPECT_FALSE(sound.getPaused(-1));
    sound.setPaused(-1, true);
    EXPECT_FALSE(sound.getPaused(-1));
    EXPECT_EQ(sound.getTimeMs(nullptr), 0u);
    sound.setTimeMs(nullptr, 100);
    EXPECT_EQ(sound.getLengthMs(nullptr), 0);
    EXPECT_EQ(sound.getLengthBytes(nullptr), 0);
    sound.closeStream(nullptr);
}

TEST(SoundSystem, FreesWhatItsOwnerLeftOpenAndIgnoresDoubleCloses) {
    TempDir dir;
    std::string path = writeOgg(dir, "music.ogg", 44100, 2, 1.0);
    SoundSystem sound;
    ASSERT_TRUE(sound.init(44100));
    SoundStream* closedTwice = sound.openStream(path.c_str());
    ASSERT_NE(closedTwice, nullptr);
    sound.closeStream(closedTwice);
    sound.closeStream(closedTwice);
    EXPECT_EQ(sound.play(closedTwice), -1);
    SoundStream* leftOpen = sound.openStream(path.c_str());
    ASSERT_NE(leftOpen, nullptr);
    sound.play(leftOpen);
    SDL_Delay(50);
    // The destructor stops the device and frees the stream; the leak checker watches.
}
