// Shader parts on a real GL context (Mesa under Xvfb): a probe shader whose every pixel is known,
// the uniforms frame by frame, live edits (a good one shows within the next frames, a broken one
// keeps the picture and shows its line), the error screen, sync tracks as uniforms, the channels
// (picture, feedback), the GL state it leaves, mixing with immediate-mode parts, and a GL without
// shaders; and which GLSL Mesa takes (the table the browser test checks too).
#include "Core.h"
#include "LivePictures.h"
#include "LogCapture.h"
#include "MusicChannel.h"
#include "MusicTexture.h"
#include "OneProcessPerCase.h"
#include "PngFiles.h"
#include "ScopedEnv.h"
#include "ShaderCompiler.h"
#include "ShaderDialect.h"
#include "ShaderGL.h"
#include "ShaderPart.h"
#include "SyncTracks.h"
#include "TempDir.h"
#include "TestEngine.h"
#include "Timeline.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

TIRV_ONE_PROCESS_PER_CASE();

namespace {

// The frame size these tests assume for what testengine::start() opens; full-screen reads, area
// sizes in pixels and the expected values below are all worked out from it.
const int screenWidth = 640;
const int screenHeight = 480;

// The stream is a temporary, so it is flushed and closed at the end of this statement; the whole
// text is in the file before the next line runs, which the file-watching tests rely on.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A shader that fills its area with one colour.
std::string solid(const char* rgb) {
    // For example solid("1.0, 0.0, 0.0") gives a mainImage that sets fragColor to vec4(1.0, 0.0,
    // 0.0, 1.0), opaque red over the whole area.
    return std::string("void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                       "    fragColor = vec4(") +
           rgb + ", 1.0);\n}\n";
}

// Where a part placed from startMs for lengthMs is at musicMs.
PartTime at(unsigned musicMs, unsigned startMs = 0, unsigned lengthMs = 10000) {
    PartTime time;
    time.musicMs = musicMs;
    // Callers keep musicMs at or after startMs. Example: at(1050, 500, 2000) gives localMs 550,
    // seconds 0.55 and progress 0.275.
    time.localMs = musicMs - startMs;
    time.seconds = static_cast<float>(time.localMs) / 1000.0f;
    time.progress = static_cast<float>(time.localMs) / static_cast<float>(lengthMs);
    return time;
}

// One frame: the clear colour, then the part.
void frame(ShaderPart& part, const PartTime& time) {
    // Clearing first means any pixel the part does not draw shows the clear colour, which is how
    // the area test sees black outside the area.
    glClear(GL_COLOR_BUFFER_BIT);
    part.draw(time);
}

// Draws frames 5 ms apart, the music 16 ms on each, until done() holds: an edit is taken once
// its file has stayed the same for FileWatch::settleTime (100 ms). Returns the frames drawn, or
// 0 when two seconds of frames did not do it.
int framesUntil(ShaderPart& part, unsigned& musicMs, const std::function<bool()>& done) {
    // At most 400 frames with 5 ms of real delay each, so about two seconds of wall time; frames
    // count from 1, which leaves 0 free to mean failure.
    for (int frames = 1; frames <= 400; ++frames) {
        musicMs += 16;
        frame(part, at(musicMs));
        // Checked after the draw, so done() can read the pixels this frame just produced.
        if (done())
            return frames;
        // Real time has to pass for the file's settle time to run out; music time moves by 16 ms
        // per frame on its own, apart from this delay.
        SDL_Delay(5);
    }
    return 0;
}

std::vector<int> rgbAt(int x, int y) {
    // readPixels gives 4 bytes per pixel, as the full-screen reads below index with * 4; y counts
    // up from the bottom row, as the area test's 'below it' check at row 239 shows.
    const std::vector<uint8_t> pixel = testengine::readPixels(x, y, 1, 1);
    // Alpha is dropped, so results compare directly with three-value RGB expectations.
    return {pixel[0], pixel[1], pixel[2]};
}

SyncTracks tracksOf(const std::string& text) {
    SyncTracks tracks;
    int line = 0;
    std::string reason;
    // A parse failure fails the test without stopping it, prints the line and reason, and still
    // returns whatever the tracks hold.
    EXPECT_TRUE(SyncTracks::parse(text, tracks, line, reason)) << line << ": " << reason;
    return tracks;
}

size_t countOf(const std::string& text, const std::string& needle) {
    size_t count = 0;
    // The search restarts one character after each hit, so overlapping hits count too: "aa" is
    // found twice in "aaa". The tests use it to require that a message was logged exactly once.
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++count;
    return count;
}

// Draws an opaque white square of half the screen's height in its middle, the immediate-mode
// way, saving and restoring what it changes.
class WhiteSquare : public Part {
public:
    // With identity matrices the vertices are in normalized device coordinates: x from -0.375 to
    // 0.375 is 240 of 640 pixels and y from -0.5 to 0.5 is 240 of 480, so the square covers x 200
    // to 440 and y 120 to 360.
    void draw(const PartTime&) override {
        // GL_ENABLE_BIT brings back the texturing switch turned off below, and GL_CURRENT_BIT
        // brings back the colour set by glColor4f.
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        // Texturing is off so that a texture still bound by another part cannot tint the square.
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glVertex2f(-0.375f, -0.5f);
        glVertex2f(0.375f, -0.5f);
        glVertex2f(0.375f, 0.5f);
        glVertex2f(-0.375f, 0.5f);
        glEnd();
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        // Matrix mode is always left as modelview, whatever it was before the draw.
        glMatrixMode(GL_MODELVIEW);
        glPopAttrib();
    }
};

} // namespace

// Every pixel of the probe follows from its coordinates, the music time and a sync value.
TEST(ShaderPart, ProbeShaderDrawsEveryPixelAsComputed) {
    // Every test starts the engine first: each GL call below needs its context.
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("probe.frag");
    writeFile(path, "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    fragColor = vec4(fragCoord / iResolution.xy,\n"
                    "                     0.5 * fract(iTime) + 0.5 * probe_level, 1.0);\n"
                    "}\n");
    // The section [probe.level] becomes the uniform probe_level. It rises linearly from 0 at 0 s
    // to 1 at 4 s, so at 1337 ms blue is 0.5 * 0.337 + 0.5 * 0.334, about 0.336, which is 86 of
    // 255.
    const SyncTracks tracks = tracksOf("[probe.level]\n0 0 linear\n4 1 step\n");
    ShaderPart part(path, &tracks);
    int worst = 0;
    for (unsigned ms : {0u, 250u, 1337u, 2999u}) {
        frame(part, at(ms));
        // The ternary keeps the failure message from indexing an empty error list.
        ASSERT_TRUE(part.running()) << (part.errors().empty() ? "" : part.errors()[0]);
        const std::vector<uint8_t> pixels = testengine::readPixels(0, 0, screenWidth, screenHeight);
        const double blue = 0.5 * std::fmod(ms / 1000.0, 1.0) + 0.5 * (ms / 4000.0);
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                const uint8_t* p = &pixels[(static_cast<size_t>(y) * screenWidth + x) * 4];
                // fragCoord is the pixel centre, hence + 0.5: pixel x = 0 expects 0.5 / 640, which
                // rounds to 0, and x = 639 expects 255.
                const double expected[3] = {(x + 0.5) / screenWidth, (y + 0.5) / screenHeight,
                                            blue};
                for (int c = 0; c < 3; ++c)
                    worst = std::max(
                        worst, std::abs(p[c] - static_cast<int>(std::lround(expected[c] * 255.0))));
            }
    }
    std::printf("probe: largest pixel error %d of 255 over 4 frames of %dx%d\n", worst, screenWidth,
                screenHeight);
    // A tolerance of one step allows for rounding between the GPU's output and lround.
    EXPECT_LE(worst, 1);
}

// The area's pixels alone are drawn, and fragCoord counts from its lower-left corner.
TEST(ShaderPart, DrawsItsAreaWithFragCoordFromItsCorner) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("area.frag");
    writeFile(path, "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    fragColor = vec4(fragCoord / 255.0, iResolution.x / 1000.0, 1.0);\n"
                    "}\n");
    ShaderPart part(path);
    // With the area at 160, 240 and 320 x 120, blue is iResolution.x / 1000 = 0.32, which is 82 of
    // 255, and red at 100 pixels in is 100 / 255 * 255 = 100.
    part.setArea(0.25f, 0.5f, 0.5f, 0.25f); // 160, 240, 320 x 120
    glClearColor(0, 0, 0, 1);
    frame(part, at(0));
    EXPECT_EQ(rgbAt(160, 240), (std::vector<int>{0, 0, 82})) << "its first pixel";
    EXPECT_EQ(rgbAt(160 + 100, 240 + 50), (std::vector<int>{100, 50, 82}));
    EXPECT_EQ(rgbAt(159, 240), (std::vector<int>{0, 0, 0})) << "left of it";
    EXPECT_EQ(rgbAt(160, 239), (std::vector<int>{0, 0, 0})) << "below it";
    // x 480 is the first column past 160 + 320; the next check's y 360 is the first row past 240 +
    // 120.
    EXPECT_EQ(rgbAt(480, 300), (std::vector<int>{0, 0, 0})) << "right of it";
    EXPECT_EQ(rgbAt(200, 360), (std::vector<int>{0, 0, 0})) << "above it";
}

