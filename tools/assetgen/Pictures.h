// The demo's eleven pictures, drawn from code. Full-screen pictures are 512x512 but drawn in
// 640x480 screen proportions, since the demo stretches them over a 4:3 screen. Each function
// returns the finished picture; none of them can fail.
#pragma once

#include "Canvas.h"

namespace pictures {

Canvas staticNoise(); // TV snow with modest alpha, an overlay squeezed many times per grid cell
Canvas television();  // a TV set showing a test card, full screen
Canvas hero();        // a hero's silhouette against a synthwave sunset, full screen
Canvas goldEmblem();  // a winged golden medallion on transparent ground, shown at 3:2
Canvas eyeBadge();    // a small round badge with an eye
Canvas raft();        // a raft on a river; loaded by the demo but never shown
Canvas robot(bool armsUp); // two frames of a dancing robot
Canvas credits();          // the credits, with a glow around the letters on transparent ground
Canvas angryFace();        // a shouting cartoon face and an "ARG!" burst on transparent ground
Canvas wallpaper();        // a seamless 1970s wallpaper tile

} // namespace pictures
