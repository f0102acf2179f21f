/*
 * Emits one quad whose corners are scaled copies of the unit square's.
 */
#include "Quad.h"

#include <GL/gl.h>

void drawQuad(float half, float repeat) {
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const float* corner : corners) {
        // Corner (1, 1) with half 0.5 and repeat 3 becomes vertex (0.5, 0.5) with texture
        // coordinate (3, 3).
        glTexCoord2f(corner[0] * repeat, corner[1] * repeat);
        glVertex2f((2 * corner[0] - 1) * half, (2 * corner[1] - 1) * half);
    }
    glEnd();
}
