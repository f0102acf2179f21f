// The projection helpers, on a real context: where each maps the corners of its space and what
// depth it gives, that model-view is the identity and current while it holds, and that one pop
// puts back both matrices and both stack depths. Scene's helpers are the same projections.
#include "Projection.h"
#include "Scene.h"
#include "TestEngine.h"

#include <GL/gl.h>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Point {
    double x, y, z;
};

// Normalised device coordinates of an eye-space point under the current projection.
Point toDevice(Point p) {
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    double out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * p.x + m[4 + row] * p.y + m[8 + row] * p.z + m[12 + row];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

std::vector<GLdouble> matrix(GLenum which) {
    std::vector<GLdouble> m(16);
    glGetDoublev(which, m.data());
    return m;
}

GLint integer(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

} // namespace

TEST(Projection, EachMapsItsSpaceAndPopRestoresBothMatrices) {
    testengine::start();
    Scene scene;
    struct Case {
        const char* name;
        std::function<void()> push, pop;
        Point lowerLeft, upperRight; // eye-space corners that must reach (-1,-1) and (1,1)
        double depthOfHalf;          // device z of eye z 0.5
    } cases[] = {
        {"unit", projection::pushUnitOrtho, projection::pop, {-1, -1, 0}, {1, 1, 0}, 0.5},
        {"pixels",
         [] { projection::pushPixelOrtho(640, 480); },
         projection::pop,
         {0, 0, 0},
         {640, 480, 0},
         -0.5},
        {"pixels top down",
         [] { projection::pushPixelOrthoTopDown(320, 200); },
         projection::pop,
         {0, 200, 0},
         {320, 0, 0},
         0.5},
        {"Scene::setOrtho",
         [&] { scene.setOrtho(); },
         [&] { scene.unsetOrtho(); },
         {-1, -1, 0},
         {1, 1, 0},
         0.5},
        {"Scene::set640x480",
         [&] { scene.set640x480(); },
         [&] { scene.unsetOrtho(); },
         {0, 0, 0},
         {640, 480, 0},
         -0.5},
    };
    // A model-view that is not the identity, and projection current, as a scene may leave them.
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);
    const std::vector<GLdouble> projectionBefore = matrix(GL_PROJECTION_MATRIX);
    const std::vector<GLdouble> modelViewBefore = matrix(GL_MODELVIEW_MATRIX);
    const GLint projectionDepth = integer(GL_PROJECTION_STACK_DEPTH);
    const GLint modelViewDepth = integer(GL_MODELVIEW_STACK_DEPTH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glMatrixMode(GL_PROJECTION);
        c.push();
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
        const std::vector<GLdouble> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), identity);
        Point low = toDevice(c.lowerLeft), high = toDevice(c.upperRight);
        EXPECT_NEAR(low.x, -1, 1e-6); // the driver keeps single precision
        EXPECT_NEAR(low.y, -1, 1e-6);
        EXPECT_NEAR(high.x, 1, 1e-6);
        EXPECT_NEAR(high.y, 1, 1e-6);
        EXPECT_NEAR(toDevice({0, 0, 0.5}).z, c.depthOfHalf, 1e-6);
        c.pop();
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
        EXPECT_EQ(matrix(GL_PROJECTION_MATRIX), projectionBefore);
        EXPECT_EQ(matrix(GL_MODELVIEW_MATRIX), modelViewBefore);
        EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), projectionDepth);
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), modelViewDepth);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
