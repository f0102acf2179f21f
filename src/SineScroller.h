// SineScroller: one line of text scrolling across the screen, each pixel column of each glyph
// lifted by a precomputed sine wave. Glyphs come from an atlas of 8 x 8 cells of 32 pixels, row 0
// at the top ("data/font.png" unless another is given), upper-case letters, digits and
// punctuation; lower case is folded to upper. Every glyph is 32 pixels wide on screen. Owns the
// atlas; a missing file is logged by Texture.
//
// Units, all in pixels of the scroller's own screen (screenWidth x screenHeight, y down):
// centerY and amplitude place the wave; charHeight is the height every glyph is drawn at,
// centred on the wave; frequency is degrees of wave per pixel column (the wave repeats every
// 360 / frequency columns: 1 gives a gentle 360-pixel swell, while above about 4 a glyph's 32
// columns sit at very different heights and the letters shear); phase shifts the wave by that
// many columns. A smooth wave that moves: frequency 1, phase advancing a few columns a frame.
//
//     SineScroller scroller(240, 60, 640, 40, 1, "   HELLO WORLD");
//     glColor3f(1, 1, 1);                           // it sets no colour
//     scroller.drawScroller(pixelsScrolled, phase); // projection of its own, 640 x 480
#pragma once

#include <string>

class Texture;

class SineScroller {
public:
    // Entry i of the wave table is centerY + amplitude * sin(i * frequency degrees). A screenWidth
    // below the 32-pixel advance is raised to 32; a multiple of 32 keeps glyphs exactly 32 wide.
    SineScroller(int centerY, int amplitude, int screenWidth, int charHeight, int frequency,
                 std::string text, const char* fontPath = "data/font.png", int screenHeight = 480);
    ~SineScroller();

    SineScroller(const SineScroller&) = delete;
    SineScroller& operator=(const SineScroller&) = delete;

    // Draws every visible slot as a strip under a y-down projection of its own (0..W, 0..H),
    // scrolled scrollX pixels into the text, the wave shifted by phase table entries. Any scrollX
    // is safe: slots before the text (scrollX < 0 puts its start -scrollX pixels to the right) and
    // past its end draw spaces. Sets no colour; leaves texture 0 bound, both matrices restored and
    // model-view current.
    void drawScroller(int scrollX, int phase);
    // Left edge (column / 8) and row offset (row / 8) of the character's cell.
    void getCharPos(char c, float* s, float* t);

    int getSineEntry(int index) const { return sineTable[index]; }
    int getScreenWidth() const { return screenWidth; }
    const std::string& getText() const { return text; }
    // Slots drawn per frame: one more than fit, so a partly scrolled-out glyph still shows.
    int slotCount() const { return screenWidth / charSize + 1; }
    // Vertex pairs per strip: one a pixel, spread so the slots span the width.
    int pairsPerStrip() const { return screenWidth / (screenWidth / charSize); }
    // The table entry for a screen column; negative sums wrap to the end of the table.
    static int tableIndex(int column, int phase);

private:
    int screenWidth;
    int screenHeight;
    int charSize;
    int charHeight;
    int sineTable[360];
    const char* charset;
    std::string text;
    Texture* font;
};
