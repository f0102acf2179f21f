// The demo's timeline on a real context. Each picture is replaced by a solid colour in a private
// data/ folder, so the colour at a pixel tells which window drew; the music is a generated Ogg
// file, paused and seeked to the position under test.
#include "Core.h"
#include "DemoDefinition.h"
#include "DemoSetup.h"
#include "LogCapture.h"
#include "Music.h"
#include "OggWriter.h"
#include "PngFiles.h"
#include "Scenehandler.h"
#include "TestEngine.h"
#include "TestScene.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <set>
#include <unistd.h>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
    magenta{255, 0, 255, 255}, cyan{0, 255, 255, 255}, yellow{255, 255, 0, 255},
    white{255, 255, 255, 255}, grey{128, 128, 128, 255}, clear{0, 0, 0, 0};

// The colour each picture is replaced by.
const std::map<std::string, Rgba> pictures = {
    {demodef::picturePaths[demodef::Mormora], clear}, // the noise overlay, invisible here
    {demodef::picturePaths[demodef::Television], red},
    {demodef::picturePaths[demodef::Macgyver], green},
    {demodef::picturePaths[demodef::Gold], yellow},
    {demodef::picturePaths[demodef::Somvist], white},
    {demodef::picturePaths[demodef::Rafting], grey},
    {demodef::picturePaths[demodef::Robot1], blue},
    {demodef::picturePaths[demodef::Robot2], magenta},
    {demodef::picturePaths[demodef::Credz], grey},
    {demodef::picturePaths[demodef::Arg], cyan},
    {demodef::picturePaths[demodef::Tapete], grey},
};

// 45 s of music, made once per build tree and shared by the test processes.
std::string longMusic() {
    std::string path = std::string(TIRV_BUILD_DIR) + "/music-45s.ogg";
    if (access(path.c_str(), R_OK) == 0)
        return path;
    std::string partial = path + "." + std::to_string(getpid());
    EXPECT_TRUE(OggWriter(44100, 2).tone(220).write(partial, 45.0));
    std::rename(partial.c_str(), path.c_str());
    return path;
}

void writeSolid(const std::string& path, Rgba colour) {
    pngfiles::Picture picture;
    picture.width = picture.height = 8;
    picture.colorType = 6;
    for (int i = 0; i < 64; ++i)
        picture.samples.insert(picture.samples.end(), {colour.r, colour.g, colour.b, colour.a});
    pngfiles::write(path, picture);
}

// Runs the scene in a private folder holding the fixture pictures and 45 s of music.
class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_EQ(mkdir(dir.path("data").c_str(), 0755), 0);
        for (const auto& [name, colour] : pictures)
            writeSolid(dir.path(name), colour);
        ASSERT_EQ(symlink(longMusic().c_str(), dir.path("data/music.ogg").c_str()), 0);
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(dir.path("").c_str()), 0);
        testengine::start("data/music.ogg");
        scene = makeScene();
        music()->start();
        music()->pause();
    }

    Music* music() { return Core::getInstance()->getMusic(); }

    // On the timeline as the demo's is (the one added last is the front scene); like the demo's,
    // never freed and kept reachable by addDemoScene.
    static TestScene* makeScene() { return addDemoScene(); }

    // One frame at music position ms, drawn by the main loop's own frame (without the swap).
    void drawAt(unsigned ms) {
        music()->seek(ms);
        ASSERT_EQ(music()->getTime(), ms);
        Core::getInstance()->getSceneHandler()->renderFrame();
    }

    static Rgba pixel(int x, int y) {
        std::vector<uint8_t> p = testengine::readPixels(x, y, 1, 1);
        return Rgba{p[0], p[1], p[2], p[3]};
    }

    // The colour in the middle of the screen and near a corner.
    static Rgba centre() { return pixel(320, 240); }
    static Rgba corner() { return pixel(40, 440); }

    // The private folder is removed after the test: step out of it first.
    void TearDown() override { ASSERT_EQ(chdir(home), 0); }

    char home[4096] = "";
    pngfiles::TempDir dir;
    TestScene* scene = nullptr;
};

// The window is 16 bits deep: compare colours to within its precision.
::testing::AssertionResult sameColour(Rgba got, Rgba want) {
    auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
    if (near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b) << "), want ("
           << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

const Rgba startClear{0, 0, 51, 0};

} // namespace

