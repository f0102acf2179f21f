// The two font atlases: the sine scroller's 8x8-cell "font.png" and the bitmap font's 16x4-cell
// "bitmapfont.png". White glyphs whose alpha is their coverage, with a soft dark outline so they
// read on any background, on a fully transparent ground.
#pragma once

#include "Canvas.h"

namespace fontatlases {

// 256x256, cell n of the scroller's character set at column n mod 8, row n div 8 from the top.
Canvas scrollerFont();
// 512x128, cell n holds ASCII 32 + n; cells 0-15 lie in the bottom quarter, since the bitmap
// font counts its rows from the bottom of the picture.
Canvas bitmapFont();

} // namespace fontatlases
