// The music channel's bytes without GL: the analyser against a reference transform of known
// tones, the byte scales, and the rows for music positions on real Ogg Vorbis files made here
// (a steady tone, a known waveform, silence, the music's end and past it, a missing file, a
// chained file of two rates, a file that breaks off), checked against rows computed here straight
// from libvorbisfile's samples; and the smoothing's promise that the rows depend on the position
// alone, however it was reached.
#include "LogCapture.h"
#include "MusicAnalysis.h"
#include "MusicSamples.h"
#include "OggWriter.h"
#include "SpectrumAnalyser.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const double pi = 3.14159265358979323846;
const int N = SpectrumAnalyser::windowSize;
const int bins = SpectrumAnalyser::bins;

double decibels(double magnitude) {
    return 20.0 * std::log10(magnitude);
}

// A sine whose frequency is `bin` bins (rate / 2048 each), amplitude and phase given.
std::vector<float> sine(double bin, double amplitude, double phase = 0.3) {
    std::vector<float> samples(N);
    for (int n = 0; n < N; ++n)
        samples[n] = static_cast<float>(amplitude * std::sin(2.0 * pi * bin * n / N + phase));
    return samples;
}

// The browser analyser's magnitudes of bins 0..bins-1, straight from its definition, in double:
// the Blackman-weighted sum over the window, divided by its size.
std::vector<double> referenceMagnitudes(const float* samples) {
    static std::vector<std::complex<double>> turns; // e^(-2 pi i m / N)
    static std::vector<double> weights;
    if (turns.empty())
        for (int n = 0; n < N; ++n) {
            double phase = 2.0 * pi * n / N;
            turns.push_back(std::polar(1.0, -phase));
            weights.push_back(0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2.0 * phase));
        }
    std::vector<double> magnitudes(bins);
    for (int k = 0; k < bins; ++k) {
        std::complex<double> sum = 0.0;
        for (int n = 0; n < N; ++n)
            sum += samples[n] * weights[n] * turns[(n * k) % N];
        magnitudes[k] = std::abs(sum) / N;
    }
    return magnitudes;
}

std::vector<float> analyse(const std::vector<float>& samples) {
    SpectrumAnalyser analyser;
    std::vector<float> magnitudes(bins);
    analyser.analyse(samples.data(), magnitudes.data());
    return magnitudes;
}

// A tone on a bin's centre leaks into exactly two bins on each side under this window: its
// transform has three terms. Amplitude 0.01 is -40 dBFS; the peak is 0.42 / 2 of it, -53.56 dB,
// byte floor(255 / 70 x 46.44) = 169; the next bins hold 0.25 / 2 of it (-58.06 dB: 152), the
// ones beyond 0.04 / 2 (-73.98 dB: 94); every other bin is silent.
TEST(SpectrumAnalyser, ToneOnABinCentreGivesTheWindowsThreeTermsAndASilentFloor) {
    const int peak = 93;
    std::vector<float> magnitudes = analyse(sine(peak, 0.01));
    const std::map<int, std::pair<double, int>> expected = {
        {0, {0.0021, 169}}, {1, {0.00125, 152}}, {2, {0.0002, 94}}};
    for (int k = 0; k < bins; ++k) {
        int away = std::abs(k - peak);
        auto it = expected.find(away);
        if (it == expected.end()) {
            EXPECT_EQ(SpectrumAnalyser::levelByte(magnitudes[k]), 0) << "bin " << k;
            continue;
        }
        EXPECT_NEAR(magnitudes[k], it->second.first, it->second.first * 1e-4) << "bin " << k;
        EXPECT_EQ(SpectrumAnalyser::levelByte(magnitudes[k]), it->second.second) << "bin " << k;
    }
}

