// ShaderScene: the scene of a demo that is one shader file (ShaderDemo): a Timeline with one
// ShaderPart over the whole frame from 0 on (partTime is then iTime), its sync file and
// pictures taken again when they change, its music texture, and the tuning overlay (Tab) over
// it. Each frame: the edits of the sync file and the pictures, the part at the music position,
// the overlay. Made once the window exists; never freed.
#pragma once

#include "LivePictures.h"
#include "ShaderDemo.h"
#include "ShaderPart.h"
#include "SyncFile.h"
#include "Timeline.h"
#include "TuningOverlay.h"

class MusicTexture;

class ShaderScene : public Timeline {
public:
    explicit ShaderScene(const ShaderDemoFiles& files);
    ~ShaderScene() override;

    void update() override;
    void keyPressed(SDLKey key) override;

    ShaderPart& part() { return shader; }

private:
    SyncFile sync;
    LivePictures pictures;
    TuningOverlay overlay;
    MusicTexture* music = nullptr;
    ShaderPart shader;
};