// Each value goes into the red of one 10-pixel column.
TEST(ShaderPart, UniformsFollowTheFramesAndThePart) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("uniforms.frag");
    writeFile(path,
              "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
              "    int column = int(fragCoord.x / 10.0);\n"
              "    float v = 0.0;\n"
              "    if (column == 0) v = float(iFrame) / 255.0;\n"
              "    else if (column == 1) v = iTimeDelta;\n"
              "    else if (column == 2) v = iFrameRate / 255.0;\n"
              "    else if (column == 3) v = partTime / 10.0;\n"
              "    else if (column == 4) v = partProgress;\n"
              "    else if (column == 5) v = iSampleRate / 44100.0;\n"
              "    else if (column == 6) v = iResolution.z;\n"
              "    else if (column == 7) v = iChannelResolution[0].x / 255.0;\n"
              "    else if (column == 8) v = iChannelResolution[1].y / 1000.0;\n"
              "    else if (column == 9) v = iMouse.x + iMouse.y + iMouse.z + iMouse.w;\n"
              "    else if (column == 10) v = (iDate.x > 2000.0 && iDate.y < 12.0 &&\n"
              "                               iDate.z >= 1.0 && iDate.w < 86400.0) ? 1.0 : 0.0;\n"
              "    fragColor = vec4(v, 0.0, 0.0, 1.0);\n"
              "}\n");
    pngfiles::Picture picture;
    picture.width = 60;
    picture.height = 3;
    // A 60 x 3 grey picture with three samples per pixel; its width shows up as
    // iChannelResolution[0].x, and 60 / 255 is the expected value for column 7.
    picture.samples.assign(60 * 3 * 3, 128);
    pngfiles::write(dir.path("picture.png"), picture);
    LivePictures pictures({dir.path("picture.png")});
    ShaderPart part(path);
    part.setPictureChannel(0, pictures.get(0));
    // Feedback takes the area's size, so iChannelResolution[1].y is 480 and column 8 expects 480 /
    // 1000 = 0.48.
    part.setFeedbackChannel(1); // the area's size: 640 x 480
    // After enter() the first row of the table expects iFrame 0 with no delta and no rate yet.
    part.enter();
    const struct {
        unsigned ms;
        double frame, delta, rate, partTime, progress;
    } frames[] = {
        {1000, 0, 0.0, 0, 0.05, 0.25},     // the first frame: no delta, no rate yet
        {1050, 1, 0.05, 20, 0.055, 0.275}, // 50 ms later: 20 frames a second
        {1100, 2, 0.05, 20, 0.06, 0.3},
        {1100, 3, 0.0, 20, 0.06, 0.3},     // paused: the time stands, the rate holds
        {900, 4, 0.0, 20, 0.04, 0.2},      // a seek back: no negative delta
        {925, 5, 0.025, 40, 0.0425, 0.21}, // measured afresh after the seek
    };
    for (const auto& f : frames) {
        // The part starts at 500 ms and lasts 2000, so 1000 ms is 0.5 s into it (stored in the
        // table as 0.05, already divided by 10) and progress 0.25.
        frame(part, at(f.ms, 500, 2000));
        // Columns 5 to 10 stay the same for every frame: iSampleRate of 44100, iResolution.z of 1,
        // the two channel sizes, an iMouse that adds up to 0, and a plausible iDate.
        const double expected[] = {f.frame / 255, f.delta, f.rate / 255, f.partTime,
                                   f.progress,    1.0,     1.0,          60.0 / 255,
                                   0.48,          0.0,     1.0};
        // Each column is sampled at its middle pixel, x = column * 10 + 5, within one of 255.
        for (int column = 0; column < 11; ++column)
            EXPECT_NEAR(rgbAt(column * 10 + 5, 10)[0], expected[column] * 255.0, 1.0)
                << "column " << column << " at " << f.ms << " ms, frame " << f.frame;
    }
}