// Between bins the peak spreads over its two neighbours (the window's scalloping, about 1.1 dB
// at half a bin) and the rest falls away with the window's side lobes. Every bin follows the
// reference transform, for tones on, between and near bins, soft and loud, at the bottom and
// the top of the row.
TEST(SpectrumAnalyser, EveryBinFollowsTheReferenceTransform) {
    struct Case {
        double bin;
        double amplitude;
    };
    const Case cases[] = {{93.0, 0.01}, {93.5, 0.01},  {200.25, 0.001},
                          {4.5, 0.5},   {510.5, 0.05}, {600.0, 0.5}};
    for (const Case& c : cases) {
        std::vector<float> samples = sine(c.bin, c.amplitude);
        std::vector<float> magnitudes = analyse(samples);
        std::vector<double> references = referenceMagnitudes(samples.data());
        for (int k = 0; k < bins; ++k) {
            double reference = references[k];
            // Float against double: equal to well within a byte's 0.27 dB wherever it shows.
            if (reference > 1e-6) {
                EXPECT_NEAR(decibels(magnitudes[k]), decibels(reference), 0.01)
                    << "tone at bin " << c.bin << ", bin " << k;
            }
            EXPECT_NEAR(SpectrumAnalyser::levelByte(magnitudes[k]),
                        SpectrumAnalyser::levelByte(reference), 1)
                << "tone at bin " << c.bin << ", bin " << k;
        }
    }
    // Half a bin off: the two bins either side are the peak, equal, 1.1 dB under a centred tone.
    std::vector<float> between = analyse(sine(93.5, 0.01));
    int peak = int(std::max_element(between.begin(), between.end()) - between.begin());
    EXPECT_TRUE(peak == 93 || peak == 94) << peak;
    EXPECT_NEAR(between[93], between[94], between[93] * 1e-3);
    EXPECT_NEAR(decibels(between[93]) - decibels(0.0021), -1.1, 0.05);
    for (int k = 0; k < bins; ++k) {
        if (k < 89 || k > 98) {
            EXPECT_EQ(SpectrumAnalyser::levelByte(between[k]), 0) << "bin " << k;
        }
    }
    // Above the row (bin 600 of 1024): nothing shows in it.
    for (float magnitude : analyse(sine(600.0, 0.5)))
        EXPECT_EQ(SpectrumAnalyser::levelByte(magnitude), 0);
}

TEST(SpectrumAnalyser, SilenceIsZeroInEveryBin) {
    std::vector<float> magnitudes = analyse(std::vector<float>(N, 0.0f));
    for (float magnitude : magnitudes)
        EXPECT_EQ(magnitude, 0.0f);
}

TEST(SpectrumAnalyser, ByteScales) {
    struct Level {
        double magnitude;
        int byte;
    };
    const Level levels[] = {
        {0.0, 0},
        {-1.0, 0},
        {NAN, 0},
        {std::pow(10.0, -120.0 / 20), 0},
        {std::pow(10.0, -99.9 / 20), 0}, // 0.36 of a step above the floor
        {std::pow(10.0, -99.0 / 20), 3},
        {std::pow(10.0, -65.0 / 20), 127},
        {std::pow(10.0, -30.1 / 20), 254},
        {std::pow(10.0, -29.9 / 20), 255},
        {1.0, 255},
        {INFINITY, 255},
    };
    for (const Level& level : levels)
        EXPECT_EQ(SpectrumAnalyser::levelByte(level.magnitude), level.byte) << level.magnitude;

    struct Sample {
        float value;
        int byte;
    };
    const Sample samples[] = {{0.0f, 128}, {-0.001f, 127}, {0.001f, 128}, {0.5f, 192}, {-0.5f, 64},
                              {1.0f, 255}, {-1.0f, 0},     {3.0f, 255},   {-3.0f, 0},  {NAN, 128}};
    for (const Sample& sample : samples)
        EXPECT_EQ(SpectrumAnalyser::sampleByte(sample.value), sample.byte) << sample.value;
}

