// NextDemoScene: the next demo's one scene, a Timeline of its three parts (dawn, lattice,
// night) and the shader part under the lattice (backdrop.frag, a ShaderPart fed the music
// texture), with what they share: live tuning (the sync tracks, the overlay, the A-B loop), the
// pictures and the distortion grid. Each frame it takes edits of the sync file and the
// pictures, draws the parts at the music position, fades the whole picture by the track "fade"
// and draws the overlay (Tab toggles it; A, B and C set and clear the loop; V writes its readout
// into the log; see LiveTuning.h). Past the demo's end the timeline ends the run with status 0.
// Made once the window exists (it loads the pictures); never freed.
#pragma once

#include "DawnPart.h"
#include "DemoDescription.h"
#include "Distort.h"
#include "LatticePart.h"
#include "LivePictures.h"
#include "LiveTuning.h"
#include "NightPart.h"
#include "ShaderPart.h"
#include "Timeline.h"

class NextDemoScene : public Timeline {
public:
    explicit NextDemoScene(const DemoDescription& demo);
    ~NextDemoScene() override;

    void update() override;
    void keyPressed(SDLKey key) override;

private:
    // Black over everything, as far as the track "fade" is below 1.
    void drawFade(unsigned musicMs);

    LiveTuning tuning;
    LivePictures pictures;
    Distort distort;
    MusicTexture* music;
    DawnPart dawn;
    ShaderPart backdrop;
    LatticePart lattice;
    NightPart night;
};