// The edit shows within the frames of its file's settle time (and the one compile).
TEST(ShaderPart, ALiveEditShowsWithinTheNextFrames) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("live.frag");
    writeFile(path, solid("1.0, 0.0, 0.0"));
    ShaderPart part(path);
    // prepare() compiles ahead of any draw; compiles() still reads 1 after the first frame, so
    // that draw did not build again.
    part.prepare();
    EXPECT_TRUE(part.running()) << "compiled before its first frame";
    unsigned ms = 0;
    frame(part, at(ms));
    EXPECT_EQ(rgbAt(320, 240), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(part.compiles(), 1u);
    // Logging is captured only from here on, so the 'compiled' line checked below comes from the
    // edit's rebuild.
    LogCapture log;
    writeFile(path, solid("0.0, 1.0, 0.0"));
    const int frames = framesUntil(part, ms, [] { return rgbAt(320, 240)[1] == 255; });
    EXPECT_GT(frames, 0) << "the edit never showed";
    EXPECT_EQ(rgbAt(320, 240), (std::vector<int>{0, 255, 0}));
    // The edit costs exactly one more build, however many frames went by while the file settled.
    EXPECT_EQ(part.compiles(), 2u);
    EXPECT_TRUE(log.contains("Shader " + path + " compiled\n"));
}

