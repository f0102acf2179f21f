// ShaderScene: the scene of a demo that is one shader file (ShaderDemo): a Timeline with one
// ShaderPart over the whole frame from 0 on (partTime is then iTime), its sync file and
// pictures taken again when they change, its music texture, and live tuning over it (the
// overlay on Tab, the A-B loop, V's readout: LiveTuning.h). Each frame: the edits of the sync
// file and the pictures, the part at the music position, the overlay. Made once the window
// exists; never freed.
#pragma once

#include "LivePictures.h"
#include "LiveTuning.h"
#include "ShaderDemo.h"
#include "ShaderPart.h"
#include "Timeline.h"

class MusicTexture;

class ShaderScene : public Timeline {
public:
    explicit ShaderScene(const ShaderDemoFiles& files);
    ~ShaderScene() override;

    void update() override;
    void keyPressed(SDLKey key) override;

    ShaderPart& part() { return shader; }

private:
    LiveTuning tuning;
    LivePictures pictures;
    MusicTexture* music = nullptr;
    ShaderPart shader;
};
