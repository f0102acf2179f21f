// Distort: draws the bound 2D texture over a unit square centred on the origin, cut into a grid
// whose corners get texture coordinates from a time-dependent mapping (0 sine/cosine warp,
// 1 random whole-number jitter, 2 identity). A drawing object owned by its caller; it keeps no
// state. A step below 1/8192 (more cells across than the widest screen has pixels; 0, negative,
// NaN or too small to finish the grid among them) draws nothing and logs one error line.
#pragma once

#include "Scene.h"

class Distort : public Scene {
public:
    Distort() {}
    ~Distort() override {}

    // Emits the grid as one GL_QUADS primitive into the caller's matrices; binds nothing and
    // changes no other GL state. Mode 1 advances the C library's rand() by two draws per corner.
    void distortTex(float step, float time, int mode);

    // Writes the texture coordinate of grid point (x, y) through u and v; any mode other than
    // 0, 1 or 2 writes nothing.
    void makeDistortion(float x, float y, float* u, float* v, float time, int mode);
};
