// Scene: the interface every part of a demo implements. The main loop calls init once (on the
// first frame) and update every frame; the scene's creator owns it. The projection helpers push
// both matrices and leave model-view current; pair each with one unsetOrtho.
#pragma once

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
