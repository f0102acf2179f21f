// Bitmapfont: draws text with OpenGL from a font atlas of 16 x 4 equal cells, one glyph per cell,
// at a size chosen by the caller. Owns the atlas texture; the character set belongs to the caller
// and must outlive the font. A missing atlas is logged by Texture and the glyphs draw undefined.
// Positions and sizes are in the units of the caller's projection, y up (pixels under
// projection::pushPixelOrtho). Letters are folded to upper case before the lookup.
//
//     Bitmapfont font("data/bitmapfont.png", Bitmapfont::upperAscii(), 16, 16);
//     projection::pushPixelOrtho(640, 480);
//     glEnable(GL_BLEND);
//     font.drawString(20, 440, "hello");
//     font.drawString((640 - font.textWidth("centred")) / 2, 400, "centred");
//     projection::pop();
#pragma once

#include <SDL.h>
#include <string>

class Texture;

class Bitmapfont {
public:
    // charset: the character at position n sits in cell n (row 0 is the bottom quarter).
    Bitmapfont(const char* path, const char* charset, int charWidth, int charHeight);
    ~Bitmapfont();

    Bitmapfont(const Bitmapfont&) = delete;
    Bitmapfont& operator=(const Bitmapfont&) = delete;

    // One textured quad with its lower-left corner at (x, y) under a y-up projection. The surface
    // is ignored. Leaves the atlas bound and the current colour opaque white.
    void drawCharacter(SDL_Surface* surface, int x, int y, char c);
    // Characters side by side; a newline moves the pen back to x and adds charHeight to y.
    void drawString(SDL_Surface* surface, int x, int y, std::string text);
    // The same without the surface, which both ignore.
    void drawString(int x, int y, const std::string& text) { drawString(nullptr, x, y, text); }
    // How wide drawString draws text: its longest line, newlines apart, in characters times the
    // character width. Centred on a screen w wide, text starts at (w - textWidth(text)) / 2.
    int textWidth(const std::string& text) const;
    // Texture coordinates of the lower-left corner of the character's cell.
    void getCharacterPosition(char c, float* s, float* t);

    // ASCII 32 (space) to 95 (underscore) in cell order: the layout of data/bitmapfont.png.
    static const char* upperAscii();

    // Upper case in the C locale plus the Latin-1 pairs ae, o-slash and a-ring.
    static char foldCharacter(char c);
    // Position of the first occurrence of c in charset, saturated at 63; NUL gives 0 and a
    // character outside the set gives the set's length (at most 63). c is not folded here.
    static int cellIndex(const char* charset, char c);

private:
    Texture* texture;
    const char* charset;
    int charWidth;
    int charHeight;
};
