// TinyScene: the tiny demo's one scene, a Timeline of three parts: the title over the picture for
// the whole demo, a fade in from black over its first 1.5 s and a fade out over its last 1.5 s,
// with live tuning (Tab, and the A-B loop: LiveTuning.h). Past 8 s it ends the run with status 0.
// Made once the window exists; never freed.
#pragma once

#include "DemoDescription.h"
#include "Fade.h"
#include "LiveTuning.h"
#include "Timeline.h"
#include "TitlePart.h"

class TinyScene : public Timeline {
public:
    explicit TinyScene(const DemoDescription& demo);

    void update() override;
    void keyPressed(SDLKey key) override;

private:
    LiveTuning tuning;
    TitlePart title;
    Fade fadeIn;
    Fade fadeOut;
};
