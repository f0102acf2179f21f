// Fade: the whole screen covered with one colour at an opacity (0 nothing, 1 all of it), black
// unless told otherwise. As a Part on a Timeline it fades over its own span, its opacity going in
// a straight line from one value at the span's start to another at its end; added after the parts
// it covers, it is drawn over them. Drawn by hand (cover) it takes any opacity, a sync track's
// value for one. Sets up and restores what it changes (matrices and matrix mode, enables,
// blending, colour) in one pass; leaves the bound texture alone. Needs the GL context.
//
//     Fade fadeIn(1.0f, 0.0f);                  // from black to the picture
//     Fade fadeOut(0.0f, 1.0f);                 // from the picture to black
//     timeline->add(0, 1500, &fadeIn);          // added after the parts under it
//     timeline->add(22500, 24000, &fadeOut);   // to black on the last frame
//     Fade::cover(1.0f - sync.value("fade", musicMs, 1.0f));   // or by hand, in update
#pragma once

#include "Timeline.h"

class Fade : public Part {
public:
    Fade(float fromOpacity, float toOpacity, float red = 0.0f, float green = 0.0f,
         float blue = 0.0f);

    void draw(const PartTime& time) override;
    // The opacity at progress (0 the span's start, 1 its end), from the one to the other.
    float opacityAt(float progress) const;

    // The colour over the whole screen at opacity, clamped to 0..1; nothing at 0 or below.
    static void cover(float opacity, float red = 0.0f, float green = 0.0f, float blue = 0.0f);

private:
    float from;
    float to;
    float red;
    float green;
    float blue;
};
