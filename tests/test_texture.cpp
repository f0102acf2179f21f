// Texture in a real OpenGL context: what a textured full-screen quad shows, the GL state a
// construction leaves behind, and the log of a load.
#include "LogCapture.h"
#include "PngFiles.h"
#include "TestEngine.h"
#include "Texture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const int screenWidth = 640;
const int screenHeight = 480;

// Draws the texture over the whole viewport, t = 0 at the bottom, untinted and unblended.
void drawFullScreen(Texture& texture) {
    texture.bind();
    testengine::drawBoundTextureOverScreen();
}

struct Rgb {
    int r, g, b;
};

// A colour per pixel that differs between neighbours in both directions, so a skewed or flipped
// upload shows; levels 0, 128 and 255 survive a 16-bit framebuffer within the tolerance.
Rgb colourAt(uint32_t x, uint32_t y) {
    const int levels[3] = {0, 128, 255};
    return {levels[(x + 2 * y) % 3], levels[(2 * x + y + 1) % 3], levels[(x + y + 2) % 3]};
}

int greyOf(const Rgb& colour) {
    return colour.r;
}

struct UploadCase {
    const char* name;
    uint32_t width;
    int colorType;
    int bitDepth;
    GLint presetAlignment;
};

pngfiles::Picture pictureFor(const UploadCase& c) {
    pngfiles::Picture picture;
    picture.width = c.width;
    picture.height = 3;
    picture.colorType = c.colorType;
    picture.bitDepth = c.bitDepth;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const Rgb colour = colourAt(x, y);
            std::vector<int> samples;
            if (c.colorType == 0)
                samples = {greyOf(colour)};
            else if (c.colorType == 4)
                samples = {greyOf(colour), 255};
            else
                samples = {colour.r, colour.g, colour.b};
            for (int level : samples) {
                // 16-bit: high byte is the level, low byte its opposite, so swapped bytes show.
                const uint16_t value =
                    c.bitDepth == 16 ? uint16_t((level << 8) | (255 - level)) : uint16_t(level);
                picture.samples.push_back(value);
            }
        }
    }
    return picture;
}

std::string loggedIdOf(const std::vector<std::string>& lines) {
    const std::string prefix = "Bound texture to OpenGL id ";
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "";
}

} // namespace

TEST(Texture, PicturesShowUprightAndUnskewedWhateverTheirRowLength) {
    testengine::start();
    pngfiles::TempDir dir;
    const UploadCase cases[] = {
        {"rgb-w1.png", 1, 2, 8, 4},    {"rgb-w2.png", 2, 2, 8, 4},
        {"rgb-w3.png", 3, 2, 8, 4},    {"rgb-w5.png", 5, 2, 8, 8},
        {"grey-w3.png", 3, 0, 8, 4},   {"grey-alpha-w3.png", 3, 4, 8, 4},
        {"rgb16-w3.png", 3, 2, 16, 4}, {"grey16-w5.png", 5, 0, 16, 2},
    };
    for (const UploadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const pngfiles::Picture picture = pictureFor(c);
        pngfiles::write(dir.path(c.name), picture);

        glPixelStorei(GL_UNPACK_ALIGNMENT, c.presetAlignment);
        Texture texture(dir.path(c.name).c_str());
        GLint alignment = 0;
        GLint swapBytes = -1;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_UNPACK_SWAP_BYTES, &swapBytes);
        EXPECT_EQ(alignment, c.presetAlignment);
        EXPECT_EQ(swapBytes, GL_FALSE);

        drawFullScreen(texture);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<uint8_t> screen = testengine::readPixels(0, 0, screenWidth, screenHeight);
        for (uint32_t y = 0; y < picture.height; ++y) {
            for (uint32_t x = 0; x < picture.width; ++x) {
                // File row 0 is the top of the picture: it must be at the top of the screen.
                const int screenX = int((x + 0.5) * screenWidth / picture.width);
                const int screenY =
                    int((picture.height - 1 - y + 0.5) * screenHeight / picture.height);
                const uint8_t* shown = &screen[(size_t(screenY) * screenWidth + screenX) * 4];
                Rgb want = colourAt(x, y);
                if (c.colorType == 0 || c.colorType == 4)
                    want = {greyOf(want), greyOf(want), greyOf(want)};
                const int tolerance = 10;
                EXPECT_NEAR(shown[0], want.r, tolerance) << "pixel " << x << "," << y;
                EXPECT_NEAR(shown[1], want.g, tolerance) << "pixel " << x << "," << y;
                EXPECT_NEAR(shown[2], want.b, tolerance) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(Texture, PaletteTransparencyDecidesBetweenRgbAndRgba) {
    testengine::start();
    pngfiles::TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> paletteAlpha;
        GLint internalFormat;
        int alphaShown;
    };
    const Case cases[] = {{"opaque.png", {}, GL_RGB, 255}, {"clear.png", {0, 255}, GL_RGBA, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pngfiles::Picture picture;
        picture.width = 1;
        picture.height = 1;
        picture.colorType = 3;
        picture.paletteRGB = {255, 0, 0, 0, 255, 0};
        picture.paletteAlpha = c.paletteAlpha;
        picture.samples = {0};
        pngfiles::write(dir.path(c.name), picture);

        Texture texture(dir.path(c.name).c_str());
        texture.bind();
        GLint internalFormat = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
        EXPECT_EQ(internalFormat, c.internalFormat);
        uint8_t texel[4] = {};
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        EXPECT_EQ(texel[0], 255);
        EXPECT_EQ(texel[3], c.alphaShown);
    }
}

TEST(Texture, ConstructionLeavesNoTextureBoundAndModulateSet) {
    testengine::start();
    GLuint other = 0;
    glGenTextures(1, &other);
    glBindTexture(GL_TEXTURE_2D, other);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    Texture texture("tests/data/png/pngsuite/basn2c08.png");
    GLint bound = -1;
    GLint envMode = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    EXPECT_EQ(bound, 0);
    EXPECT_EQ(envMode, GL_MODULATE);

    texture.bind();
    const GLenum parameters[] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER,
                                 GL_TEXTURE_MIN_FILTER};
    const GLint values[] = {GL_REPEAT, GL_REPEAT, GL_NEAREST, GL_NEAREST};
    for (int i = 0; i < 4; ++i) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameters[i], &value);
        EXPECT_EQ(value, values[i]) << "parameter " << parameters[i];
    }
    glDeleteTextures(1, &other);
}

