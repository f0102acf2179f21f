// tirv-shader-capture, the real program: a probe shader whose every pixel is known (coordinates,
// music time, a sync value) checked in every frame at the capture's exact positions, with music
// and on the silent clock; the music channel in every frame exactly the music texture of its
// position; a shader that does not compile fails the capture with its line and leaves no frame;
// without music the capture needs an end.
#include "MusicTexture.h"
#include "OneProcessPerCase.h"
#include "PNGImage.h"
#include "TempDir.h"
#include "TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;

TIRV_ONE_PROCESS_PER_CASE();

namespace {

const std::string shaderCapture = std::string(TIRV_BUILD_DIR) + "/tirv-shader-capture";

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs tirv-shader-capture; returns its exit status and what it wrote on standard error.
int runShaderCapture(const std::string& arguments, std::string& errors) {
    TempDir logDir("shader-log");
    const std::string log = logDir.path("stderr.txt");
    const int status =
        std::system((shaderCapture + " " + arguments + " >/dev/null 2>" + log).c_str());
    errors = readText(log);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const probe = "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                          "    fragColor = vec4(fragCoord / iResolution.xy,\n"
                          "                     0.5 * fract(iTime) + 0.5 * probe_level, 1.0);\n"
                          "}\n";

} // namespace

// Frame n shows round(n * 1000 / 7) ms; the probe's blue carries that time and the track's
// value at it, red and green the pixel's place.
TEST(ShaderCapture, TheProbeIsExactAtEveryCapturePosition) {
    TempDir dir("shader-capture");
    writeFile(dir.path("probe.frag"), probe);
    writeFile(dir.path("probe.sync"), "[probe.level]\n0 0 linear\n4 1 step\n");
    const struct {
        const char* what;
        const char* music;
    } cases[] = {{"with music", " --music data/nextdemo/music.ogg"}, {"on silence", ""}};
    for (const auto& c : cases) {
        const std::string out = dir.path(std::string("frames-") + (c.music[0] ? "music" : "none"));
        std::string errors;
        ASSERT_EQ(runShaderCapture(dir.path("probe.frag") + c.music + " --sync " +
                                       dir.path("probe.sync") +
                                       " --fps 7 --from 0.5 --to 2.2 --size 320x200 --out " + out,
                                   errors),
                  0)
            << c.what << "\n"
            << errors;
        int frames = 0, worst = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("frame_", 0) != 0)
                continue;
            const int n = std::atoi(name.c_str() + 6);
            const double ms = std::lround(n * 1000.0 / 7.0);
            const double blue = 0.5 * std::fmod(ms / 1000.0, 1.0) + 0.5 * (ms / 4000.0);
            PNGImage image(entry.path().c_str());
            ASSERT_EQ(image.getWidth(), 320u);
            ASSERT_EQ(image.getHeight(), 200u);
            const unsigned char* rows = image.getData(); // bottom row first, RGB
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x) {
                    const unsigned char* p = rows + (static_cast<size_t>(y) * 320 + x) * 3;
                    const double expected[3] = {(x + 0.5) / 320, (y + 0.5) / 200, blue};
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(
                            worst,
                            std::abs(p[k] - static_cast<int>(std::lround(expected[k] * 255.0))));
                }
            ++frames;
        }
        EXPECT_EQ(frames, 12) << c.what << ": frames 4 to 15 (0.571 s to 2.143 s)";
        std::printf("probe %s: largest pixel error %d of 255 over %d frames of 320x200\n", c.what,
                    worst, frames);
        EXPECT_LE(worst, 1) << c.what;
    }
}

// An audio-reactive shader captures as it plays: each frame shows the music texture of its own
// position, computed here again from the file (row 0 the spectrum in the lower half, row 1 the
// waveform in the upper, bin k at x = k).
TEST(ShaderCapture, TheMusicChannelIsExactInEveryFrame) {
    testengine::start(); // a GL context for the reference texture
    TempDir dir("shader-capture");
    writeFile(dir.path("music.frag"),
              "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
              "    float row = fragCoord.y < iResolution.y * 0.5 ? 0.25 : 0.75;\n"
              "    fragColor = texture2D(iChannel0, vec2(fragCoord.x / iResolution.x, row));\n"
              "}\n");
    const std::string out = dir.path("frames");
    std::string errors;
    ASSERT_EQ(runShaderCapture(dir.path("music.frag") +
                                   " --music data/nextdemo/music.ogg --channel0 music --fps 30 "
                                   "--from 3 --to 3.2 --size 512x64 --out " +
                                   out,
                               errors),
              0)
        << errors;
    MusicTexture reference("data/nextdemo/music.ogg");
    int frames = 0, worst = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("frame_", 0) != 0)
            continue;
        const unsigned ms =
            static_cast<unsigned>(std::lround(std::atoi(name.c_str() + 6) * 1000.0 / 30.0));
        reference.update(ms);
        PNGImage image(entry.path().c_str());
        const unsigned char* rows = image.getData(); // bottom row first, RGB
        for (int k = 0; k < 512; ++k) {
            worst = std::max(worst, std::abs(rows[(10 * 512 + k) * 3] - reference.rows()[k]));
            worst = std::max(worst, std::abs(rows[(54 * 512 + k) * 3] - reference.rows()[512 + k]));
        }
        ++frames;
    }
    EXPECT_EQ(frames, 6) << "frames 90 to 95";
    EXPECT_LE(worst, 1);
}

// The message names the author's line, and no frame goes out: no frame file, a Y4M stream of
// its header alone.
TEST(ShaderCapture, ACompileErrorFailsTheCaptureWithItsLine) {
    TempDir dir("shader-capture");
    const std::string shader = dir.path("broken.frag");
    writeFile(shader, "// line 1\n"
                      "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                      "    fragColor = vec4(notDeclared);\n"
                      "}\n");
    for (const char* format : {"png", "y4m"}) {
        const std::string out = dir.path(std::string("out-") + format);
        std::string errors;
        EXPECT_EQ(runShaderCapture(shader + " --to 1 --fps 10 --format " + format + " --out " + out,
                                   errors),
                  1)
            << errors;
        EXPECT_NE(errors.find("\n" + shader + ":3: error: "), std::string::npos) << errors;
        EXPECT_NE(errors.find("tirv-shader-capture: the demo ended the run at 0 ms: capture "
                              "stopped"),
                  std::string::npos)
            << errors;
        for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            if (name == "capture.y4m")
                EXPECT_EQ(readText(entry.path()).find("FRAME"), std::string::npos);
            else
                EXPECT_EQ(name, "capture.wav") << format << ": " << name << " was left";
        }
    }
}

TEST(ShaderCapture, WithoutMusicItNeedsAnEnd) {
    TempDir dir("shader-capture");
    writeFile(dir.path("probe.frag"), probe);
    std::string errors;
    EXPECT_EQ(runShaderCapture(dir.path("probe.frag") + " --out " + dir.path("out"), errors), 2);
    EXPECT_NE(errors.find("tirv-shader-capture: without --music, give --to"), std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(dir.path("out")));
}