// The old picture stays where the error band is not; the message names the author's line,
// once on standard error however many frames show it; the next good save takes it away.
TEST(ShaderPart, ABrokenEditKeepsTheLastPictureAndShowsItsLine) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("broken.frag");
    writeFile(path, solid("1.0, 0.0, 0.0"));
    ShaderPart part(path);
    frame(part, at(0));
    const std::vector<int> red{255, 0, 0};
    ASSERT_EQ(rgbAt(320, 240), red);

    LogCapture log;
    writeFile(path, "// a comment\n"
                    "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    vec2 uv = fragCoord / iResolution.xy;\n"
                    "    fragColor = vec4(uv, undeclaredName, 1.0);\n"
                    "}\n");
    unsigned ms = 0;
    // The wait ends once the broken edit has been taken, when the error list first becomes
    // non-empty.
    ASSERT_GT(framesUntil(part, ms, [&part] { return !part.errors().empty(); }), 0);
    // More frames still show the error, so the once-only check on standard error covers frames
    // after the first as well.
    for (int more = 0; more < 3; ++more)
        frame(part, at(ms += 16));
    EXPECT_EQ(part.errors()[0].rfind(path + ":4: error: ", 0), 0u) << part.errors()[0];
    EXPECT_NE(part.errors()[0].find("undeclaredName"), std::string::npos);
    EXPECT_TRUE(part.running()) << "the last good program still draws";
    // Row 400 lies above the error band and row 4 inside it.
    EXPECT_EQ(rgbAt(320, 400), red) << "the picture above the error band";
    EXPECT_NE(rgbAt(320, 4), red) << "the error band at the bottom";
    // The newline keeps a longer line that merely contains the message from being counted.
    EXPECT_EQ(countOf(log.text(), part.errors()[0] + "\n"), 1u) << log.text();
    EXPECT_TRUE(log.contains("Shader " + path + ": keeping the last good program\n"));

    writeFile(path, solid("0.0, 0.0, 1.0"));
    // The good save clears the errors, and the bottom band then shows the new blue.
    EXPECT_GT(framesUntil(part, ms, [&part] { return part.errors().empty(); }), 0);
    EXPECT_EQ(rgbAt(320, 4), (std::vector<int>{0, 0, 255})) << "the band is gone";
}

