// The project's own lettering: a hand-made 5x7 dot table (with one descender row) drawn as
// round strokes through neighbouring dots, so it scales to any size smoothly. Covers ASCII
// space to underscore plus Æ Ø Å (Latin-1); other characters draw nothing.
#pragma once

#include "Canvas.h"

#include <string>

struct TextStyle {
    float capHeight;  // top of a capital to the baseline, stroke included
    float glyphWidth; // stroke included
    float advance;    // pen movement per character
    float stroke;     // stroke thickness
    float slant = 0;  // horizontal shift per unit of height, for italics
};

namespace glyphs {

bool has(unsigned char c);
// One line of Latin-1 text; origin is the top-left corner of the first capital.
Shape text(const std::string& latin1, Vec2 origin, const TextStyle& style);
// Width from the first glyph's left edge to the last glyph's right edge.
float width(const std::string& latin1, const TextStyle& style);
// The same line centred horizontally on centreX.
Shape centred(const std::string& latin1, float centreX, float top, const TextStyle& style);

} // namespace glyphs
