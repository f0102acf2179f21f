// SineScroller: the wave table, the character cells, the slot arithmetic, and the strips it draws,
// captured with OpenGL feedback in a real window.
#include "SineScroller.h"
#include "LogCapture.h"
#include "TestEngine.h"

#include <GL/gl.h>
#include <cmath>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

struct Vertex {
    float x, y, s, t;
};

// One strip as feedback shows it (split into triangles and clipped to the scroller's 0..W).
struct Strip {
    std::vector<Vertex> vertices;
    std::set<int> columns;
};

// Draws in feedback mode through a viewport as wide as the scroller, so window x equals the
// scroller's x; groups the triangles by the atlas cell they sample.
std::map<int, Strip> captureStrips(SineScroller& scroller, int scrollX, int phase) {
    glViewport(0, 0, scroller.getScreenWidth(), 480);
    std::vector<GLfloat> feedback(400000);
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D_COLOR_TEXTURE, feedback.data());
    glRenderMode(GL_FEEDBACK);
    scroller.drawScroller(scrollX, phase);
    int values = glRenderMode(GL_RENDER);
    EXPECT_GT(values, 0) << "feedback buffer overflow or nothing drawn";

    // x, y, z, RGBA, then s, t, r, q.
    const int floatsPerVertex = 11;
    std::map<int, Strip> strips;
    for (int i = 0; i < values;) {
        EXPECT_EQ(feedback[i], GL_POLYGON_TOKEN);
        int count = static_cast<int>(feedback[i + 1]);
        std::vector<Vertex> polygon;
        float sumS = 0, sumT = 0, minX = 1e9f, maxX = -1e9f;
        for (int v = 0; v < count; ++v) {
            const GLfloat* f = &feedback[i + 2 + v * floatsPerVertex];
            polygon.push_back({f[0], f[1], f[7], f[8]});
            sumS += f[7];
            sumT += f[8];
            minX = std::min(minX, f[0]);
            maxX = std::max(maxX, f[0]);
        }
        i += 2 + count * floatsPerVertex;
        // Clipping at the edges can leave zero-width slivers that may hold only lower or only
        // upper vertices; the strip's own quads already carry those columns.
        if (maxX - minX < 1e-3f)
            continue;
        int column = static_cast<int>(std::floor(sumS / count * 8));
        int row = static_cast<int>(std::floor((1 - sumT / count) * 8));
        Strip& strip = strips[row * 8 + column];
        for (const Vertex& v : polygon) {
            strip.vertices.push_back(v);
            strip.columns.insert(static_cast<int>(std::lround(v.x)));
        }
    }
    return strips;
}

// Checks every strip of a text whose slot i shows cell i: its x-extent, and for every vertex its
// texture column and its height on the wave.
void expectStripsOfDistinctCells(SineScroller& scroller, int scrollX, int phase, int slots,
                                 int pairs) {
    const int width = scroller.getScreenWidth(), halfHeight = 16, offset = scrollX % 32;
    std::map<int, Strip> strips = captureStrips(scroller, scrollX, phase);
    int visible = 0;
    for (int slot = 0; slot < slots; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        int firstX = 32 * slot - offset;
        int lastX = firstX + pairs - 1;
        // A strip that only touches the edge of the projection leaves nothing of any width.
        if (lastX <= 0 || firstX >= width) {
            EXPECT_EQ(strips.count(slot), 0u);
            continue;
        }
        ++visible;
        ASSERT_EQ(strips.count(slot), 1u);
        const Strip& strip = strips[slot];
        EXPECT_EQ(*strip.columns.begin(), std::max(0, firstX));
        EXPECT_EQ(*strip.columns.rbegin(), std::min(width, lastX));
        float s0 = (slot % 8) / 8.0f, t0 = (slot / 8) / 8.0f;
        for (const Vertex& v : strip.vertices) {
            int x = static_cast<int>(std::lround(v.x));
            ASSERT_NEAR(v.x, x, 1e-3);
            int j = x - firstX;
            EXPECT_NEAR(v.s, s0 + (j % 32) / 256.0f, 1e-5) << "x " << x;
            int centre = scroller.getSineEntry(SineScroller::tableIndex(x, phase));
            bool upper = std::fabs(v.t - (1 - t0)) < 1e-5;
            bool lower = std::fabs(v.t - (0.875f - t0)) < 1e-5;
            ASSERT_TRUE(upper || lower) << "t " << v.t;
            float expectedY = 480 - (upper ? centre - halfHeight : centre + halfHeight);
            EXPECT_NEAR(v.y, expectedY, 1e-3) << "x " << x;
        }
    }
    EXPECT_EQ(static_cast<int>(strips.size()), visible);
}

} // namespace

