// Scene: the interface every part of a demo implements. The main loop calls init once (on the
// first frame) and update every frame; the scene's creator owns it. The projection helpers push
// both matrices and leave model-view current; pair each with one unsetOrtho (they are the
// engine's projection helpers, Projection.h, which effects use directly).
//
// The GL state update finds. The main loop clears only the colour buffer before each update and
// resets nothing else between frames, so from the second frame on a scene finds what its last
// frame left. On the first frame (set by Core::initDemo):
//   - 2D texturing on, nothing bound;
//   - blend function SRC_ALPHA, ONE_MINUS_SRC_ALPHA, blending off until the scene enables it;
//   - no depth test, no lighting, no culling; smooth shading; clear colour (0, 0, 0.2, 0);
//   - the projection: 45-degree perspective at the window's aspect, near 0.1, far 1000;
//   - model-view current and the identity; viewport the whole window.
// What the toolkit may leave behind, so that a scene sets before drawing whatever it relies on:
//   - Distort::distortTex: nothing changed (draws into the caller's matrices and texture);
//   - Bitmapfont::drawString: its atlas bound, the current colour opaque white;
//   - SineScroller::drawScroller: texture 0 bound, matrices restored, model-view current;
//   - Variform::end: its texture bound, viewport restored, model-view the identity and current,
//     the whole colour buffer cleared;
//   - Texture::bind: that texture bound; the projection helpers: model-view current;
//   - Texture::reload, LivePictures::poll (when a picture changed), TuningOverlay::draw: texture
//     0 bound, nothing else changed;
//   - ShaderPart::draw (src/shader): program 0, texture 0 bound on units 0 to 3 and unit 0
//     active, nothing else changed.
// GL errors are read and logged once per frame by the main loop after the swap.
#pragma once

#include <SDL.h>

class Timer;

class Scene {
public:
    Scene() {}
    virtual ~Scene() {}

    // Logs, saves every OpenGL 1.1 attribute group and records the demo timer and its time.
    virtual void init();
    // Logs and restores the attribute groups that init saved.
    virtual void deinit();
    // Draws one frame; nothing in the base.
    virtual void update();
    // A key the main loop does not use itself (Escape, Space, F, the arrows and the page keys
    // are its own), pressed while this is the front scene; nothing in the base.
    virtual void keyPressed(SDLKey key) { (void)key; }

    // Orthographic -1..1 on both axes (depth passes through unmirrored), identity model-view.
    void setOrtho();
    // One unit per pixel of a 640x480 screen, origin at the lower left.
    void set640x480();
    // Undoes either of the two above.
    void unsetOrtho();

protected:
    Timer* timer = nullptr;
    int startTime = 0;
};