TEST_F(TimelineTest, WindowBoundariesAreStrict) {
    struct Case {
        unsigned ms;
        Rgba centre, corner;
    };
    const Case cases[] = {
        {0, startClear, startClear},
        {1, red, red},
        {6499, red, red},
        {6500, startClear, startClear},
        {6501, yellow, green},
        {10999, green, green}, // the emblem is behind the eye
        {11000, startClear, startClear},
        // Window 3 sets a white clear colour that every later window keeps.
        {11001, magenta, magenta},
        {16000, white, white},
        {16001, cyan, cyan},
        {25000, clear, clear},
        {25001, grey, grey},
        {32000, grey, grey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        drawAt(c.ms);
        EXPECT_TRUE(sameColour(centre(), c.centre));
        EXPECT_TRUE(sameColour(corner(), c.corner));
    }
}

TEST_F(TimelineTest, RobotsAlternateEveryQuarterSecond) {
    const std::pair<unsigned, Rgba> cases[] = {{11001, magenta}, {11249, magenta}, {11250, blue},
                                               {11499, blue},    {11500, magenta}, {15749, magenta},
                                               {15750, blue},    {15999, blue}};
    for (const auto& [ms, colour] : cases) {
        SCOPED_TRACE(ms);
        drawAt(ms);
        EXPECT_TRUE(sameColour(centre(), colour));
    }
}

TEST_F(TimelineTest, ClearColourCarriesBackIntoEarlierWindows) {
    drawAt(20000);
    drawAt(3000);
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), (std::vector<GLfloat>{0, 0, 0, 0}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(TimelineTest, CreditsShowTheEmblemAtTheBottomMiddle) {
    drawAt(30000);
    EXPECT_TRUE(sameColour(pixel(320, 70), white));
    EXPECT_TRUE(sameColour(pixel(320, 300), grey));
}

// The process ends inside the frame; an exit handler reports what the frame drew by then.
void reportCentreAtExit() {
    std::vector<uint8_t> p = testengine::readPixels(320, 240, 1, 1);
    std::fprintf(stderr, "centre %d %d %d\n", p[0], p[1], p[2]);
}

TEST_F(TimelineTest, RunEndsJustPast32Seconds) {
    drawAt(demodef::endMs); // still running
    EXPECT_EXIT(
        {
            std::atexit(reportCentreAtExit);
            drawAt(demodef::endMs + 1);
        },
        ::testing::ExitedWithCode(1), "centre 12[0-9] 12[0-9] 12[0-9]");
}

TEST_F(TimelineTest, SeekPastFortySecondsDrawsNothingAndEnds) {
    drawAt(31000);
    EXPECT_EXIT(
        {
            std::atexit(reportCentreAtExit);
            drawAt(41000);
        },
        ::testing::ExitedWithCode(1), "centre 0 0 0");
}

TEST_F(TimelineTest, PicturesLoadInOrder) {
    LogCapture log;
    scene = makeScene();
    std::vector<std::string> loaded;
    for (const std::string& line : log.lines())
        if (line.rfind("Loading \"", 0) == 0)
            loaded.push_back(line.substr(9, line.size() - 10));
    EXPECT_EQ(loaded, std::vector<std::string>(std::begin(demodef::picturePaths),
                                               std::end(demodef::picturePaths)));
}

// Feedback mode reports what the mesh and quad helpers emit, after an identity transform.
std::vector<GLfloat> feedback(void (*draw)(TestScene&), TestScene& scene) {
    std::vector<GLfloat> buffer(8192);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4, 4, -4, 4, -4, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw(scene);
    buffer.resize(static_cast<size_t>(glRenderMode(GL_RENDER)));
    return buffer;
}

TEST(TestSceneHelpers, LolquadCorners) {
    testengine::start();
    // Never freed, like the demo's scene (its textures would leak with it): kept reachable.
    static TestScene* kept = new TestScene();
    TestScene& scene = *kept;
    for (float grow : {0.0f, 0.5f}) {
        static float currentGrow;
        currentGrow = grow;
        std::vector<GLfloat> out = feedback([](TestScene& s) { s.lolquad(currentGrow); }, scene);
        // A quad arrives as two triangles of three vertices: x y z r g b a s t q r each.
        ASSERT_EQ(out.size(), 2u * (2 + 3 * 11));
        // Window coordinates of the -4..4 projection on a 640x480 viewport, with (s, t).
        auto wx = [](float x) { return std::lround((x + 4) / 8 * 640); };
        auto wy = [](float y) { return std::lround((y + 4) / 8 * 480); };
        std::set<std::vector<long>> seen;
        for (int tri = 0; tri < 2; ++tri)
            for (int corner = 0; corner < 3; ++corner) {
                const GLfloat* v = &out[tri * (2 + 3 * 11) + 2 + corner * 11];
                seen.insert(
                    {std::lround(v[0]), std::lround(v[1]), std::lround(v[7]), std::lround(v[8])});
            }
        float e = 1 + grow;
        EXPECT_EQ(seen, (std::set<std::vector<long>>{{wx(-e), wy(-e), 0, 0},
                                                     {wx(-e), wy(e), 0, 1},
                                                     {wx(e), wy(e), 1, 1},
                                                     {wx(e), wy(-e), 1, 0}}));
    }
}

TEST(TestSceneHelpers, LolmodelEmitsTheWholeMesh) {
    testengine::start();
    // Never freed, like the demo's scene (its textures would leak with it): kept reachable.
    static TestScene* kept = new TestScene();
    TestScene& scene = *kept;
    std::vector<GLfloat> out = feedback([](TestScene& s) { s.lolmodel(); }, scene);
    const int stride = 11, record = 2 + 3 * stride;
    ASSERT_EQ(out.size(), static_cast<size_t>(56 * record)); // 168 vertices in 56 triangles
    const int firstCorners[3] = {1, 29, 2};
    for (int c = 0; c < 3; ++c) {
        const float* expected = t_vertices[firstCorners[c]];
        EXPECT_NEAR(out[2 + c * stride], (expected[0] + 4) / 8 * 640, 1e-2);
        EXPECT_NEAR(out[2 + c * stride + 1], (expected[1] + 4) / 8 * 480, 1e-2);
    }
}

TEST(TestSceneMesh, RecordsAndClosedSurface) {
    EXPECT_EQ(t_number_vertices, 30u);
    const int quoted[6][3] = {{1, 29, 2}, {2, 0, 7},  {3, 2, 7},
                              {4, 24, 6}, {4, 5, 10}, {4, 10, 11}};
    const int quotedAt[6] = {0, 1, 2, 3, 54, 55};
    for (int q = 0; q < 6; ++q)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(t_faces[quotedAt[q]][c], quoted[q][c]);

    std::map<std::pair<int, int>, int> directedEdges;
    for (const int* face : t_faces) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(face[c + 3], face[c]);
            EXPECT_EQ(face[6 + c], -1);
            ASSERT_GE(face[c], 0);
            ASSERT_LT(face[c], 30);
            ++directedEdges[{face[c], face[(c + 1) % 3]}];
        }
        EXPECT_EQ(face[9], -1);
        EXPECT_EQ(face[10], 0);
    }
    // Closed and consistently wound: every edge appears once in each direction.
    std::set<std::pair<int, int>> undirected;
    for (const auto& [edge, count] : directedEdges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(directedEdges.count({edge.second, edge.first}), 1u);
        undirected.insert({std::min(edge.first, edge.second), std::max(edge.first, edge.second)});
    }
    EXPECT_EQ(undirected.size(), 84u);
}

