#include "Distort.h"

#include "Debug.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>

namespace {

// The grid fills the screen it is drawn on, so a cell narrower than a pixel of the widest screen
// in use (8192 columns: DCI 8K) shows nothing a coarser grid would not. 2^-13 is exact in single
// precision, and every step from it up moves a grid coordinate below 1, so the walk always ends: at
// most 8192 x 8192 cells.
const float smallestStep = 1.0f / 8192.0f;

bool stepIsUsable(float step) {
    return step >= smallestStep; // also false for NaN
}

} // namespace

void Distort::distortTex(float step, float time, int mode) {
    if (!stepIsUsable(step)) {
        rzError() << "Distort: step must be greater than 0 and large enough to advance the grid"
                  << endl;
        return;
    }

    glBegin(GL_QUADS);
    for (float x = 0.0f; x < 1.0f; x = x + step) {
        for (float y = 0.0f; y < 1.0f; y = y + step) {
            const float right = x + step;
            const float top = y + step;
            const float cornersX[4] = {x, x, right, right};
            const float cornersY[4] = {y, top, top, y};
            for (int corner = 0; corner < 4; ++corner) {
                const float cx = cornersX[corner];
                const float cy = cornersY[corner];
                // An unknown mode writes nothing: it then maps like the identity.
                float u = cx;
                float v = cy;
                makeDistortion(cx, cy, &u, &v, time, mode);
                glTexCoord2f(u, v);
                glVertex3f(cx - 0.5f, cy - 0.5f, 0.0f);
            }
        }
    }
    glEnd();
}

void Distort::makeDistortion(float x, float y, float* u, float* v, float time, int mode) {
    if (mode == 0) {
        const double dx = x;
        const double dy = y;
        const double t = time;
        *u = static_cast<float>(dx + std::sin(dy * dy + t) * std::cos(dx * dx - t) +
                                std::sin(dx - t) * std::cos(dy * dy + t));
        *v = static_cast<float>(dy + std::sin(dx - t) * std::cos(dy + t) -
                                std::sin(dy * dy + t) * std::cos(dx - t) * std::sin(dy + t));
    } else if (mode == 1) {
        *u = x + rand() % 200;
        *v = y + rand() % 200;
    } else if (mode == 2) {
        *u = x;
        *v = y;
    }
}
