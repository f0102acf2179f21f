// The toolkit's basics: where TexturedQuad puts a picture and which part of it shows (stretched,
// fit, fill), the same read back from a real window, and Fade over its span and by hand.
#include "Core.h"
#include "Fade.h"
#include "PngFiles.h"
#include "Projection.h"
#include "TestEngine.h"
#include "Texture.h"
#include "TexturedQuad.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

bool near(const QuadRect& a, const QuadRect& b) {
    const float e = 1e-5f;
    return std::abs(a.x - b.x) < e && std::abs(a.y - b.y) < e && std::abs(a.width - b.width) < e &&
           std::abs(a.height - b.height) < e;
}

std::string text(const QuadRect& r) {
    return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) +
           ", " + std::to_string(r.height) + "}";
}

const int screenWidth = 640;
const int screenHeight = 480;

// A picture of width x height: its left half red, its right half blue.
std::string writeHalves(const pngfiles::TempDir& dir, uint32_t width, uint32_t height) {
    pngfiles::Picture picture;
    picture.width = width;
    picture.height = height;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            picture.samples.insert(picture.samples.end(), {uint16_t(x < width / 2 ? 255 : 0), 0,
                                                           uint16_t(x < width / 2 ? 0 : 255)});
    const std::string path = dir.path("halves.png");
    pngfiles::write(path, picture);
    return path;
}

// The red, green and blue of the pixel at (x, y) of the back buffer.
std::vector<uint8_t> rgbAt(int x, int y) {
    std::vector<uint8_t> pixel = testengine::readPixels(x, y, 1, 1);
    pixel.resize(3);
    return pixel;
}

// Within the steps of a 16-bit window's colours.
::testing::AssertionResult looksLike(const std::vector<uint8_t>& seen,
                                     const std::vector<uint8_t>& expected) {
    for (size_t channel = 0; channel < 3; ++channel)
        if (std::abs(seen[channel] - expected[channel]) > 8)
            return ::testing::AssertionFailure()
                   << "seen " << int(seen[0]) << "," << int(seen[1]) << "," << int(seen[2])
                   << ", expected " << int(expected[0]) << "," << int(expected[1]) << ","
                   << int(expected[2]);
    return ::testing::AssertionSuccess();
}

const std::vector<uint8_t> red{255, 0, 0}, blue{0, 0, 255}, grey{51, 51, 51};

// The screen cleared grey, then the picture over it in pixels.
void drawOnGrey(Texture& picture, const QuadRect& box, Aspect aspect) {
    glClearColor(0.2f, 0.2f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glColor4f(1, 1, 1, 1);
    projection::pushPixelOrtho(screenWidth, screenHeight);
    TexturedQuad::draw(picture, box, aspect);
    projection::pop();
}

} // namespace

// A 200 x 100 box at (10, 20); the picture's shape against it; where it goes, what of it shows.
TEST(TexturedQuad, PlacesThePictureByItsAspect) {
    const QuadRect box{10, 20, 200, 100};
    const QuadRect whole{0, 0, 1, 1};
    const struct {
        const char* what;
        float width, height;
        Aspect aspect;
        QuadRect where, texture;
    } cases[] = {
        {"stretched: the whole box", 64, 64, Aspect::Stretch, box, whole},
        {"fit, a square: as high as the box, centred",
         64,
         64,
         Aspect::Fit,
         {60, 20, 100, 100},
         whole},
        {"fit, wider than the box: as wide, centred",
         400,
         100,
         Aspect::Fit,
         {10, 45, 200, 50},
         whole},
        {"fit, the box's own shape: the box", 2, 1, Aspect::Fit, box, whole},
        {"fill, a square: its middle half in height",
         64,
         64,
         Aspect::Fill,
         box,
         {0, 0.25f, 1, 0.5f}},
        {"fill, wider than the box: its middle half in width",
         400,
         100,
         Aspect::Fill,
         box,
         {0.25f, 0, 0.5f, 1}},
        {"no picture: stretched", 0, 0, Aspect::Fit, box, whole},
    };
    for (const auto& c : cases) {
        const TexturedQuad::Placement placed =
            TexturedQuad::place(box, c.width, c.height, c.aspect);
        EXPECT_TRUE(near(placed.where, c.where)) << c.what << ": at " << text(placed.where);
        EXPECT_TRUE(near(placed.texture, c.texture))
            << c.what << ": shows " << text(placed.texture);
    }
}