// Nothing compiled yet: the whole frame is the error screen, whether the shader does not
// compile, cannot be read or is over the size bound; a good file then draws.
TEST(ShaderPart, NothingCompiledDrawsTheErrorScreen) {
    testengine::start();
    TempDir dir("shader");
    const struct {
        const char* name;
        // An empty text means no file gets written, so missing.frag stays absent until the good
        // file is written below.
        std::string text; // empty: no file
        const char* error;
    } cases[] = {
        {"broken.frag", "void mainImage(out vec4 c, in vec2 p) {\n    c = vec4(1.0)\n}\n",
         ":3: error: syntax error"},
        {"missing.frag", "", ": cannot read the shader file"},
        {"huge.frag", std::string(ShaderPart::maxBytes + 1, ' '),
         ": 1048577 bytes, more than the 1048576 (1 MiB) a shader file may hold"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.path(c.name);
        if (!c.text.empty())
            writeFile(path, c.text);
        ShaderPart part(path);
        unsigned ms = 0;
        frame(part, at(ms));
        EXPECT_FALSE(part.running()) << c.name;
        ASSERT_EQ(part.errors().size(), 1u) << c.name;
        EXPECT_EQ(part.errors()[0].rfind(path + c.error, 0), 0u) << part.errors()[0];
        // The top-right pixel checks that the whole frame, not just the area near the band, shows
        // the error screen's dark red.
        EXPECT_EQ(rgbAt(screenWidth - 2, 2), (std::vector<int>{64, 0, 0})) << c.name;
        // The same path gets a good shader; for missing.frag this is the first time the file
        // exists.
        writeFile(path, solid("0.0, 1.0, 0.0"));
        // The part must pick up the now-good file by itself, with no new ShaderPart.
        EXPECT_GT(framesUntil(part, ms, [&part] { return part.running(); }), 0) << c.name;
        EXPECT_EQ(rgbAt(screenWidth - 2, 2), (std::vector<int>{0, 255, 0})) << c.name;
    }
}

// A track the tracks gain becomes a uniform without an edit of the shader.
TEST(ShaderPart, SyncTracksAreUniformsAndNewTracksRecompile) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("sync.frag");
    writeFile(path, "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    fragColor = vec4(glow_level, added_one, 0.0, 1.0);\n"
                    "}\n");
    SyncTracks tracks = tracksOf("[glow.level]\n0 0 linear\n2 1 step\n");
    ShaderPart part(path, &tracks);
    LogCapture log;
    frame(part, at(0));
    EXPECT_FALSE(part.running());
    EXPECT_EQ(part.errors().at(0).rfind(path + ":2: ", 0), 0u) << part.errors()[0];

    // The part holds a pointer to tracks, so assigning new tracks here is seen on the next frame:
    // added_one gets its uniform and the shader builds without any edit to its file.
    tracks = tracksOf("[glow.level]\n0 0 linear\n2 1 step\n[added-one]\n0 0.5 step\n");
    frame(part, at(1000));
    ASSERT_TRUE(part.running());
    // At 1000 ms glow_level is halfway along its ramp from 0 to 1 over 2 s, 0.5, and added_one is
    // 0.5; both come out as 128.
    EXPECT_EQ(rgbAt(10, 10), (std::vector<int>{128, 128, 0}));
    frame(part, at(2000));
    EXPECT_EQ(rgbAt(10, 10), (std::vector<int>{255, 128, 0}));
    // One counted compile, although the first frame's build failed; moving from 1000 to 2000 ms
    // rebuilt nothing.
    EXPECT_EQ(part.compiles(), 1u);

    // mix is a GLSL name, so that track is skipped with a log line, while the other two keep their
    // uniforms and take their new values.
    tracks = tracksOf("[glow.level]\n0 0.2 step\n[added-one]\n0 0 step\n[mix]\n0 1 step\n");
    frame(part, at(2000));
    EXPECT_TRUE(log.contains("Shader " + path +
                             ": the sync track \"mix\" gets no uniform (mix is taken or reserved "
                             "in GLSL)\n"));
    // glow_level is now 0.2, which is 51 of 255, and added_one is 0.
    EXPECT_EQ(rgbAt(10, 10), (std::vector<int>{51, 0, 0}));
}

