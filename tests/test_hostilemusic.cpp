// Music files from outside that lie in their headers or their page layout, by path from
// tests/data/damaged (see tests/data/README.md) and made here by patching
// a good file: absurd rates are refused before any arithmetic, files whose headers or pages would
// take libvorbis or libogg down are refused at open, chained links of different rates and channel
// counts play at their own rate and are timed right in every link, and a music shorter than the
// timeline hands the demo's clock over to a silent one at its end.
#include "LogCapture.h"
#include "Music.h"
#include "OggPages.h"
#include "OggWriter.h"
#include "SoundStream.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string damaged = "tests/data/damaged/";
const int outputRate = 44100;
const int blockFrames = 1024;

class TempDir {
public:
    TempDir() : root(fs::temp_directory_path() / ("tirv-hostile-" + std::to_string(getpid()))) {
        fs::create_directories(root);
    }
    ~TempDir() { fs::remove_all(root); }
    std::string path(const std::string& name) const { return (root / name).string(); }

private:
    fs::path root;
};

// What a stretch of rendering gave: the samples, and the stream positions at its two ends.
struct Rendered {
    std::vector<int16_t> samples;
    double startMs = -1.0;
    double endMs = -1.0;
    size_t soundedFrames = 0;
};

// Renders frames output frames in device-sized blocks and reports each to the stream's clock,
// as the audio callback does, on a made-up tick (one per millisecond of output).
Rendered render(SoundStream& stream, size_t frames, uint32_t& tick) {
    Rendered result;
    std::vector<int16_t> block(2 * blockFrames);
    for (size_t done = 0; done < frames; done += blockFrames) {
        SoundStream::Span span = stream.render(block.data(), blockFrames);
        if (result.startMs < 0.0)
            result.startMs = span.startMs;
        if (!span.sounded)
            break;
        stream.reportOutput(tick, span.startMs, span.endMs);
        tick += blockFrames * 1000 / outputRate;
        EXPECT_GE(span.endMs, span.startMs);
        EXPECT_LE(span.endMs, stream.getLengthMs() + 1.0);
        result.endMs = span.endMs;
        result.soundedFrames += blockFrames;
        result.samples.insert(result.samples.end(), block.begin(), block.end());
    }
    return result;
}

// The left side's frequency from its zero crossings, past the fade-in.
double frequency(const std::vector<int16_t>& samples) {
    const size_t skip = outputRate / 50;
    int crossings = 0;
    size_t frames = samples.size() / 2;
    for (size_t i = skip + 1; i < frames; ++i)
        crossings += (samples[2 * (i - 1)] < 0) != (samples[2 * i] < 0);
    return crossings / 2.0 / (double(frames - skip - 1) / outputRate);
}

std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A good file whose identification header then claims another rate (page checksum redone).
std::string withRate(const TempDir& dir, uint32_t rate) {
    std::string good = dir.path("good.ogg");
    EXPECT_TRUE(OggWriter(44100, 2).write(good, 0.5));
    std::vector<char> bytes = readFile(good);
    // The first page holds only the identification packet: 27 header bytes, one lacing value,
    // then "\x01vorbis", version (4 bytes), channels (1 byte) and the rate.
    const size_t rateAt = 28 + 7 + 4 + 1;
    for (int i = 0; i < 4; ++i)
        bytes[rateAt + i] = static_cast<char>(rate >> (8 * i));
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(bytes.data());
    page.header_len = 28;
    page.body = page.header + 28;
    page.body_len = static_cast<unsigned char>(bytes[27]);
    ogg_page_checksum_set(&page);
    std::string path = dir.path("rate-" + std::to_string(rate) + ".ogg");
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path;
}

} // namespace

// ---- Files that would take the player down -------------------------------------------------

struct Refused {
    const char* name;
    const char* file;
    const char* because; // part of the line logged before "Failed to load"
};