TEST(Texture, EachConstructionDecodesAgainAndGetsItsOwnName) {
    testengine::start();
    const std::string path = "tests/data/png/pngsuite/basn3p08.png";
    LogCapture firstLog;
    auto first = std::make_unique<Texture>(path.c_str());
    const std::vector<std::string> firstLines = firstLog.lines();
    LogCapture secondLog;
    auto second = std::make_unique<Texture>(path.c_str());

    EXPECT_EQ(firstLines.size(), 2u);
    EXPECT_EQ(firstLines.at(0), "Loading \"" + path + "\"");
    const std::string firstId = loggedIdOf(firstLines);
    const std::string secondId = loggedIdOf(secondLog.lines());
    EXPECT_NE(firstId, "");
    EXPECT_NE(secondId, "");
    EXPECT_NE(firstId, secondId);
}

TEST(Texture, MissingFileStillGivesANamedTexture) {
    testengine::start();
    const std::string path = "data/no-such-texture.png";
    while (glGetError() != GL_NO_ERROR) {
    }
    LogCapture log;
    Texture texture(path.c_str());
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Loading \"" + path + "\"");
    EXPECT_EQ(lines[1], "PNG: Failed to open " + path + " for reading");
    const std::string id = loggedIdOf(lines);
    EXPECT_EQ(lines[2], "Bound texture to OpenGL id " + id);
    EXPECT_GT(std::atoi(id.c_str()), 0);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
    // Nothing is uploaded for a picture that is not there, so the frame has no error to report.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// What a construction leaves in level 0 of the texture: its width, 0 when nothing was uploaded.
GLint uploadedWidth(Texture& texture) {
    texture.bind();
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    return width;
}

} // namespace

// Pictures this context cannot take, or that fail to decode, upload nothing and leave no GL error;
// the texture name still exists, and one line between the two debug lines names the file and the
// cause. The largest picture the context takes is uploaded.
TEST(Texture, RefusedOrFailedPicturesUploadNothingAndSayWhy) {
    testengine::start();
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);
    pngfiles::TempDir dir;
    auto strip = [&](const char* name, uint32_t width) {
        pngfiles::Picture picture;
        picture.width = width;
        picture.height = 1;
        picture.colorType = 0;
        picture.samples.assign(width, 200);
        pngfiles::write(dir.path(name), picture);
        return dir.path(name);
    };
    const std::string fits = strip("fits.png", uint32_t(largest));
    const std::string tooWide = strip("too-wide.png", uint32_t(largest) + 1);
    const std::string claim16384 = "tests/data/damaged/claim16384_rgb8_267B.png";
    const std::string cutShort = "tests/data/png/testpngs/crashers/huge_IDAT.png";
    const std::string side = std::to_string(largest);

    struct Case {
        std::string path;
        GLint width;       // of level 0 afterwards
        std::string cause; // the line between the debug lines; none when empty
    };
    const Case cases[] = {
        {fits, largest, ""},
        {tooWide, 0,
         "PNG: Refused " + tooWide + ": " + std::to_string(largest + 1) +
             "x1 pixels, larger than the largest texture (" + side + "x" + side + ")"},
        // 16384 x 16384 is refused whatever the context's largest side: by that side below 16384,
        // by the 256 MiB bound (768 MiB of RGB) otherwise.
        {claim16384, 0, "PNG: Refused " + claim16384 + ": 16384x16384 pixels"},
        {cutShort, 0, "PNG: Could not decode " + cutShort + ": damaged or truncated image data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        while (glGetError() != GL_NO_ERROR) {
        }
        LogCapture log;
        Texture texture(c.path.c_str());
        std::vector<std::string> lines = log.lines();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(uploadedWidth(texture), c.width);
        EXPECT_GT(std::atoi(loggedIdOf(lines).c_str()), 0);
        // libpng's "setjmp() failed" line comes before the one that names the file.
        lines.erase(std::remove(lines.begin(), lines.end(), "PNG: setjmp() failed"), lines.end());
        ASSERT_EQ(lines.size(), c.cause.empty() ? 2u : 3u);
        EXPECT_EQ(lines.front(), "Loading \"" + c.path + "\"");
        if (!c.cause.empty()) {
            EXPECT_EQ(lines[1].substr(0, c.cause.size()), c.cause);
        }
    }
}