TEST(ShaderPart, RestoresTheGLStateItChanged) {
    testengine::start();
    // The shader entry points; a null here would mean the context cannot run shaders at all.
    const ShaderGL* gl = ShaderGL::get();
    ASSERT_NE(gl, nullptr);
    TempDir dir("shader");
    const std::string path = dir.path("state.frag");
    writeFile(path, "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    fragColor = texture2D(iChannel0, fragCoord / iResolution.xy) +\n"
                    "                texture2D(iChannel1, vec2(0.5));\n"
                    "}\n");
    pngfiles::Picture picture;
    picture.width = picture.height = 2;
    picture.samples.assign(12, 40);
    pngfiles::write(dir.path("picture.png"), picture);
    LivePictures pictures({dir.path("picture.png")});
    ShaderPart part(path);
    part.setFeedbackChannel(0);
    part.setPictureChannel(1, pictures.get(0));
    part.setArea(0.0f, 0.0f, 0.5f, 0.5f);

    // The state the part is expected to leave alone: a bound texture, additive blending, texturing
    // on, an offset viewport and projection as the matrix mode.
    GLuint before = 0;
    glGenTextures(1, &before);
    glBindTexture(GL_TEXTURE_2D, before);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_TEXTURE_2D);
    glViewport(10, 20, 600, 440);
    glMatrixMode(GL_PROJECTION);
    // Both blending settings are run, since the part's blending path is the one that touches the
    // blend state.
    for (bool blending : {false, true}) {
        part.setBlending(blending);
        part.draw(at(0));
        // A second draw runs with a feedback frame already there from the first.
        part.draw(at(20));
        GLint value = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &value);
        EXPECT_EQ(value, 0) << "program 0";
        glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        EXPECT_EQ(value, GL_TEXTURE0) << "unit 0 active";
        // Every unit from 3 to 0 must end with 0 bound, whatever was bound before; the loop
        // finishes on unit 0, leaving that unit active as it was.
        for (int unit = 3; unit >= 0; --unit) {
            gl->activeTexture(GL_TEXTURE0 + unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
            EXPECT_EQ(value, 0) << "texture 0 on unit " << unit;
        }
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        glGetIntegerv(GL_BLEND_SRC, &value);
        EXPECT_EQ(value, GL_ONE);
        glGetIntegerv(GL_BLEND_DST, &value);
        EXPECT_EQ(value, GL_ONE);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4),
                  (std::vector<GLint>{10, 20, 600, 440}));
        glGetIntegerv(GL_MATRIX_MODE, &value);
        EXPECT_EQ(value, GL_PROJECTION);
        // None of the part's calls may have left a GL error pending.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glDeleteTextures(1, &before);
}

// A scroller over a shader background, and a shader blended over an immediate-mode part: the
// timeline draws them in the order added.
TEST(ShaderPart, MixesWithImmediateModePartsUnderAndOver) {
    testengine::start();
    TempDir dir("shader");
    const std::string under = dir.path("under.frag");
    const std::string over = dir.path("over.frag");
    writeFile(under, solid("0.0, 0.0, 1.0"));
    writeFile(over, "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    fragColor = vec4(1.0, 0.0, 0.0, 0.5);\n"
                    "}\n");
    ShaderPart background(under);
    WhiteSquare square;
    ShaderPart veil(over);
    veil.setArea(0.5f, 0.0f, 0.5f, 1.0f); // the right half
    veil.setBlending(true);
    Timeline timeline;
    timeline.add(0, 1000, &background);
    timeline.add(0, 1000, &square);
    // The timeline draws in the order parts were added: the background, then the square, then the
    // veil, which begins at 500 ms.
    timeline.add(500, 1000, &veil);

    glClear(GL_COLOR_BUFFER_BIT);
    // At 100 ms the veil has not started, so only the background and the square are drawn.
    timeline.drawAt(100);
    EXPECT_EQ(rgbAt(320, 240), (std::vector<int>{255, 255, 255})) << "the square over the shader";
    EXPECT_EQ(rgbAt(20, 20), (std::vector<int>{0, 0, 255})) << "the shader around it";

    glClear(GL_COLOR_BUFFER_BIT);
    timeline.drawAt(600);
    EXPECT_EQ(rgbAt(250, 240), (std::vector<int>{255, 255, 255})) << "the square's left half";
    // x 390 lies inside the square and in the right half, so with alpha 0.5 blending, red over
    // white gives (255, 128, 128).
    const std::vector<int> veiled = rgbAt(390, 240);
    EXPECT_NEAR(veiled[0], 255, 1) << "half white, half red";
    EXPECT_NEAR(veiled[1], 128, 1);
    EXPECT_NEAR(veiled[2], 128, 1);
    // Outside the square, red at alpha 0.5 over the blue background gives about (128, 0, 128).
    const std::vector<int> veiledBlue = rgbAt(620, 20);
    EXPECT_NEAR(veiledBlue[0], 128, 1) << "half blue, half red";
    EXPECT_NEAR(veiledBlue[2], 128, 1);
    // The left half outside the square has no veil over it.
    EXPECT_EQ(rgbAt(20, 20), (std::vector<int>{0, 0, 255}));
}

