// DawnPart: the first part (0-8 s). The dawn picture, slowly zoomed by the track "dawn.zoom",
// with the distortion grid swaying a copy of it over the top as far as "dawn.warp" says
// (0 none, 1 all of it). Needs the GL context; the picture and the grid stay the scene's.
#pragma once

#include "Timeline.h"

class Distort;
class SyncFile;
class Texture;

class DawnPart : public Part {
public:
    DawnPart(const SyncFile& sync, Texture& picture, Distort& distort)
        : sync(sync), picture(picture), distort(distort) {}

    void draw(const PartTime& time) override;

private:
    const SyncFile& sync;
    Texture& picture;
    Distort& distort;
};
