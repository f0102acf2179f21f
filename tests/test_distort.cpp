// Distort: the grid it emits, captured from a real context in feedback mode, and its mappings.
#include "Distort.h"
#include "LogCapture.h"
#include "TestEngine.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <set>

namespace {

struct Vertex {
    float x, y, z; // object coordinates
    float s, t;    // texture coordinates
};

// Feedback reports window coordinates. Under glOrtho(-2, 2, ...) and a 4x4 viewport a window
// coordinate is the object coordinate plus 2, and nothing of the unit grid is clipped.
void setUpUnclippedProjection() {
    glViewport(0, 0, 4, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Runs one distortTex call in feedback mode and returns the triangles' vertices in order.
std::vector<Vertex> capture(Distort& distort, float step, float time, int mode) {
    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    distort.distortTex(step, time, mode);
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "feedback buffer overflow";

    std::vector<Vertex> vertices;
    const int floatsPerVertex = 4 + 4 + 4; // position, colour, texture
    for (GLint at = 0; at < used;) {
        const GLint token = GLint(buffer[at++]);
        EXPECT_EQ(token, GL_POLYGON_TOKEN);
        const int count = int(buffer[at++]);
        EXPECT_EQ(count, 3);
        for (int i = 0; i < count; ++i, at += floatsPerVertex) {
            const GLfloat* v = &buffer[at];
            // Depth range 0..1 over z = 2..-2.
            vertices.push_back({v[0] - 2, v[1] - 2, (0.5f - v[2]) * 4, v[8], v[9]});
        }
    }
    return vertices;
}

// One grid cell: its four corners in the order they were emitted. Feedback splits each quad
// into two triangles, either (0 1 2)(0 2 3) or (0 1 3)(1 2 3).
struct Cell {
    Vertex corners[4];
};

bool samePlace(const Vertex& a, const Vertex& b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f;
}

std::vector<Cell> cellsOf(const std::vector<Vertex>& vertices) {
    std::vector<Cell> cells;
    EXPECT_EQ(vertices.size() % 6, 0u);
    for (size_t i = 0; i + 6 <= vertices.size(); i += 6) {
        const Vertex* a = &vertices[i];
        const Vertex* b = &vertices[i + 3];
        if (samePlace(a[0], b[0]))
            cells.push_back({{a[0], a[1], a[2], b[2]}});
        else
            cells.push_back({{a[0], a[1], b[1], b[2]}});
    }
    return cells;
}

class DistortGrid : public ::testing::Test {
protected:
    void SetUp() override {
        testengine::start();
        setUpUnclippedProjection();
    }
    Distort distort;
};

} // namespace

TEST_F(DistortGrid, CellCountAndExtentFollowTheStep) {
    struct Case {
        float step;
        size_t cells;
        float farEdge; // largest vertex coordinate on both axes
    };
    const Case cases[] = {
        {0.1f, 100, 0.5000001f}, {0.25f, 16, 0.5f}, {0.3f, 16, 0.7f},
        {1.0f, 1, 0.5f},         {1.5f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const std::vector<Vertex> vertices = capture(distort, c.step, 0, 2);
        EXPECT_EQ(cellsOf(vertices).size(), c.cells);
        float lowest = 1e9f;
        float highest = -1e9f;
        for (const Vertex& v : vertices) {
            lowest = std::min({lowest, v.x, v.y});
            highest = std::max({highest, v.x, v.y});
            EXPECT_NEAR(v.z, 0, 1e-6);
        }
        EXPECT_NEAR(lowest, -0.5f, 1e-5);
        EXPECT_NEAR(highest, c.farEdge, 1e-5);
    }
}

TEST_F(DistortGrid, CellsRunUpEachColumnThenRightWithCornersInOrder) {
    const std::vector<Cell> cells = cellsOf(capture(distort, 0.1f, 0, 2));
    ASSERT_EQ(cells.size(), 100u);
    const float first[4][2] = {{-0.5f, -0.5f}, {-0.5f, -0.4f}, {-0.4f, -0.4f}, {-0.4f, -0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(cells[0].corners[i].x, first[i][0], 1e-5) << "corner " << i;
        EXPECT_NEAR(cells[0].corners[i].y, first[i][1], 1e-5) << "corner " << i;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const Vertex& lowerLeft = cells[i].corners[0];
        EXPECT_NEAR(lowerLeft.x, -0.5f + 0.1f * (i / 10), 1e-5) << "cell " << i;
        EXPECT_NEAR(lowerLeft.y, -0.5f + 0.1f * (i % 10), 1e-5) << "cell " << i;
    }
}

// Mode 2 maps the picture once over the square; unknown modes fall back to the same mapping
// (makeDistortion leaves u and v as distortTex preset them: the grid coordinates).
TEST_F(DistortGrid, IdentityAndUnknownModesMapGridCoordinates) {
    for (int mode : {2, -1, 3}) {
        SCOPED_TRACE(mode);
        const std::vector<Vertex> vertices = capture(distort, 0.25f, 0.7f, mode);
        ASSERT_EQ(vertices.size(), 16u * 6);
        for (const Vertex& v : vertices) {
            EXPECT_NEAR(v.s, v.x + 0.5f, 1e-5);
            EXPECT_NEAR(v.t, v.y + 0.5f, 1e-5);
        }
    }
}

TEST_F(DistortGrid, RandomModeAddsWholeOffsetsThatChangeEveryCall) {
    const std::vector<Vertex> first = capture(distort, 0.1f, 0, 1);
    const std::vector<Vertex> second = capture(distort, 0.1f, 0, 1);
    ASSERT_EQ(first.size(), 600u);
    ASSERT_EQ(second.size(), first.size());
    std::set<int> offsets;
    size_t changed = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        for (float offset : {first[i].s - (first[i].x + 0.5f), first[i].t - (first[i].y + 0.5f)}) {
            EXPECT_NEAR(offset, std::round(offset), 1e-3);
            EXPECT_GE(std::lround(offset), 0);
            EXPECT_LE(std::lround(offset), 199);
            offsets.insert(int(std::lround(offset)));
        }
        if (first[i].s != second[i].s || first[i].t != second[i].t)
            ++changed;
    }
    EXPECT_GT(offsets.size(), 100u);
    EXPECT_GT(changed, first.size() * 9 / 10);
}

TEST_F(DistortGrid, WaveModeUsesTheTimeItIsGiven) {
    const std::vector<Cell> cells = cellsOf(capture(distort, 0.1f, 1.0f, 0));
    ASSERT_EQ(cells.size(), 100u);
    EXPECT_NEAR(cells[0].corners[0].s, 0.0f, 1e-6);
    EXPECT_NEAR(cells[0].corners[0].t, -0.8372224f, 1e-6);
}

// Steps that never finish the grid, and steps that would walk more cells across than the widest
// screen (8192 columns) has pixels: 1e-5 would walk 10^10 cells. Each returns at once, drawing
// nothing, with one error line.
TEST_F(DistortGrid, StepThatCannotFinishTheGridIsRejected) {
    const float smallest = 1.0f / 8192;
    const float steps[] = {0.0f,
                           -0.1f,
                           std::numeric_limits<float>::quiet_NaN(),
                           1e-9f,
                           std::ldexp(1.0f, -25), // half the spacing of floats just below 1
                           1e-5f,
                           std::nextafter(smallest, 0.0f)};
    for (float step : steps) {
        SCOPED_TRACE(step);
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        const std::vector<Vertex> vertices = capture(distort, step, 0, 2);
        // Generous: the walk it replaces took hours.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(vertices.empty());
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0],
                  "Distort: step must be greater than 0 and large enough to advance the grid");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST(DistortMapping, WaveModeAtKnownPoints) {
    struct Case {
        float x, y, time, u, v;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {1, 1, 0, 1.9092975f, 1.0720750f},
        {0, 0, 1, 0, -0.8372224f},
    };
    Distort distort;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " t=" << c.time);
        float u = -9;
        float v = -9;
        distort.makeDistortion(c.x, c.y, &u, &v, c.time, 0);
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
    }
}

TEST(DistortMapping, RandomModeDrawsForUThenV) {
    Distort distort;
    srand(7);
    const int forU = rand() % 200;
    const int forV = rand() % 200;
    srand(7);
    float u = 0;
    float v = 0;
    distort.makeDistortion(0.25f, 0.5f, &u, &v, 3.0f, 1);
    EXPECT_EQ(u, 0.25f + forU);
    EXPECT_EQ(v, 0.5f + forV);
}

TEST(DistortMapping, IdentityAndUnknownModes) {
    struct Case {
        int mode;
        float u, v;
    };
    const Case cases[] = {{2, 0.3f, 0.6f},
                          {-1, 42, -7},
                          {3, 42, -7},
                          {std::numeric_limits<int>::min(), 42, -7},
                          {std::numeric_limits<int>::max(), 42, -7}};
    Distort distort;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        float u = 42;
        float v = -7;
        distort.makeDistortion(0.3f, 0.6f, &u, &v, 1.5f, c.mode);
        EXPECT_EQ(u, c.u);
        EXPECT_EQ(v, c.v);
    }
}
