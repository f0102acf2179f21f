// MusicTexture in a real OpenGL context: the texture holds the analysis' rows as a shader samples
// them (red channel, row 0 at y 0.25, row 1 at y 0.75, linear between bins), silence without
// music, and update leaves the binding it found.
#include "LogCapture.h"
#include "MusicTexture.h"
#include "OggWriter.h"
#include "TempDir.h"
#include "TestEngine.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const int width = MusicTexture::width;

// The texture's level 0 as the red channel reads it, row 0 first.
std::vector<uint8_t> red(const MusicTexture& music) {
    std::vector<uint8_t> texels(width * MusicTexture::height);
    glBindTexture(GL_TEXTURE_2D, music.textureId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

std::vector<uint8_t> rows(const MusicTexture& music) {
    return std::vector<uint8_t>(music.rows(), music.rows() + width * MusicTexture::height);
}

class MusicTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        testengine::start();
        // A loud tone that sweeps up, so both rows change from frame to frame.
        ASSERT_TRUE(OggWriter(44100, 1)
                        .signal([](long frame, int) {
                            double t = frame / 44100.0;
                            return static_cast<float>(0.5 * std::sin(2.0 * M_PI * 500.0 * t * t));
                        })
                        .write(musicPath, 3.0));
    }
    TempDir dir{"musictexture"};
    std::string musicPath = dir.path("sweep.ogg");
};

TEST_F(MusicTextureTest, HoldsTheRowsOfThePosition) {
    MusicTexture music(musicPath);
    GLint format = 0, w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, music.textureId());
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(format, GL_LUMINANCE);
    EXPECT_EQ(w, 512);
    EXPECT_EQ(h, 2);

    std::vector<uint8_t> before;
    for (unsigned t : {1000u, 1016u, 2500u}) {
        music.update(t);
        std::vector<uint8_t> shown = red(music);
        EXPECT_EQ(shown, rows(music)) << t;
        EXPECT_NE(shown, before) << "a new position shows new rows, at " << t;
        before = shown;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MusicTextureTest, NoMusicIsSilence) {
    for (const std::string& path : {std::string(), dir.path("missing.ogg")}) {
        MusicTexture music(path);
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<uint8_t> shown = red(music);
            for (int x = 0; x < width; ++x) {
                EXPECT_EQ(shown[x], 0) << "spectrum " << x;
                EXPECT_EQ(shown[width + x], 128) << "waveform " << x;
            }
            music.update(1500);
        }
    }
}

// What a shader sees: drawn over the screen, the red of the lower half's middle row is row 0 and
// the upper half's is row 1, linearly between texel centres (within a 16-bit framebuffer's steps).
TEST_F(MusicTextureTest, DrawnRowsAreWhereAShaderLooks) {
    MusicTexture music(musicPath);
    music.update(2000);
    glBindTexture(GL_TEXTURE_2D, music.textureId());
    testengine::drawBoundTextureOverScreen();
    const std::vector<uint8_t> expected = rows(music);
    for (int row = 0; row < 2; ++row) {
        int y = row == 0 ? 120 : 360; // texture y 0.25 and 0.75
        std::vector<uint8_t> shown = testengine::readPixels(0, y, 640, 1);
        for (int x = 0; x < 640; ++x) {
            double u = 512.0 * (x + 0.5) / 640.0 - 0.5;
            int left = std::max(0, int(std::floor(u)));
            int right = std::min(511, left + 1);
            double f = std::clamp(u - left, 0.0, 1.0);
            double want =
                (1 - f) * expected[row * width + left] + f * expected[row * width + right];
            EXPECT_NEAR(shown[4 * x], want, 10) << "row " << row << ", pixel " << x;
        }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(MusicTextureTest, UpdateLeavesTheBindingItFound) {
    MusicTexture music(musicPath);
    GLuint other = 0;
    glGenTextures(1, &other);
    for (GLuint found : {GLuint(0), other}) {
        glBindTexture(GL_TEXTURE_2D, found);
        music.update(found == 0 ? 700 : 1400);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), found);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &other);
}

} // namespace