// The rows as MusicAnalysis defines them, computed here from libvorbisfile's own samples of a
// one-link file, with the reference transform: the window ends at the frame heard at t, the
// blended windows at the 60-a-second points strictly before t.
class ReferenceRows {
public:
    explicit ReferenceRows(const std::string& path) {
        OggVorbis_File file;
        EXPECT_EQ(ov_fopen(path.c_str(), &file), 0) << path;
        rate = static_cast<int>(ov_info(&file, -1)->rate);
        int channels = ov_info(&file, -1)->channels;
        float** pcm = nullptr;
        int link = 0;
        long frames;
        while ((frames = ov_read_float(&file, &pcm, 4096, &link)) > 0)
            for (long i = 0; i < frames; ++i) {
                double sum = 0.0;
                for (int c = 0; c < channels; ++c)
                    sum += pcm[c][i];
                mono.push_back(static_cast<float>(sum / channels));
            }
        ov_clear(&file);
    }

    int64_t frames() const { return static_cast<int64_t>(mono.size()); }

    std::vector<float> window(int64_t end) const {
        std::vector<float> samples(N, 0.0f);
        for (int n = 0; n < N; ++n) {
            int64_t frame = end - N + n;
            if (frame >= 0 && frame < frames())
                samples[n] = mono[frame];
        }
        return samples;
    }

    // Row 0 then row 1 at t ms.
    std::vector<uint8_t> at(unsigned t) const {
        std::vector<double> level(bins, 0.0);
        const int windows = MusicAnalysis::blendedWindows;
        double weight = 0.2, sum = 0.0;
        std::vector<double> weights;
        for (int j = 0; j < windows; ++j, weight *= 0.8) {
            weights.push_back(weight);
            sum += weight;
        }
        int64_t newestStep = (3 * int64_t(t) + 49) / 50 - 1; // 50/3 ms apart, strictly before t
        for (int j = 0; j < windows; ++j) {
            int64_t end = j == 0 ? int64_t(t) * rate / 1000 : (newestStep - j + 1) * rate / 60;
            if (end <= 0)
                continue;
            auto known = spectra.find(end);
            if (known == spectra.end())
                known = spectra.emplace(end, referenceMagnitudes(window(end).data())).first;
            for (int k = 0; k < bins; ++k)
                level[k] += weights[j] / sum * known->second[k];
        }
        std::vector<uint8_t> rows(2 * bins);
        for (int k = 0; k < bins; ++k)
            rows[k] = SpectrumAnalyser::levelByte(level[k]);
        std::vector<float> heard = window(int64_t(t) * rate / 1000);
        for (int i = 0; i < bins; ++i)
            rows[bins + i] = SpectrumAnalyser::sampleByte(heard[N - bins + i]);
        return rows;
    }

    int rate = 0;

private:
    std::vector<float> mono;
    mutable std::map<int64_t, std::vector<double>> spectra; // by the frame a window ends at
};

std::vector<uint8_t> rowsOf(const MusicAnalysis& music) {
    return std::vector<uint8_t>(music.rows(), music.rows() + 2 * bins);
}

bool isSilence(const MusicAnalysis& music) {
    for (int i = 0; i < bins; ++i)
        if (music.spectrum()[i] != 0 || music.waveform()[i] != 128)
            return false;
    return true;
}

// Bytes that differ by more than tolerance, as "index:got/expected" for the failure message.
std::string differences(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected,
                        int tolerance) {
    std::string out;
    for (size_t i = 0; i < got.size(); ++i)
        if (std::abs(int(got[i]) - int(expected[i])) > tolerance)
            out += " " + std::to_string(i) + ":" + std::to_string(got[i]) + "/" +
                   std::to_string(expected[i]);
    return out;
}

class MusicFiles : public ::testing::Test {
protected:
    TempDir dir{"musicanalysis"};

