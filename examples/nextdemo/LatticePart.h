// LatticePart: the second part (8-16 s). The lattice tile repeated over a plane that turns by
// the track "lattice.spin" (degrees) and shows "lattice.zoom" tiles across, with the demo's
// title in the bitmap font sliding to the height "title.y" (pixels from the bottom). Needs the
// GL context; owns its font.
#pragma once

#include "Bitmapfont.h"
#include "Timeline.h"

class SyncFile;
class Texture;

class LatticePart : public Part {
public:
    LatticePart(const SyncFile& sync, Texture& tile);

    void draw(const PartTime& time) override;

private:
    const SyncFile& sync;
    Texture& tile;
    Bitmapfont titleFont;
    Bitmapfont smallFont;
};
