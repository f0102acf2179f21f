// Variform: render-to-texture passes read back from a real window.
#include "Variform.h"
#include "TestEngine.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

const int screenWidth = 640, screenHeight = 480;

// One distinct-ish colour per pixel of a width x height region at the lower left, untextured,
// with the projection and enables restored afterwards.
void drawPattern(int width, int height) {
    // Saving the enable and current bits brings back the caller's texturing switch and current
    // colour after the pattern's per-pixel colours; without it, later draws would keep the last
    // pattern colour.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit per pixel of the region, so a point at (x + 0.5, y + 0.5) lands on the centre of
    // pixel (x, y) while the viewport is width x height at the origin.
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_POINTS);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The bytes wrap: x = 37 gives 259, stored as 3. Colours only need to differ between
            // neighbouring pixels for a misplaced block to show.
            glColor3ub(static_cast<GLubyte>(x * 7), static_cast<GLubyte>(y * 5),
                       static_cast<GLubyte>((x + y) * 3));
            glVertex2f(x + 0.5f, y + 0.5f);
        }
    }
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// Only RGB is compared; alpha plays no part in any check.
bool sameRgb(const uint8_t* a, const uint8_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The four values x, y, width, height, returned as a vector so that EXPECT_EQ compares and prints
// them whole.
std::vector<GLint> viewport() {
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

// Reads level 0 of whatever texture is bound to GL_TEXTURE_2D at the call, so the size checks
// depend on what end() leaves bound.
GLint boundTextureSize(GLenum which) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &value);
    return value;
}

} // namespace