// Each frame adds a tenth of red to the last one; entering again starts from black.
TEST(ShaderPart, FeedbackIsThePreviousFrameAndBlackAfterEnter) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("feedback.frag");
    writeFile(path, "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    vec4 last = texture2D(iChannel2, fragCoord / iResolution.xy);\n"
                    "    fragColor = vec4(last.r + 0.1, fragCoord.x / iResolution.x, 0.0, 1.0);\n"
                    "}\n");
    ShaderPart part(path);
    part.setFeedbackChannel(2);
    // The area spans x 320 to 480 and y 240 to 360, 160 x 120 pixels; pixel (400, 300) lies inside
    // it.
    part.setArea(0.5f, 0.5f, 0.25f, 0.25f);
    part.enter();
    for (int i = 1; i <= 3; ++i) {
        frame(part, at(static_cast<unsigned>(i * 16)));
        // Each frame adds 0.1, 25.5 of 255, to the last frame's red; the tolerance of 1.5 allows
        // for rounding that builds up from frame to frame.
        EXPECT_NEAR(rgbAt(400, 300)[0], i * 25.5, 1.5) << "frame " << i;
    }
    // Green is (400 - 320 + 0.5) / 160 of 255, about 128, so fragCoord counts from the area's own
    // corner.
    EXPECT_NEAR(rgbAt(400, 300)[1], (400 - 320 + 0.5) / 160 * 255, 1.0)
        << "its own coordinates, not the frame's";
    part.enter();
    frame(part, at(100));
    // After entering again the feedback starts out black, so red falls back to a single step.
    EXPECT_NEAR(rgbAt(400, 300)[0], 25.5, 1.0);
}

TEST(ShaderPart, APictureChannelShowsItsPictureAndItsReload) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("picture.frag");
    writeFile(path, "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
                    "    fragColor = texture(iChannel3, fragCoord / iResolution.xy);\n"
                    "}\n");
    const auto writeSolid = [&dir](uint16_t r, uint16_t g, uint16_t b) {
        pngfiles::Picture picture;
        picture.width = picture.height = 4;
        for (int i = 0; i < 16; ++i)
            picture.samples.insert(picture.samples.end(), {r, g, b});
        pngfiles::write(dir.path("wall.png"), picture);
    };
    writeSolid(200, 100, 50);
    LivePictures pictures({dir.path("wall.png")});
    ShaderPart part(path);
    part.setPictureChannel(3, pictures.get(0));
    frame(part, at(0));
    EXPECT_EQ(rgbAt(320, 240), (std::vector<int>{200, 100, 50}));
    writeSolid(10, 20, 30);
    unsigned ms = 0;
    // The picture reloads inside poll(), after that frame's draw, so one more frame below is
    // needed to show the new colour.
    EXPECT_GT(framesUntil(part, ms, [&pictures] { return pictures.poll() == 1; }), 0);
    frame(part, at(ms));
    EXPECT_EQ(rgbAt(320, 240), (std::vector<int>{10, 20, 30}));
}