TEST(TestSceneMesh, TrianglesPerSideOfTheLetter) {
    // Classify each triangle by the plane all three corners share.
    const float bottom = 0.003051f, top = 0.203051f;
    std::map<std::string, int> count;
    for (const int* face : t_faces) {
        const float* v[3] = {t_vertices[face[0]], t_vertices[face[1]], t_vertices[face[2]]};
        auto all = [&](int axis, float value) {
            return v[0][axis] == value && v[1][axis] == value && v[2][axis] == value;
        };
        if (all(1, bottom))
            ++count["bottom"];
        else if (all(1, top))
            ++count["top"];
        else if (all(0, 0.046846f))
            ++count["stem right"];
        else if (all(0, -0.051154f))
            ++count["stem left"];
        else if (all(2, 0.341f))
            ++count["crossbar front"];
        else if (all(2, 0.253f))
            ++count["crossbar back"];
        else if (all(0, 0.282846f) || all(0, -0.287154f))
            ++count["crossbar ends"];
        else if (all(2, -0.341f))
            ++count["stem end"];
    }
    EXPECT_EQ(count, (std::map<std::string, int>{{"bottom", 13},
                                                 {"top", 13},
                                                 {"stem right", 8},
                                                 {"stem left", 8},
                                                 {"crossbar front", 4},
                                                 {"crossbar back", 4},
                                                 {"crossbar ends", 4},
                                                 {"stem end", 2}}));
}
