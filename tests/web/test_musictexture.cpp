// The music channel in the browser build: MusicTexture on a real Ogg file under WebGL, through the
// legacy GL emulation. A position's rows are music (not silence), the same whether reached by
// playing on or by a seek; drawn over the canvas, the red of the lower half's middle row is row 0
// and the upper half's row 1, linearly between texel centres; a missing file is silence. Built by
// web/CMakeLists.txt, run in headless Chromium by tests/web/e2e.cjs; prints one line per failed
// check, the rows' sums (to compare with the native build's), and "musictexture: N failures",
// and exits with that count.
#include "BrowserCheck.h"
#include "MusicTexture.h"

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using browsercheck::expect;
const char* const music = "/music.ogg";

std::vector<unsigned char> rows(const MusicTexture& texture) {
    return std::vector<unsigned char>(texture.rows(), texture.rows() + 2 * MusicTexture::width);
}

bool isSilence(const std::vector<unsigned char>& bytes) {
    for (int i = 0; i < MusicTexture::width; ++i)
        if (bytes[i] != 0 || bytes[MusicTexture::width + i] != 128)
            return false;
    return true;
}

void drawOverCanvas(unsigned texture) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const float* corner : corners) {
        glTexCoord2f(corner[0], corner[1]);
        glVertex2f(2 * corner[0] - 1, 2 * corner[1] - 1);
    }
    glEnd();
    glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace

int main(int, char**) {
    browsercheck::openCanvas(640, 480);

    MusicTexture sought(music);
    sought.update(5000);
    std::vector<unsigned char> at5000 = rows(sought);
    expect(!isSilence(at5000), "the music's rows at 5 s are silence");
    MusicTexture played(music);
    for (unsigned t = 3000; t < 5000; t += 17)
        played.update(t);
    played.update(5000);
    expect(rows(played) == at5000, "the rows at 5 s differ when reached by playing on");

    drawOverCanvas(sought.textureId());
    std::vector<unsigned char> pixels(640 * 4);
    for (int row = 0; row < 2; ++row) {
        glReadPixels(0, row == 0 ? 120 : 360, 640, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int wrong = 0;
        for (int x = 0; x < 640; ++x) {
            double u = 512.0 * (x + 0.5) / 640.0 - 0.5;
            int left = std::max(0, int(std::floor(u)));
            int right = std::min(511, left + 1);
            double f = std::clamp(u - left, 0.0, 1.0);
            double want = (1 - f) * at5000[row * 512 + left] + f * at5000[row * 512 + right];
            wrong += std::fabs(pixels[4 * x] - want) > 10;
        }
        expect(wrong == 0, "row " + std::to_string(row) + " drawn: " + std::to_string(wrong) +
                               " of 640 pixels off");
    }

    MusicTexture missing("/missing.ogg");
    missing.update(5000);
    expect(isSilence(rows(missing)), "a missing file is not silence");

    long spectrumSum = 0, waveformSum = 0;
    for (int i = 0; i < 512; ++i) {
        spectrumSum += at5000[i];
        waveformSum += at5000[512 + i];
    }
    std::printf("rows at 5000 ms: spectrum sum %ld, waveform sum %ld, rate %d\n", spectrumSum,
                waveformSum, sought.sampleRate());
    browsercheck::finish("musictexture");
}