TEST(SineScroller, WaveTableTruncatesTowardZero) {
    testengine::start();
    SineScroller once(240, 100, 640, 32, 1, "");
    SineScroller twice(240, 100, 640, 32, 2, "");
    struct Case {
        SineScroller* scroller;
        int index, value;
    } cases[] = {{&once, 0, 240},   {&once, 90, 340},   {&once, 270, 140}, {&once, 30, 289},
                 {&once, 150, 289}, {&once, 180, 240},  {&once, 210, 190}, {&twice, 45, 340},
                 {&twice, 90, 240}, {&twice, 135, 140}, {&twice, 15, 289}};
    for (const Case& c : cases)
        EXPECT_EQ(c.scroller->getSineEntry(c.index), c.value) << "entry " << c.index;
}

TEST(SineScroller, CharacterCellsOfTheFixedSet) {
    testengine::start();
    SineScroller scroller(240, 100, 640, 32, 1, "");
    struct Case {
        char c;
        float s, t;
    } cases[] = {
        {'A', 0, 0},
        {'a', 0, 0},
        {'H', 0.875f, 0},
        {'I', 0, 0.125f},
        {'Z', 0.125f, 0.375f},
        {'\xC6', 0.25f, 0.375f},
        {'\xE6', 0.25f, 0.375f},
        {'\xF8', 0.375f, 0.375f},
        {'\xE5', 0.5f, 0.375f},
        {'1', 0.625f, 0.375f},
        {'0', 0.75f, 0.5f},
        {' ', 0.875f, 0.5f},
        {'.', 0, 0.625f},
        {'"', 0.125f, 0.875f},
        {'\0', 0, 0},
        {'^', 0.875f, 0.875f},
        {'#', 0.875f, 0.875f},
        {'@', 0.875f, 0.875f},
        {'\\', 0.875f, 0.875f},
        {'\x0B', 0.875f, 0.875f},
        {'~', 0.875f, 0.875f},
        {'\xE9', 0.875f, 0.875f},
        {'\n', 0.875f, 0.875f},
    };
    for (const Case& c : cases) {
        float s = -1, t = -1;
        scroller.getCharPos(c.c, &s, &t);
        EXPECT_FLOAT_EQ(s, c.s) << "char " << (c.c & 0xFF);
        EXPECT_FLOAT_EQ(t, c.t) << "char " << (c.c & 0xFF);
    }
}

TEST(SineScroller, TextIsCutAtTheFirstNul) {
    testengine::start();
    SineScroller scroller(240, 100, 640, 32, 1, std::string("AB\0CD", 5));
    EXPECT_EQ(scroller.getText(), "AB");
}

TEST(SineScroller, SlotsAndPairsFollowTheWidth) {
    testengine::start();
    struct Case {
        int width, effectiveWidth, slots, pairs;
    } cases[] = {{640, 640, 21, 32}, {700, 700, 22, 33}, {32, 32, 2, 32},
                 {63, 63, 2, 63},    {10, 32, 2, 32},    {-5, 32, 2, 32}};
    for (const Case& c : cases) {
        LogCapture log;
        SineScroller scroller(240, 100, c.width, 32, 1, "");
        EXPECT_EQ(scroller.getScreenWidth(), c.effectiveWidth) << "width " << c.width;
        EXPECT_EQ(scroller.slotCount(), c.slots) << "width " << c.width;
        EXPECT_EQ(scroller.pairsPerStrip(), c.pairs) << "width " << c.width;
        EXPECT_EQ(log.contains("raised to 32"), c.width < 32) << "width " << c.width;
    }
}

TEST(SineScrollerTable, NegativeSumsWrapToTheEnd) {
    struct Case {
        int column, phase, index;
    } cases[] = {{0, 0, 0},      {-8, 0, 352},   {-1, 0, 359}, {359, 1, 0},
                 {10, -30, 340}, {-400, 0, 320}, {720, 5, 5},  {23, 0, 23}};
    for (const Case& c : cases)
        EXPECT_EQ(SineScroller::tableIndex(c.column, c.phase), c.index)
            << c.column << " + " << c.phase;
}

