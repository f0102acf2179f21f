// Distort: draws the bound 2D texture over a unit square centred on the origin, cut into a grid
// whose corners get texture coordinates from a time-dependent mapping (0 sine/cosine warp,
// 1 random whole-number jitter, 2 identity). A drawing object owned by its caller; it keeps no
// state. A step below 1/8192 (more cells across than the widest screen has pixels; 0, negative,
// NaN or too small to finish the grid among them) draws nothing and logs one error line.
//
// Size: the grid spans -0.5..0.5 on x and y at z = 0 of the caller's model-view, so under a unit
// ortho projection (-1..1, Projection.h) it covers the middle quarter: scale by 2 to fill the
// screen. Step is one cell's side in grid units (0.1: 10 x 10 cells). Time drives mode 0's warp
// in radians of its sines, so seconds of music give a slow, steady sway; modes 1 and 2 ignore it.
//
//     projection::pushUnitOrtho();
//     glScalef(2, 2, 1);                    // the whole screen
//     picture->bind();
//     distort.distortTex(0.05f, musicSeconds, 0);
//     projection::pop();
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
