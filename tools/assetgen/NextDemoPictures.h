// The next demo's three pictures (examples/nextdemo), drawn from code like the TIRV demo's:
// 512x512, the two full-screen ones in 640x480 screen proportions. None of them can fail.
#pragma once

#include "Canvas.h"

namespace nextpictures {

Canvas dawn();    // mountains under a rising sun, full screen; the distortion grid sways it
Canvas lattice(); // a seamless tile of interlocking rings on transparent ground, repeated
Canvas night();   // a city skyline under the moon and stars, full screen

} // namespace nextpictures
