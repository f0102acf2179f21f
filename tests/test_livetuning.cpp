// Live tuning on a real GL context: pictures reloaded into the same texture when their file
// changes (a broken file keeps the picture, a file written in pieces is taken only whole),
// texture sizes, and the tuning overlay, which shows only when toggled, reads out what a person
// tuning needs in no more lines than fit, and leaves the GL state as it found it.
#include "LivePictures.h"
#include "LogCapture.h"
#include "PngFiles.h"
#include "SyncTracks.h"
#include "TestEngine.h"
#include "Texture.h"
#include "TuningOverlay.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

const int screenWidth = 640;
const int screenHeight = 480;

void writeSolid(const std::string& path, uint32_t width, uint32_t height, uint16_t r, uint16_t g,
                uint16_t b) {
    pngfiles::Picture picture;
    picture.width = width;
    picture.height = height;
    for (uint32_t i = 0; i < width * height; ++i)
        picture.samples.insert(picture.samples.end(), {r, g, b});
    pngfiles::write(path, picture);
}

// The texture over the whole screen, untinted; returns the centre pixel's red, green and blue.
std::vector<uint8_t> centreOf(Texture& texture) {
    texture.bind();
    testengine::drawBoundTextureOverScreen();
    std::vector<uint8_t> pixel = testengine::readPixels(screenWidth / 2, screenHeight / 2, 1, 1);
    pixel.resize(3);
    return pixel;
}

const std::vector<uint8_t> red{255, 0, 0}, blue{0, 0, 255};

// Polls as a demo does, a frame every 5 ms, until a picture is taken or the log says why not;
// a changed file is taken once it has settled. How many were taken.
int pollUntilSettled(LivePictures& pictures, const LogCapture& log) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    const std::string before = log.text();
    while (std::chrono::steady_clock::now() < giveUp) {
        if (const int taken = pictures.poll())
            return taken;
        if (log.text() != before)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no picture taken or refused in 5 s";
    return 0;
}

} // namespace

TEST(LivePictures, AnEditedPictureIsReloadedAndABrokenOneKeepsTheLast) {
    testengine::start();
    pngfiles::TempDir dir("live");
    const std::string path = dir.path("picture.png");
    writeSolid(path, 8, 4, 255, 0, 0);
    LivePictures pictures({path, dir.path("missing.png")});
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures.get(2), nullptr);
    Texture& texture = *pictures.get(0);
    EXPECT_EQ(texture.getWidth(), 8);
    EXPECT_EQ(texture.getHeight(), 4);
    EXPECT_EQ(pictures.get(1)->getWidth(), 0) << "a texture without image has no size";
    EXPECT_EQ(pictures.poll(), 0) << "nothing changed";
    EXPECT_EQ(centreOf(texture), red);

    LogCapture log;
    writeSolid(path, 16, 16, 0, 0, 255);
    EXPECT_EQ(pollUntilSettled(pictures, log), 1);
    EXPECT_EQ(centreOf(texture), blue);
    EXPECT_EQ(texture.getWidth(), 16);

    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a picture";
    EXPECT_EQ(pollUntilSettled(pictures, log), 0);
    EXPECT_TRUE(log.contains("Texture: keeping the last good image of " + path + "\n"));
    EXPECT_EQ(centreOf(texture), blue);
    EXPECT_EQ(texture.getWidth(), 16);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A picture copied over in pieces, as a slow copy or an editor writing in place does it, was read
// half-written: a refused reload, or a cut picture. Now the bytes its watch took whole are the
// bytes decoded, and nothing else is read.
TEST(LivePictures, APictureWrittenInPiecesIsTakenOnlyWhole) {
    testengine::start();
    pngfiles::TempDir dir("live");
    const std::string path = dir.path("picture.png");
    const std::string bluePath = dir.path("blue.png");
    writeSolid(path, 64, 64, 255, 0, 0);
    writeSolid(bluePath, 64, 64, 0, 0, 255);
    std::ifstream in(bluePath, std::ios::binary);
    const std::string blueBytes{std::istreambuf_iterator<char>(in), {}};
    LivePictures pictures({path});
    Texture& texture = *pictures.get(0);
    ASSERT_EQ(centreOf(texture), red);

    LogCapture log;
    std::thread writer([&] {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.flush();
        const size_t step = blueBytes.size() / 8 + 1;
        for (size_t at = 0; at < blueBytes.size(); at += step) {
            out << blueBytes.substr(at, step);
            out.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
    });
    int taken = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (taken == 0 && std::chrono::steady_clock::now() < giveUp) {
        taken += pictures.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    for (int frame = 0; frame < 30; ++frame) {
        taken += pictures.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Reloading \"" + path + "\""}))
        << "nothing refused on the way";
    EXPECT_EQ(centreOf(texture), blue);
}