    // Two tones that take turns every 70 ms (so the smoothing shows), in stereo with different
    // sides, at a high quality.
    std::string turns(int rate = 44100) {
        std::string path = dir.path("turns-" + std::to_string(rate) + ".ogg");
        OggWriter writer(rate, 2);
        writer.quality(0.8f).signal([rate](long frame, int channel) {
            double t = double(frame) / rate;
            bool first = (frame / (rate * 7 / 100)) % 2 == 0;
            double hz = first ? 1000.0 : 3100.0;
            double level = channel == 0 ? 0.3 : 0.1;
            return static_cast<float>(level * std::sin(2.0 * pi * hz * t));
        });
        EXPECT_TRUE(writer.write(path, 3.0));
        return path;
    }
};

// The rows against the reference at positions on and between the step points, at the start
// (windows reaching before it), in steady play and past the end.
TEST_F(MusicFiles, RowsMatchTheReferenceComputedFromTheDecodedSamples) {
    std::string path = turns();
    ReferenceRows reference(path);
    MusicAnalysis music(path);
    ASSERT_TRUE(music.hasMusic());
    for (unsigned t : {0u, 10u, 50u, 51u, 1000u, 1234u, 2999u, 3040u, 3600u}) {
        ASSERT_TRUE(music.update(t) || t == 0);
        // The transforms differ (float against double) by far less than a byte's width, so a
        // byte may differ by one where a level lies on a step.
        EXPECT_EQ(differences(rowsOf(music), reference.at(t), 1), "") << "at " << t << " ms";
        EXPECT_EQ(music.sampleRate(), 44100);
    }
}

TEST_F(MusicFiles, SteadyToneShowsItsBinAndLevel) {
    // 2 kHz at 44.1 kHz lies 0.12 bins below bin 93; at 22.05 kHz the same bins are twice as
    // wide, and the tone at 2050 Hz lies on bin 190.4.
    struct Case {
        int rate;
        double hz;
        int peakBin;
    };
    for (const Case& c : {Case{44100, 2000.0, 93}, Case{22050, 2050.0, 190}}) {
        std::string path = dir.path("tone-" + std::to_string(c.rate) + ".ogg");
        ASSERT_TRUE(OggWriter(c.rate, 1).quality(1.0f).tone(c.hz, 0.01f).write(path, 2.0));
        MusicAnalysis music(path);
        music.update(1500);
        const uint8_t* spectrum = music.spectrum();
        int peak = int(std::max_element(spectrum, spectrum + bins) - spectrum);
        EXPECT_EQ(peak, c.peakBin) << c.rate;
        // -40 dBFS: 169 on a bin's centre, a little less off it.
        EXPECT_GE(spectrum[peak], 160) << c.rate;
        EXPECT_LE(spectrum[peak], 170) << c.rate;
        for (int k = 0; k < bins; ++k) {
            if (std::abs(k - peak) > 8) {
                EXPECT_LT(spectrum[k], 40) << c.rate << " Hz file, bin " << k;
            }
        }
        EXPECT_EQ(music.sampleRate(), c.rate);
    }
}

TEST_F(MusicFiles, WaveformIsTheLastSamplesHeardMixedToMono) {
    // A slow sine on the left alone, at half scale: the mono mix holds a quarter.
    const int rate = 44100;
    std::string path = dir.path("left.ogg");
    OggWriter writer(rate, 2);
    writer.quality(1.0f).signal([](long frame, int channel) {
        return channel == 0 ? static_cast<float>(0.5 * std::sin(2.0 * pi * 200.0 * frame / rate))
                            : 0.0f;
    });
    ASSERT_TRUE(writer.write(path, 1.0));
    MusicAnalysis music(path);
    const unsigned t = 700;
    music.update(t);
    int64_t end = int64_t(t) * rate / 1000;
    for (int i = 0; i < bins; ++i) {
        double heard = 0.25 * std::sin(2.0 * pi * 200.0 * double(end - bins + i) / rate);
        EXPECT_NEAR(music.waveform()[i], 128.0 * (1.0 + heard), 2.0) << "sample " << i;
    }
}

