// NightPart: the third part (16-24 s). The night picture through a render-to-texture pass whose
// blocks are "night.blocks" pixels wide (1 sharp, 16 coarse), under a sine scroller. Needs the
// GL context; owns its pass and scroller.
#pragma once

#include "SineScroller.h"
#include "Timeline.h"
#include "Variform.h"

class SyncFile;
class Texture;

class NightPart : public Part {
public:
    NightPart(const SyncFile& sync, Texture& picture);

    void draw(const PartTime& time) override;

private:
    const SyncFile& sync;
    Texture& picture;
    Variform pass;
    SineScroller scroller;
};