TEST(SineScroller, StripsAt640FollowTheScrollAndTheWave) {
    testengine::start();
    // Position 0 scrolls out of view; slot i then shows letter i, which sits in cell i.
    SineScroller scroller(240, 100, 640, 32, 1, "_ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    struct Case {
        int scrollX, phase;
    } cases[] = {{40, 0}, {40, -30}, {32, 100}, {63, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scrollX " + std::to_string(c.scrollX) + " phase " + std::to_string(c.phase));
        expectStripsOfDistinctCells(scroller, c.scrollX, c.phase, 21, 32);
    }
}

TEST(SineScroller, StripsAt700HaveThirtyThreePairs) {
    testengine::start();
    SineScroller scroller(240, 100, 700, 32, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    expectStripsOfDistinctCells(scroller, 0, 0, 22, 33);
    std::map<int, Strip> strips = captureStrips(scroller, 0, 0);
    EXPECT_EQ(strips[1].columns.size(), 33u);
}

TEST(SineScroller, SpacesPastTheEndAndStateRestored) {
    testengine::start();
    SineScroller scroller(240, 100, 640, 32, 1, std::string("AB\0CD", 5));

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 3, -4, 5, -6, 7);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glGetError(); // whatever the atlas upload left
    GLfloat projectionBefore[16], modelviewBefore[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewBefore);

    std::map<int, Strip> strips = captureStrips(scroller, 0, 0);
    const int spaceCell = 39;
    EXPECT_EQ(strips.size(), 3u);
    EXPECT_EQ(*strips[0].columns.begin(), 0);
    EXPECT_EQ(*strips[1].columns.begin(), 32);
    ASSERT_EQ(strips.count(spaceCell), 1u);
    EXPECT_EQ(*strips[spaceCell].columns.begin(), 64);
    // The 21st slot starts at x = 640, on the edge of the projection.
    EXPECT_EQ(*strips[spaceCell].columns.rbegin(), 639);

    GLfloat projectionAfter[16], modelviewAfter[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelviewAfter);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(projectionAfter[i], projectionBefore[i]);
        EXPECT_EQ(modelviewAfter[i], modelviewBefore[i]);
    }
    GLint mode = 0, bound = -1;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A negative scroll puts the start of the text -scrollX pixels to the right, with spaces before
// it; any scroll position and any phase draw only from inside the text (the text is long enough
// to live on the heap, where AddressSanitizer guards both of its ends).
TEST(SineScroller, AnyScrollDrawsSpacesOutsideTheText) {
    testengine::start();
    SineScroller scroller(240, 100, 640, 32, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const int spaceCell = 39;
    const int intMin = std::numeric_limits<int>::min(), intMax = std::numeric_limits<int>::max();
    struct Case {
        int scrollX, phase;
        int letterAX; // screen column where A starts; -1 when no letter shows
    } cases[] = {{-5, 0, 5},     {-32, 0, 32},     {-70, -30, 70},      {-608, 7, 608},
                 {-640, 0, -1},  {intMin, 0, -1},  {intMin + 1, 0, -1}, {intMax, 0, -1},
                 {0, intMax, 0}, {-32, intMin, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scrollX " + std::to_string(c.scrollX) + " phase " + std::to_string(c.phase));
        std::map<int, Strip> strips = captureStrips(scroller, c.scrollX, c.phase);
        if (c.letterAX < 0) {
            ASSERT_EQ(strips.size(), 1u);
            EXPECT_EQ(strips.count(spaceCell), 1u);
            continue;
        }
        ASSERT_EQ(strips.count(0), 1u);
        EXPECT_EQ(*strips[0].columns.begin(), c.letterAX);
        if (c.letterAX + 32 < 640) {
            ASSERT_EQ(strips.count(1), 1u);
            EXPECT_EQ(*strips[1].columns.begin(), c.letterAX + 32);
        }
        // Whole slots of spaces fill the screen before the text.
        EXPECT_EQ(strips.count(spaceCell), c.letterAX >= 32 ? 1u : 0u);
        if (c.letterAX >= 32) {
            EXPECT_EQ(*strips[spaceCell].columns.begin(), c.letterAX % 32);
        }
    }
}

// The atlas and the screen height are the caller's: a 240-pixel-high screen stretched over the
// 480-pixel viewport puts a wave at row 120 across the middle, glyphs twice as tall.
TEST(SineScroller, FontAndScreenHeightAreTheCallers) {
    testengine::start();
    LogCapture log;
    SineScroller scroller(120, 0, 640, 20, 1, "HELLO", "data/bitmapfont.png", 240);
    EXPECT_TRUE(log.contains("Loading \"data/bitmapfont.png\"\n"));
    EXPECT_FALSE(log.contains("data/font.png"));
    std::map<int, Strip> strips = captureStrips(scroller, 0, 0);
    ASSERT_FALSE(strips.empty());
    float low = 1e9f, high = -1e9f;
    for (const auto& cell : strips)
        for (const Vertex& v : cell.second.vertices) {
            low = std::min(low, v.y);
            high = std::max(high, v.y);
        }
    EXPECT_NEAR(low, 220.0f, 0.5f);
    EXPECT_NEAR(high, 260.0f, 0.5f);
}