TEST_F(MusicFiles, SilenceEndAndPastTheEnd) {
    std::string silent = dir.path("silent.ogg");
    ASSERT_TRUE(OggWriter(44100, 2).silence().write(silent, 1.0));
    MusicAnalysis quiet(silent);
    EXPECT_TRUE(quiet.update(500));
    EXPECT_TRUE(isSilence(quiet));

    // A one-second tone: before its end it sounds, just after it the waveform is flat while the
    // spectrum decays step by step, and once every blended window lies past the end (2048
    // frames and 41 steps, 730 ms) it is silence; far past the end too.
    std::string tone = dir.path("tone.ogg");
    ASSERT_TRUE(OggWriter(44100, 1).tone(1000.0, 0.5f).write(tone, 1.0));
    MusicAnalysis music(tone);
    music.update(900);
    EXPECT_GT(*std::max_element(music.spectrum(), music.spectrum() + bins), 200);
    EXPECT_GT(*std::max_element(music.waveform(), music.waveform() + bins), 180);

    int last = 256;
    for (unsigned t = 1020; t <= 1740; t += 20) {
        music.update(t);
        EXPECT_EQ(*std::max_element(music.waveform(), music.waveform() + bins), 128) << t;
        EXPECT_EQ(*std::min_element(music.waveform(), music.waveform() + bins), 128) << t;
        int peak = *std::max_element(music.spectrum(), music.spectrum() + bins);
        EXPECT_LE(peak, last) << t;
        if (t <= 1300) {
            EXPECT_GT(peak, 0) << "the sound decays rather than vanishing, at " << t;
        }
        last = peak;
    }
    EXPECT_TRUE(isSilence(music));
    for (unsigned t : {1760u, 60000u, 4000000000u}) {
        EXPECT_TRUE(music.update(t));
        EXPECT_TRUE(isSilence(music)) << t;
    }
}

TEST_F(MusicFiles, NoMusicIsSilence) {
    struct Case {
        std::string path;
        bool logged;
    };
    std::string empty = dir.path("empty.ogg");
    fclose(fopen(empty.c_str(), "wb"));
    for (const Case& c : {Case{"", false}, Case{dir.path("missing.ogg"), true}, Case{empty, true},
                          Case{"tests/data/damaged/rate_0xffffffff.ogg", true}}) {
        LogCapture log;
        MusicAnalysis music(c.path);
        EXPECT_FALSE(music.hasMusic()) << c.path;
        EXPECT_TRUE(isSilence(music)) << c.path;
        EXPECT_FALSE(music.update(1000)) << "nothing changes: " << c.path;
        EXPECT_TRUE(isSilence(music)) << c.path;
        EXPECT_EQ(music.sampleRate(), 0);
        EXPECT_EQ(log.contains("Music channel: cannot read " + c.path), c.logged) << log.text();
    }
}

TEST_F(MusicFiles, SamePositionDoesNoWork) {
    MusicAnalysis music(turns());
    EXPECT_TRUE(music.update(1210));
    long transforms = music.transformCount();
    EXPECT_FALSE(music.update(1210));
    EXPECT_EQ(music.transformCount(), transforms);
    // The next frame of steady play: one new step window and the window at the position.
    EXPECT_TRUE(music.update(1227));
    EXPECT_EQ(music.transformCount(), transforms + 2);
}