TEST(Variform, PassesShowEachPixelAsABlock) {
    testengine::start();
    // The pass is made at the full window size; each case below draws into a smaller region of it.
    Variform pass(screenWidth, screenHeight);
    // A white current colour keeps a modulating texture environment from tinting the texels that
    // end() shows.
    glColor3f(1, 1, 1);
    struct Case {
        int width, height, block;
    } cases[] = {{640, 480, 1}, {320, 240, 2}, {160, 120, 4}, {80, 60, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pass " + std::to_string(c.width) + "x" + std::to_string(c.height));
        glClear(GL_COLOR_BUFFER_BIT);
        pass.begin(c.width, c.height);
        // begin(width, height) puts the viewport on a region of that size at the lower left.
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, c.width, c.height}));
        drawPattern(c.width, c.height);
        // The region is read back before end(), while it still holds the pattern. The result is
        // row-major RGBA at 4 bytes per pixel, as the indices below assume.
        std::vector<uint8_t> source = testengine::readPixels(0, 0, c.width, c.height);
        pass.end();
        // After end() the viewport is back to the whole window, and the bound texture has the size
        // of this pass rather than the constructor's.
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, screenWidth, screenHeight}));
        EXPECT_EQ(boundTextureSize(GL_TEXTURE_WIDTH), c.width);
        EXPECT_EQ(boundTextureSize(GL_TEXTURE_HEIGHT), c.height);

        std::vector<uint8_t> frame = testengine::readPixels(0, 0, screenWidth, screenHeight);
        int mismatches = 0;
        for (int y = 0; y < screenHeight; ++y) {
            for (int x = 0; x < screenWidth; ++x) {
                const uint8_t* shown = &frame[(y * screenWidth + x) * 4];
                // Screen pixel (x, y) should show source pixel (x / block, y / block). With block
                // 8, screen (17, 9) maps to source (2, 1), which is at byte (1 * 80 + 2) * 4 =
                // 328.
                const uint8_t* drawn = &source[((y / c.block) * c.width + x / c.block) * 4];
                // Every mismatch is counted, but only the first three are reported one by one, to
                // keep the output short.
                if (!sameRgb(shown, drawn) && ++mismatches <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(mismatches, 0);

        // The size stays for later passes.
        pass.begin();
        // A begin() without a size reuses the size given to the last sized begin().
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, c.width, c.height}));
        pass.end();
    }
    // setNewRes sets the size that a later begin() without a size uses.
    pass.setNewRes(64, 32);
    pass.begin();
    EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 64, 32}));
    pass.end();
    // No error checks run between the passes, so this one check covers all of them.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Variform, ClearsTheWholeColourBufferBeforeTheQuad) {
    testengine::start();
    // The window is cleared to red first and blue is set as the clear colour, so any red pixel
    // left afterwards shows an area that end() did not clear.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 1, 1);
    // The pass draws into the upper-right quarter only; the rest must end up cleared.
    glViewport(320, 240, 320, 240);
    // 320 / 64 = 5 and 240 / 48 = 5, so each texel should cover a 5x5 block of the upper-right
    // quarter.
    Variform pass(64, 48);
    pass.begin();
    drawPattern(64, 48);
    // The pattern is read from the origin, which shows that begin() moved the viewport to the
    // lower left despite the quarter viewport set above.
    std::vector<uint8_t> source = testengine::readPixels(0, 0, 64, 48);
    glColor3f(1, 1, 1);
    pass.end();

    std::vector<uint8_t> frame = testengine::readPixels(0, 0, screenWidth, screenHeight);
    const uint8_t blue[3] = {0, 0, 255};
    int mismatches = 0;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            bool inQuad = x >= 320 && y >= 240;
            const uint8_t* expected =
                inQuad ? &source[(((y - 240) / 5) * 64 + (x - 320) / 5) * 4] : blue;
            if (!sameRgb(&frame[(y * screenWidth + x) * 4], expected) && ++mismatches <= 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Variform, ConstructorDrawsNothingAndStartsTransparentBlack) {
    testengine::start();
    // An offset viewport and a drawn pattern give a frame with detail, so that any drawing or
    // viewport change by the constructor would show.
    glViewport(10, 20, 300, 200);
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawPattern(300, 200);
    std::vector<uint8_t> before = testengine::readPixels(0, 0, screenWidth, screenHeight);

    Variform pass(128, 64);
    EXPECT_EQ(testengine::readPixels(0, 0, screenWidth, screenHeight), before);
    EXPECT_EQ(viewport(), (std::vector<GLint>{10, 20, 300, 200}));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(pass.getTexture(), 0u);
    // The constructor leaves its own texture bound.
    EXPECT_EQ(static_cast<GLuint>(bound), pass.getTexture());
    EXPECT_EQ(boundTextureSize(GL_TEXTURE_WIDTH), 128);
    EXPECT_EQ(boundTextureSize(GL_TEXTURE_HEIGHT), 64);
    // Filled with 0xAB, so that a read which writes nothing cannot pass as zeros.
    std::vector<uint8_t> texels(128 * 64 * 4, 0xAB);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels, std::vector<uint8_t>(texels.size(), 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Variform, EndRestoresProjectionAndDestructorDeletesTheTexture) {
    testengine::start();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A projection that is not the identity, so that the check can tell a restored projection from
    // a reset one.
    glOrtho(-2, 3, -4, 5, -6, 7);
    GLfloat projectionBefore[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);

    Variform* pass = new Variform(32, 32);
    GLuint texture = pass->getTexture();
    pass->begin();
    // The binding changes between begin() and end(), yet after end() the pass's texture is bound
    // again.
    glBindTexture(GL_TEXTURE_2D, 0);
    pass->end();

    GLfloat projectionAfter[16], modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projectionAfter);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(projectionAfter[i], projectionBefore[i]);
        // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix. end() leaves the identity,
        // not the translation set before the pass.
        EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f) << "model-view left the identity";
    }
    GLint mode = 0, bound = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(static_cast<GLuint>(bound), texture);

    delete pass;
    // The destructor deletes the pass's texture name.
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
}

// A pass size made from a live value can be anything: 0 or less was a GL error (1281) every
// frame, a size past the one the pass was made with copied from outside the framebuffer. Both
// are clamped: 1 to the size it was made with.
TEST(Variform, ASizeOutsideThePassIsClamped) {
    testengine::start();
    Variform pass(screenWidth, screenHeight);
    const struct {
        int width, height, clampedWidth, clampedHeight;
    } cases[] = {
        {0, 0, 1, 1},
        {-5, 240, 1, 240},
        {320, -2147483647 - 1, 320, 1},
        {screenWidth + 1, 2147483647, screenWidth, screenHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        pass.begin(c.width, c.height);
        EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, c.clampedWidth, c.clampedHeight}));
        pass.end();
        // The texture takes the clamped size as well, not only the viewport.
        EXPECT_EQ(boundTextureSize(GL_TEXTURE_WIDTH), c.clampedWidth);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