// A 64 x 32 picture (red left, blue right) in a 100 x 100 box at (100, 100): Fit leaves grey
// bars above and below it, Fill shows only its middle (red then blue, across the whole box).
TEST(TexturedQuad, FitLeavesBarsAndFillCoversTheBox) {
    testengine::start();
    pngfiles::TempDir dir("quad");
    Texture picture(writeHalves(dir, 64, 32).c_str());
    const QuadRect box{100, 100, 100, 100};

    drawOnGrey(picture, box, Aspect::Fit);
    EXPECT_TRUE(looksLike(rgbAt(110, 150), red));
    EXPECT_TRUE(looksLike(rgbAt(190, 150), blue));
    EXPECT_TRUE(looksLike(rgbAt(150, 110), grey)) << "the bar below";
    EXPECT_TRUE(looksLike(rgbAt(150, 190), grey)) << "the bar above";
    EXPECT_TRUE(looksLike(rgbAt(90, 150), grey)) << "outside the box";

    drawOnGrey(picture, box, Aspect::Fill);
    EXPECT_TRUE(looksLike(rgbAt(140, 105), red));
    EXPECT_TRUE(looksLike(rgbAt(160, 195), blue));
    EXPECT_TRUE(looksLike(rgbAt(150, 98), grey)) << "nothing below the box";
    EXPECT_TRUE(looksLike(rgbAt(202, 150), grey)) << "nothing right of it";

    // The whole screen, fit: the 2:1 picture spans the width, with bars of 80 pixels.
    glClear(GL_COLOR_BUFFER_BIT);
    TexturedQuad::screen(picture, Aspect::Fit);
    EXPECT_TRUE(looksLike(rgbAt(5, 240), red));
    EXPECT_TRUE(looksLike(rgbAt(635, 240), blue));
    EXPECT_TRUE(looksLike(rgbAt(320, 40), grey));
    EXPECT_TRUE(looksLike(rgbAt(320, 440), grey));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_NE(bound, 0) << "the picture left bound";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Fade, GoesFromOneOpacityToTheOtherOverItsSpan) {
    const Fade out(0.0f, 1.0f);
    const Fade in(1.0f, 0.0f);
    const Fade half(0.5f, 0.5f);
    const struct {
        const Fade& fade;
        float progress, opacity;
    } cases[] = {{out, 0, 0}, {out, 0.25f, 0.25f}, {out, 1, 1},
                 {in, 0, 1},  {in, 0.75f, 0.25f},  {half, 0.3f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.fade.opacityAt(c.progress), c.opacity) << "at " << c.progress;
}

// White under the cover: half black halves it, the colour given tints it, nothing at or below 0
// and all of it at or above 1; the state it found is left as it was.
TEST(Fade, CoversTheScreenAndRestoresTheState) {
    testengine::start();
    const struct {
        float opacity, red, green, blue;
        std::vector<uint8_t> seen;
    } cases[] = {{0.5f, 0, 0, 0, {128, 128, 128}}, {0, 0, 0, 0, {255, 255, 255}},
                 {-1, 0, 0, 0, {255, 255, 255}},   {1, 0, 0, 0, {0, 0, 0}},
                 {3, 0, 0, 0, {0, 0, 0}},          {0.5f, 1, 0, 0, {255, 128, 128}}};
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glMatrixMode(GL_PROJECTION);
    for (const auto& c : cases) {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Fade::cover(c.opacity, c.red, c.green, c.blue);
        EXPECT_TRUE(looksLike(rgbAt(320, 240), c.seen)) << "opacity " << c.opacity;
    }
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    EXPECT_EQ(matrixMode, GL_PROJECTION);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
