// Projection: the 2D projections the engine and the toolkit draw under, set up and undone in one
// place. Each push saves both matrices, loads the projection and an identity model-view, and
// leaves model-view current; pop restores both and leaves model-view current. Pair every push
// with one pop inside the same drawing pass. Needs the GL context; checks nothing (the matrix
// stacks are at least 2 deep for projection and 32 for model-view).
//
//     projection::pushPixelOrtho(640, 480);
//     ...draw in pixels, origin lower left...
//     projection::pop();
#pragma once

namespace projection {

// -1..1 on both axes; eye-space z maps to depth unchanged (near 1, far -1).
void pushUnitOrtho();
// One unit per pixel of a width x height screen, origin at the lower left, y up (near -1, far 1).
void pushPixelOrtho(int width, int height);
// One unit per pixel, origin at the upper left, y down, as text lines run (near 1, far -1).
void pushPixelOrthoTopDown(int width, int height);
// Undoes the last push.
void pop();

} // namespace projection