// The rows are a function of the position: played on at 60 or 24 frames a second, reached by a
// seek from far ahead or behind, or with a small step back, each position shows the same bytes.
TEST_F(MusicFiles, RowsDependOnThePositionAloneHoweverItWasReached) {
    std::string path = turns();
    std::map<unsigned, std::vector<uint8_t>> whole;
    MusicAnalysis played(path);
    for (unsigned frame = 0; frame <= 150; ++frame) {
        unsigned t = frame * 1000 / 60;
        played.update(t);
        whole[t] = rowsOf(played);
    }
    struct Visit {
        const char* how;
        std::vector<unsigned> positions;
    };
    const Visit visits[] = {
        {"a capture from 1.5 s", {1500, 1516, 1533, 1550, 2500}},
        {"24 frames a second", {1000, 1041, 1083, 1125, 1166, 1208, 1250}},
        {"a seek back from the end", {2900, 1700, 1716, 1733}},
        {"a seek forward from the start", {50, 2000, 2016}},
        {"steps back", {2200, 2183, 2166, 1300, 1283}},
    };
    for (const Visit& visit : visits) {
        MusicAnalysis music(path);
        for (unsigned t : visit.positions) {
            music.update(t);
            std::vector<uint8_t> rows = rowsOf(music);
            auto [known, fresh] = whole.emplace(t, rows);
            if (!fresh) {
                EXPECT_EQ(rows, known->second) << visit.how << ", at " << t << " ms";
            }
        }
    }
}

// A chained file, 20 s of 220 Hz at 48 kHz stereo then 20 s of 880 Hz at 22.05 kHz mono: each
// link is analysed at its own rate (220 Hz lies in bin 9.4 of the first, 880 Hz in bin 81.7 of
// the second), reached by a seek or by playing on across the join.
TEST_F(MusicFiles, ChainedLinksAtTheirOwnRates) {
    const std::string path = "tests/data/damaged/chained_48k-stereo_22k-mono.ogg";
    struct Case {
        unsigned ms;
        int rate;
        int lowestPeak, highestPeak;
    };
    LogCapture log;
    MusicAnalysis music(path);
    for (const Case& c : {Case{5000, 48000, 9, 9}, Case{25000, 22050, 81, 82},
                          Case{19900, 48000, 9, 9}, Case{21000, 22050, 81, 82}}) {
        if (c.ms == 21000)
            for (unsigned t = 19900; t < 21000; t += 16)
                music.update(t);
        music.update(c.ms);
        EXPECT_EQ(music.sampleRate(), c.rate) << c.ms;
        const uint8_t* spectrum = music.spectrum();
        int peak = int(std::max_element(spectrum, spectrum + bins) - spectrum);
        EXPECT_GE(peak, c.lowestPeak) << c.ms;
        EXPECT_LE(peak, c.highestPeak) << c.ms;
        EXPECT_GT(spectrum[peak], 200) << c.ms;
    }
    EXPECT_FALSE(log.contains("Music channel")) << log.text();
}

// A file whose last page claims 46 s and holds 6: the channel shows the 6 s, says once where
// the stream broke off, and is silence after it, reached by playing on or by a seek.
TEST_F(MusicFiles, StreamThatBreaksOffIsSilenceFromThere) {
    const std::string path = "tests/data/sound-faults/claims_46s_holds_6s.ogg";
    LogCapture log;
    MusicAnalysis music(path);
    ASSERT_TRUE(music.hasMusic());
    music.update(3000);
    EXPECT_FALSE(isSilence(music));
    for (unsigned t = 5000; t <= 8000; t += 17)
        music.update(t);
    EXPECT_TRUE(isSilence(music));
    music.update(30000);
    EXPECT_TRUE(isSilence(music));
    music.update(3000);
    EXPECT_FALSE(isSilence(music)) << "a seek back before the break reads the music again";
    size_t lines = 0;
    for (const std::string& line : log.lines())
        lines += line.find("Music channel: " + path) != std::string::npos ||
                 line.find("Music channel: cannot seek " + path) != std::string::npos;
    EXPECT_EQ(lines, 1u) << log.text();

    MusicAnalysis jumped(path);
    jumped.update(20000);
    EXPECT_TRUE(isSilence(jumped));
}