TEST(TuningOverlay, ShowsOnlyWhenToggledAndRestoresTheState) {
    testengine::start();
    SyncTracks tracks;
    int line = 0;
    std::string reason;
    ASSERT_TRUE(SyncTracks::parse("[zoom]\n0 1 linear\n10 2 step\n[fade]\n0 0.5 step\n", tracks,
                                  line, reason));
    TuningReadout readout;
    readout.musicMs = 12345;
    EXPECT_EQ(TuningOverlay::lines(readout, tracks),
              (std::vector<std::string>{"MUSIC 12.345 S", "fade               0.500",
                                        "zoom               2.000"}));

    TuningOverlay overlay(screenWidth, screenHeight);
    LogCapture log;
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> white = testengine::readPixels(0, 0, screenWidth, screenHeight);
    overlay.draw(5000, tracks);
    EXPECT_EQ(testengine::readPixels(0, 0, screenWidth, screenHeight), white) << "off by default";

    overlay.toggle();
    EXPECT_TRUE(overlay.isVisible());
    glMatrixMode(GL_PROJECTION);
    overlay.draw(5000, tracks);
    // The panel darkens the top left corner; the bottom right stays as it was.
    std::vector<uint8_t> corner = testengine::readPixels(2, screenHeight - 3, 1, 1);
    EXPECT_LT(corner[0], 128);
    std::vector<uint8_t> far = testengine::readPixels(screenWidth - 2, 2, 1, 1);
    EXPECT_EQ(std::vector<uint8_t>(far.begin(), far.begin() + 3),
              (std::vector<uint8_t>{255, 255, 255}));
    GLint matrixMode = 0, bound = -1;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(matrixMode, GL_PROJECTION) << "the matrix mode it found";
    EXPECT_EQ(bound, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    overlay.toggle();
    EXPECT_EQ(log.text(), "Tuning overlay on\nTuning overlay off\n");
}

namespace {
SyncTracks manyTracks(int count) {
    std::string text;
    for (int n = 0; n < count; ++n)
        text += "[t" + std::to_string(100000 + n) + "]\n0 " + std::to_string(n) + " step\n";
    SyncTracks tracks;
    int line = 0;
    std::string reason;
    EXPECT_TRUE(SyncTracks::parse(text, tracks, line, reason)) << line << ": " << reason;
    return tracks;
}
} // namespace

// What each part of the readout adds, on a screen of 6 lines of 24 columns.
TEST(TuningOverlay, ReadsOutFramesTheLoopAndTheRefusalInTheLinesThatFit) {
    const SyncTracks three = manyTracks(3);
    const auto readout = [](double fps, unsigned loopStart, unsigned loopEnd, const char* refusal) {
        TuningReadout r;
        r.musicMs = 4250;
        r.framesPerSecond = fps;
        if (loopStart != 0)
            r.loop.setStart(loopStart);
        if (loopEnd != 0)
            r.loop.setEnd(loopEnd);
        r.refusal = refusal;
        return r;
    };
    const struct {
        const char* what;
        TuningReadout readout;
        std::vector<std::string> lines;
    } cases[] = {
        {"frames per second",
         readout(59.94, 0, 0, ""),
         {"MUSIC 4.250 S  59.9 FPS", "t100000            0.000", "t100001            1.000",
          "t100002            2.000"}},
        {"a loop's start alone",
         readout(0, 3000, 0, ""),
         {"MUSIC 4.250 S", "LOOP 3.000 - ? S", "t100000            0.000",
          "t100001            1.000", "t100002            2.000"}},
        {"a whole loop",
         readout(0, 3000, 5000, ""),
         {"MUSIC 4.250 S", "LOOP 3.000 - 5.000 S", "t100000            0.000",
          "t100001            1.000", "t100002            2.000"}},
        {"a refusal, wrapped at a space; the tracks that no longer fit counted",
         readout(0, 0, 0, "demo.sync:7: \"fast\" is not step, linear or smooth"),
         {"MUSIC 4.250 S", "demo.sync:7: \"fast\" is ", "not step, linear or ", "smooth",
          "t100000            0.000", "+2 MORE TRACKS"}},
        {"a refusal without spaces, cut at the width",
         readout(0, 0, 0, "a/very/long/path/to/the/file.sync:1: x"),
         {"MUSIC 4.250 S", "a/very/long/path/to/the/", "file.sync:1: x", "t100000            0.000",
          "t100001            1.000", "t100002            2.000"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TuningOverlay::lines(c.readout, three, 6, 24), c.lines) << c.what;
}

// 100 000 tracks: no more lines than the screen holds, and no more tracks looked at.
TEST(TuningOverlay, ShowsOnlyWhatFitsOnTheScreen) {
    const SyncTracks tracks = manyTracks(100000);
    TuningReadout readout;
    readout.musicMs = 1000;
    const std::vector<std::string> shown = TuningOverlay::lines(readout, tracks, 29, 52);
    ASSERT_EQ(shown.size(), 29u);
    EXPECT_EQ(shown[1], "t100000            0.000");
    EXPECT_EQ(shown[27], "t100026           26.000");
    EXPECT_EQ(shown[28], "+99973 MORE TRACKS");
    EXPECT_TRUE(TuningOverlay::lines(readout, tracks, 0, 52).empty());
    EXPECT_EQ(TuningOverlay::lines(readout, tracks, 1, 52),
              (std::vector<std::string>{"MUSIC 1.000 S"}));
    EXPECT_EQ(TuningOverlay::lines(readout, tracks, 2, 52),
              (std::vector<std::string>{"MUSIC 1.000 S", "+100000 MORE TRACKS"}));

    testengine::start();
    TuningOverlay overlay(screenWidth, screenHeight);
    EXPECT_EQ(overlay.maxLines(), 29u);
    EXPECT_EQ(overlay.maxColumns(), 52u);
    overlay.toggle();
    overlay.draw(readout, tracks);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
