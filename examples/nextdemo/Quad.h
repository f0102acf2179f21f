// A textured square from -half to +half on x and y at z = 0, with texture coordinates from 0 to
// repeat (a repeating texture tiles repeat times across). Drawn with the bound texture and the
// current colour, into the caller's matrices.
#pragma once

void drawQuad(float half, float repeat = 1.0f);