// The frame heard at a position: whole milliseconds, and the step points 1000/60 ms apart, which
// are not exact in binary but stand for whole frames (735 of them at 44.1 kHz, 800 at 48 kHz);
// past the end it runs on at the last link's rate; a chained file's second link counts from its
// own start at its own rate.
TEST_F(MusicFiles, FrameHeardAtAPosition) {
    std::string path = dir.path("two-seconds.ogg");
    ASSERT_TRUE(OggWriter(44100, 1).writeFrames(path, 88200));
    MusicSamples samples;
    ASSERT_TRUE(samples.open(path));
    for (int64_t m = 0; m < 120; ++m)
        EXPECT_EQ(samples.frameAt(m * MusicAnalysis::stepMs), m * 735) << "step " << m;
    struct Position {
        double ms;
        int64_t frame;
    };
    for (Position p :
         {Position{-5.0, 0}, Position{1.0, 44}, Position{999.0, 44055}, Position{1999.99, 88199},
          Position{2000.0, 88200}, Position{3000.0, 132300}}) {
        EXPECT_EQ(samples.frameAt(p.ms), p.frame) << p.ms << " ms";
    }

    MusicSamples chained; // 20 s at 48 kHz (960000 frames), then 20 s at 22.05 kHz
    ASSERT_TRUE(chained.open("tests/data/damaged/chained_48k-stereo_22k-mono.ogg"));
    for (int64_t m : {1, 2, 599}) {
        EXPECT_EQ(chained.frameAt(m * MusicAnalysis::stepMs), m * 800) << "step " << m;
    }
    EXPECT_EQ(chained.frameAt(21000.0), 960000 + 22050);
    EXPECT_EQ(chained.rateAt(960000 + 22050), 22050);
    EXPECT_EQ(chained.frameAt(41000.0), 960000 + 441000 + 22050);
}

// Every damaged or unusual file the loaders were hardened against (and the sound fuzzer's kept
// findings) goes through the channel's own decoder: refused or contained, never a crash (the
// sanitized build checks the memory), played at and sought to places inside and past the music.
// The valid multiplexed files show their Vorbis stream.
TEST_F(MusicFiles, HostileFilesAreContained) {
    std::vector<std::string> paths;
    for (const char* folder :
         {"tests/data/damaged", "tests/data/sound-faults", "fuzz/regressions/sound"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            // Not the finding of libvorbisfile's own leak on refused headers: the fuzz replay
            // carries it, under that leak's suppression.
            if (entry.path().extension() != ".png" && entry.path().extension() != ".xwd" &&
                entry.path().filename() != "vorbisfile-header-leak.ogg")
                paths.push_back(entry.path().string());
    ASSERT_GE(paths.size(), 15u);
    for (const std::string& path : paths) {
        LogCapture log;
        MusicAnalysis music(path);
        bool sounded = false;
        for (unsigned t : {0u, 400u, 417u, 5000u, 300u, 999999u, 1500u, 1516u})
            if (music.update(t))
                sounded = sounded || !isSilence(music);
        bool multiplexed = path.find("sound-faults/") != std::string::npos &&
                           path.find("claims_46s") == std::string::npos;
        if (multiplexed) {
            EXPECT_TRUE(music.hasMusic() && sounded) << path;
        }
    }
}

// Hours of music keep a bounded buffer: what is behind the blended windows is let go.
TEST_F(MusicFiles, LongPlayKeepsMemoryBounded) {
    std::string path = dir.path("long.ogg");
    ASSERT_TRUE(OggWriter(44100, 2).quality(-0.1f).noise(0.2f).write(path, 40.0));
    MusicAnalysis music(path);
    size_t most = 0;
    for (unsigned t = 0; t < 40000; t += 16) {
        music.update(t);
        most = std::max(most, music.bufferedFrames());
    }
    // The blended windows and a small step back span 1 s of frames, with the front let go
    // lazily twice that, never the music.
    EXPECT_LT(most, 44100u * 3);
    EXPECT_EQ(music.seekCount(), 0) << "steady play decodes on, it never seeks";
}

} // namespace