class RefusedMusic : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedMusic, FailsToLoadWithItsReasonAndThenDoesNothing) {
    std::string path = damaged + GetParam().file;
    ASSERT_TRUE(fs::exists(path)) << path;
    LogCapture log;
    Music music(path.c_str());
    std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u) << log.text();
    EXPECT_EQ(lines[0], "Loading " + path);
    EXPECT_EQ(lines[1].rfind("Refusing " + path + ": it ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(GetParam().because), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "Failed to load " + path);
    music.start();
    music.seek(5000);
    EXPECT_EQ(music.getTime(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Damaged, RefusedMusic,
    ::testing::Values(
        // A sample rate of 2^32 - 1: today an int overflow, a negative length and DC output.
        Refused{"RateOverflow", "rate_0xffffffff.ogg", "claims a rate of 4294967295 Hz"},
        // A codebook that fails its set-up: libvorbis then divides by zero in res2_inverse.
        Refused{"ResidueDivisionByZero", "fpe_res2_inverse.ogg",
                "codebooks that cannot be set up in link 0"},
        // Another stream's pages inside the link, first audio page damaged: libogg's
        // ogg_stream_pagein memmoves a negative size during ov_pcm_seek.
        Refused{"SeekNegativeMemmove", "segv_pagein_47k.ogg", "page of another stream"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Multiplexed files: other streams beside the Vorbis one --------------------------------

namespace {

// The pages of the file's first Vorbis stream alone, as a file of its own.
std::string firstVorbisAlone(const std::string& path, const TempDir& dir) {
    std::vector<char> bytes = readFile(path);
    size_t read = 0;
    OggPages pages([&](char* into, size_t wanted) {
        size_t got = std::min(wanted, bytes.size() - read);
        std::copy_n(bytes.begin() + static_cast<long>(read), got, into);
        read += got;
        return got;
    });
    std::string alone;
    bool found = false;
    int serial = 0;
    OggPages::Stretch stretch;
    while (pages.next(stretch)) {
        if (!stretch.intact)
            continue;
        const ogg_page& page = stretch.page;
        if (!found && ogg_page_bos(&page) && page.body_len >= 7 &&
            std::string(reinterpret_cast<const char*>(page.body), 7) == "\x01vorbis") {
            found = true;
            serial = ogg_page_serialno(&page);
        }
        if (found && ogg_page_serialno(&page) == serial) {
            alone.append(reinterpret_cast<const char*>(page.header), page.header_len);
            alone.append(reinterpret_cast<const char*>(page.body), page.body_len);
        }
    }
    std::string out = dir.path("alone.ogg");
    std::ofstream(out, std::ios::binary) << alone;
    return out;
}

// Renders a second from ms on.
std::vector<int16_t> secondFrom(SoundStream& stream, unsigned ms) {
    stream.seekMs(ms);
    std::vector<int16_t> samples(2 * outputRate);
    stream.render(samples.data(), outputRate);
    return samples;
}

class Multiplexed : public ::testing::TestWithParam<const char*> {};

} // namespace

// Valid files whose Vorbis track has company (a Skeleton index, Theora video, a second Vorbis
// track): they used to be refused for holding another stream's pages. They play their first
// Vorbis stream, exactly as that stream alone would play, seeks included.
TEST_P(Multiplexed, PlaysItsFirstVorbisStreamAsThatStreamAlone) {
    std::string path = std::string("tests/data/sound-faults/") + GetParam();
    TempDir dir;
    std::string alonePath = firstVorbisAlone(path, dir);
    SoundStream alone;
    ASSERT_TRUE(alone.open(alonePath.c_str(), outputRate));
    alone.play();
    LogCapture log;
    SoundStream muxed;
    ASSERT_TRUE(muxed.open(path.c_str(), outputRate)) << log.text();
    muxed.play();
    EXPECT_FALSE(log.contains("Refusing")) << log.text();
    EXPECT_TRUE(log.contains("Playing the first Vorbis stream of " + path)) << log.text();
    ASSERT_GT(alone.getLengthMs(), 1000);
    EXPECT_EQ(muxed.getLengthMs(), alone.getLengthMs());
    for (unsigned ms : {0u, unsigned(alone.getLengthMs()) / 2, 300u}) {
        std::vector<int16_t> heard = secondFrom(muxed, ms);
        EXPECT_TRUE(heard == secondFrom(alone, ms)) << "from " << ms << " ms";
        EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](int16_t v) { return v != 0; }))
            << "silent from " << ms << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Multiplexed,
                         ::testing::Values("skeleton_chop.ogg", "skeleton_theora.ogv",
                                           "ff_theora_vorbis.ogv", "mux_two_vorbis.ogg"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// ---- Rates from the header, checked before any arithmetic -----------------------------------

struct ClaimedRate {
    const char* name;
    uint32_t rate;
    int lengthMs; // -1: refused
};

class HeaderRate : public ::testing::TestWithParam<ClaimedRate> {};

TEST_P(HeaderRate, IsRefusedOrTimesTheFileByIt) {
    TempDir dir;
    std::string path = withRate(dir, GetParam().rate);
    LogCapture log;
    SoundStream stream;
    bool opened = stream.open(path.c_str(), outputRate);
    ASSERT_EQ(opened, GetParam().lengthMs >= 0) << log.text();
    if (!opened)
        return;
    // 22050 frames at the claimed rate.
    EXPECT_EQ(stream.getLengthMs(), GetParam().lengthMs);
    stream.play();
    uint32_t tick = 0;
    Rendered heard = render(stream, outputRate / 2, tick);
    EXPECT_GT(heard.soundedFrames, 0u);
    EXPECT_GE(heard.startMs, 0.0);
    EXPECT_LE(stream.positionMs(tick), stream.getLengthMs() + 1.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, HeaderRate,
                         ::testing::Values(ClaimedRate{"Zero", 0, -1},
                                           ClaimedRate{"BelowAnyMusic", 999, -1},
                                           ClaimedRate{"Lowest", 1000, 22050},
                                           ClaimedRate{"Highest", 384000, 57},
                                           ClaimedRate{"AboveAnyDevice", 384001, -1},
                                           ClaimedRate{"LargestInt", 0x7fffffffu, -1},
                                           ClaimedRate{"PastInt", 0x80000000u, -1},
                                           ClaimedRate{"AllOnes", 0xffffffffu, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A file that claims more than it holds ---------------------------------------------------

TEST(ShortOfItsClaim, StopsAtThePointOfDamageWithOneLineAndHoldsAtItsLength) {
    // Two seconds of audio (noise: many pages) whose last page claims a granule position one
    // second further on.
    TempDir dir;
    std::string path = dir.path("claims-three-seconds.ogg");
    ASSERT_TRUE(OggWriter(44100, 2).noise().write(path, 2.0));
    std::vector<char> bytes = readFile(path);
    std::string text(bytes.begin(), bytes.end());
    size_t last = text.rfind("OggS");
    ASSERT_NE(last, std::string::npos);
    ogg_page page;
    page.header = reinterpret_cast<unsigned char*>(bytes.data() + last);
    page.header_len = 27 + page.header[26];
    page.body = page.header + page.header_len;
    page.body_len = static_cast<long>(bytes.size() - last) - page.header_len;
    int64_t granule = ogg_page_granulepos(&page) + 44100;
    for (int i = 0; i < 8; ++i)
        page.header[6 + i] = static_cast<unsigned char>(granule >> (8 * i));
    ogg_page_checksum_set(&page);
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());

    LogCapture log;
    SoundStream stream;
    ASSERT_TRUE(stream.open(path.c_str(), outputRate));
    ASSERT_EQ(stream.getLengthMs(), 3000);
    stream.play();
    uint32_t tick = 0;
    Rendered heard = render(stream, 4 * outputRate, tick);
    EXPECT_NEAR(double(heard.soundedFrames), 2.0 * outputRate, 2.0 * blockFrames);
    // Through the missing second the clock runs on in silence, then holds at the length.
    double atDamage = stream.positionMs(tick);
    EXPECT_NEAR(atDamage, 2000.0, 50.0);
    EXPECT_NEAR(stream.positionMs(tick + 500), atDamage + 500.0, 25.0);
    for (int reading = 2; reading < 4; ++reading)
        EXPECT_EQ(stream.positionMs(tick + 1000 * reading), 3000.0);
    int lines = 0;
    for (const std::string& line : log.lines())
        lines += line.rfind("Music stopped at ", 0) == 0;
    EXPECT_EQ(lines, 1) << log.text();
    EXPECT_TRUE(log.contains("Music stopped at 20")) << log.text();
    EXPECT_TRUE(log.contains(" ms of 3000: the rest of the stream cannot be decoded"))
        << log.text();
}

// ---- A chain of links that differ in rate and channels --------------------------------------

// 20 s of a 220 Hz tone at 48000 Hz stereo, then 20 s of 880 Hz at 22050 Hz mono.
class ChainedLinks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(stream.open((damaged + "chained_48k-stereo_22k-mono.ogg").c_str(), outputRate));
        stream.play();
    }
    SoundStream stream;
    uint32_t tick = 1000;
};

TEST_F(ChainedLinks, LengthAddsUpLinkByLink) {
    EXPECT_EQ(stream.getLengthMs(), 40000);
}

TEST_F(ChainedLinks, EachLinkPlaysAtItsOwnPitchAndSpeed) {
    struct Stretch {
        unsigned fromMs;
        double hz;
    };
    for (Stretch stretch : {Stretch{5000, 220.0}, Stretch{25000, 880.0}, Stretch{39000, 880.0}}) {
        stream.seekMs(stretch.fromMs);
        Rendered heard = render(stream, outputRate / 2, tick);
        ASSERT_EQ(heard.soundedFrames, 22528u) << "from " << stretch.fromMs;
        EXPECT_NEAR(frequency(heard.samples), stretch.hz, stretch.hz * 0.02)
            << "from " << stretch.fromMs;
        // Half a second of output moves the position by half a second, in either link.
        EXPECT_NEAR(heard.startMs, stretch.fromMs, 1.0);
        EXPECT_NEAR(heard.endMs - heard.startMs, 22528 * 1000.0 / outputRate, 1.0);
    }
}

TEST_F(ChainedLinks, PositionRunsOnSmoothlyAcrossTheJoin) {
    stream.seekMs(19800);
    std::vector<int16_t> block(2 * blockFrames);
    double previousEnd = 19800.0;
    for (int i = 0; i < 20; ++i) {
        SoundStream::Span span = stream.render(block.data(), blockFrames);
        ASSERT_TRUE(span.sounded);
        EXPECT_NEAR(span.startMs, previousEnd, 1e-6);
        EXPECT_NEAR(span.endMs - span.startMs, blockFrames * 1000.0 / outputRate, 0.1);
        previousEnd = span.endMs;
    }
    EXPECT_GT(previousEnd, 20200.0);
}

TEST_F(ChainedLinks, TheWholeChainTakesFortySecondsAndEndsAtItsLength) {
    Rendered heard = render(stream, 45 * outputRate, tick);
    EXPECT_NEAR(double(heard.soundedFrames), 40.0 * outputRate, 2.0 * blockFrames);
    EXPECT_NEAR(heard.endMs, 40000.0, 1.0);
    EXPECT_EQ(stream.positionMs(tick + 5000), 40000.0);
}

// Three links made here, up- and downsampled: 8000 Hz mono, 48000 Hz stereo, 22050 Hz mono.
TEST(MadeChain, EveryLinkIsTimedAndPitchedAtItsOwnRate) {
    struct Piece {
        int rate;
        int channels;
        double seconds;
        double hz;
        unsigned middleMs; // of the chain
    };
    const Piece pieces[] = {
        {8000, 1, 0.5, 300.0, 250}, {48000, 2, 0.7, 1200.0, 850}, {22050, 1, 0.3, 600.0, 1350}};
    TempDir dir;
    std::vector<char> chain;
    uint32_t serial = 1;
    for (const Piece& piece : pieces) {
        std::string part = dir.path("part.ogg");
        ASSERT_TRUE(
            OggWriter(piece.rate, piece.channels).tone(piece.hz).write(part, piece.seconds));
        std::vector<char> bytes = readFile(part);
        // Links of one chain need serial numbers of their own.
        for (size_t at = 0; at + 27 <= bytes.size();) {
            ogg_page page;
            page.header = reinterpret_cast<unsigned char*>(bytes.data() + at);
            page.header_len = 27 + page.header[26];
            page.body = page.header + page.header_len;
            page.body_len = 0;
            for (int i = 0; i < page.header[26]; ++i)
                page.body_len += page.header[27 + i];
            for (int i = 0; i < 4; ++i)
                page.header[14 + i] = static_cast<unsigned char>(serial >> (8 * i));
            ogg_page_checksum_set(&page);
            at += page.header_len + page.body_len;
        }
        chain.insert(chain.end(), bytes.begin(), bytes.end());
        ++serial;
    }
    std::string path = dir.path("chain.ogg");
    std::ofstream(path, std::ios::binary).write(chain.data(), chain.size());

    SoundStream stream;
    ASSERT_TRUE(stream.open(path.c_str(), outputRate));
    EXPECT_EQ(stream.getLengthMs(), 1500);
    stream.play();
    uint32_t tick = 0;
    for (const Piece& piece : pieces) {
        stream.seekMs(piece.middleMs - 100);
        Rendered heard = render(stream, outputRate / 5, tick);
        EXPECT_NEAR(heard.startMs, piece.middleMs - 100.0, 1.0) << piece.rate;
        EXPECT_NEAR(heard.endMs - heard.startMs, heard.soundedFrames * 1000.0 / outputRate, 1.0)
            << piece.rate;
        EXPECT_NEAR(frequency(heard.samples), piece.hz, piece.hz * 0.03) << piece.rate;
    }
    stream.seekMs(0);
    Rendered whole = render(stream, 2 * outputRate, tick);
    EXPECT_NEAR(double(whole.soundedFrames), 1.5 * outputRate, 2.0 * blockFrames);
    EXPECT_NEAR(whole.endMs, 1500.0, 1.0);
}

// ---- A music shorter than the timeline ------------------------------------------------------

class ShortMusic : public ::testing::Test {
protected:
    std::string path = damaged + "one_second.ogg";

    // Waits (at most a few seconds) until the music's clock reaches ms.
    static unsigned waitFor(Music& music, unsigned ms) {
        Uint32 until = SDL_GetTicks() + 5000;
        unsigned now = 0;
        while ((now = music.getTime()) < ms && SDL_GetTicks() < until)
            SDL_Delay(5);
        return now;
    }
    static int countLines(const LogCapture& log, const std::string& line) {
        int count = 0;
        for (const std::string& logged : log.lines())
            count += logged == line;
        return count;
    }
};

TEST_F(ShortMusic, ClockRunsOnInSilencePastTheEndAndSaysSoOnce) {
    const std::string ended = "Music ended at 1000 ms; the demo goes on in silence";
    Music music(path.c_str());
    LogCapture log;
    music.start();
    EXPECT_GE(waitFor(music, 1000), 1000u);
    // Not stuck on the last frame: the clock goes on past the music's end.
    unsigned past = waitFor(music, 1300);
    EXPECT_GE(past, 1300u);
    EXPECT_LT(past, 4000u);
    EXPECT_EQ(countLines(log, ended), 1);

    // Pause holds it, resume runs it on from there.
    music.pause();
    unsigned frozen = music.getTime();
    SDL_Delay(150);
    EXPECT_EQ(music.getTime(), frozen);
    music.pause();
    EXPECT_GE(waitFor(music, frozen + 100), frozen + 100);

    // Back inside the music it plays again; past the end again the clock takes the target.
    music.seek(200);
    unsigned inside = music.getTime();
    EXPECT_GE(inside, 200u);
    EXPECT_LT(inside, 1000u);
    music.seek(20000);
    EXPECT_GE(music.getTime(), 20000u);
    EXPECT_LT(music.getTime(), 20500u);
    // A rewind from there stays past the end, in step with the keys.
    music.seek(music.getTime() - 10000);
    EXPECT_GE(music.getTime(), 10000u);
    EXPECT_LT(music.getTime(), 10500u);
    EXPECT_EQ(countLines(log, ended), 1);
}