// The shader sees the music texture's own bytes at the frame's position: row 0 the spectrum,
// row 1 the waveform, bin k at x = k of a 512-pixel area.
TEST(ShaderPart, TheMusicChannelIsTheMusicTextureAtThePosition) {
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("music.frag");
    writeFile(path,
              "void mainImage(out vec4 fragColor, in vec2 fragCoord) {\n"
              "    float row = fragCoord.y < iResolution.y * 0.5 ? 0.25 : 0.75;\n"
              "    float value = texture2D(iChannel1, vec2(fragCoord.x / iResolution.x, row)).r;\n"
              "    fragColor = vec4(value, iChannelResolution[1].x / 1024.0,\n"
              "                     iChannelResolution[1].y / 4.0, 1.0);\n"
              "}\n");
    const char* const music = "data/nextdemo/music.ogg";
    // The channel comes from musicchannel::make and is handed back with musicchannel::release at
    // the end; the reference is a separate MusicTexture that the test updates itself.
    MusicTexture* channel = musicchannel::make(music);
    ShaderPart part(path);
    part.setMusicChannel(1, channel);
    // An area exactly 512 pixels wide maps each texture bin to one pixel column.
    part.setArea(0.0f, 0.0f, 512.0f / screenWidth, 1.0f);
    MusicTexture reference(music);
    for (unsigned ms : {1500u, 9250u, 17001u}) {
        frame(part, at(ms));
        reference.update(ms);
        // Row 10 lies in the lower half, which the shader fills from row 0 (the spectrum); the
        // next line's row 470 lies in the upper half, filled from the waveform.
        const std::vector<uint8_t> spectrum = testengine::readPixels(0, 10, 512, 1);
        const std::vector<uint8_t> waveform = testengine::readPixels(0, screenHeight - 10, 512, 1);
        int worst = 0, loud = 0;
        for (int k = 0; k < 512; ++k) {
            worst = std::max(worst, std::abs(spectrum[k * 4] - reference.rows()[k]));
            worst = std::max(worst, std::abs(waveform[k * 4] - reference.rows()[512 + k]));
            // Counting spectrum bins above 64 makes sure the comparison is not just silence
            // matching silence.
            loud += reference.rows()[k] > 64 ? 1 : 0;
        }
        EXPECT_LE(worst, 1) << ms << " ms";
        EXPECT_GT(loud, 10) << ms << " ms: the music is playing there";
        // Green at pixel 0 is 512 / 1024 and blue is 2 / 4, both 0.5, which is 128.
        EXPECT_NEAR(spectrum[1], 128, 1) << "iChannelResolution[1].x is 512";
        EXPECT_NEAR(spectrum[2], 128, 1) << "iChannelResolution[1].y is 2";
    }
    musicchannel::release(channel);
}

// Mesa made to report OpenGL 1.5: one line says why, nothing is drawn, and the part after it
// still draws.
TEST(ShaderPart, WithoutShadersItDrawsNothingAndTheRestGoesOn) {
    // Set before the engine starts, so the context it creates already reports OpenGL 1.5.
    ScopedEnv old("MESA_GL_VERSION_OVERRIDE", "1.5");
    testengine::start();
    TempDir dir("shader");
    const std::string path = dir.path("any.frag");
    writeFile(path, solid("1.0, 0.0, 0.0"));
    ShaderPart part(path);
    WhiteSquare square;
    Timeline timeline;
    timeline.add(0, 1000, &part);
    timeline.add(0, 1000, &square);
    LogCapture log;
    // A green clear shows through wherever the shader part draws nothing.
    glClearColor(0, 1, 0, 1);
    for (unsigned ms : {0u, 16u, 33u}) {
        glClear(GL_COLOR_BUFFER_BIT);
        timeline.drawAt(ms);
    }
    // Three frames are drawn, yet the message is expected only once.
    EXPECT_EQ(countOf(log.text(), "has no shaders (2.0 is needed): shader parts draw nothing\n"),
              1u)
        << log.text();
    EXPECT_FALSE(part.running());
    EXPECT_EQ(rgbAt(20, 20), (std::vector<int>{0, 255, 0})) << "nothing drawn";
    EXPECT_EQ(rgbAt(320, 240), (std::vector<int>{255, 255, 255})) << "the next part drew";
}

// Each entry of the dialect table compiles, or is refused, as its desktop column says.
TEST(ShaderDialect, MesaCompilesWhatTheTableSays) {
    testengine::start();
    const ShaderGL* gl = ShaderGL::get();
    ASSERT_NE(gl, nullptr);
    ShaderCompiler compiler(*gl);
    for (const shaderdialect::Case& c : shaderdialect::cases) {
        std::string log;
        // A returned program of 0 means the compiler refused the text, and log then holds the
        // reason.
        const GLuint program = compiler.build(ShaderSource::fragment(c.text, {}), log);
        // Only the first line of the refusal's log is printed, to keep the report to one line per
        // case.
        std::printf("dialect: %s: %s%s\n", c.name, program != 0 ? "compiles" : "refused: ",
                    program != 0 ? "" : log.substr(0, log.find('\n')).c_str());
        EXPECT_EQ(program != 0, c.desktop) << c.name << "\n" << log;
        // Each built program is deleted so the cases do not pile up programs in the context.
        if (program != 0)
            gl->deleteProgram(program);
    }
}
