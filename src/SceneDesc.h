// SceneDesc: where one scene sits on the timeline. Made and owned by Scenehandler; the scene
// it points to stays its creator's.
#pragma once

class Scene;

struct SceneDesc {
    SceneDesc(Scene* scene, unsigned startTime, unsigned endTime)
        : scene(scene), startTime(startTime), endTime(endTime) {}

    Scene* scene;
    unsigned startTime;
    unsigned endTime; // start + duration, wrapping in 32 bits
};
