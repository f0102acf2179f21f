// SineScroller: one line of text scrolling across the screen, each pixel column of each glyph
// lifted by a precomputed sine wave. Glyphs come from the fixed atlas "data/font.png" (8 x 8 cells
// of 32 pixels, row 0 at the top). Owns the atlas; a missing file is logged by Texture.
#pragma once

#include <string>

class Texture;

class SineScroller {
public:
    // Entry i of the wave table is centerY + amplitude * sin(i * frequency degrees). A screenWidth
    // below the 32-pixel advance is raised to 32.
    SineScroller(int centerY, int amplitude, int screenWidth, int charHeight, int frequency,
                 std::string text);
    ~SineScroller();

    SineScroller(const SineScroller&) = delete;
    SineScroller& operator=(const SineScroller&) = delete;

    // Draws every visible slot as a strip under a y-down projection of its own (0..W, 0..480),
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
    int charSize;
    int charHeight;
    int sineTable[360];
    const char* charset;
    std::string text;
    Texture* font;
};
