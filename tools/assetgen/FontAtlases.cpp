#include "FontAtlases.h"

#include "Glyphs.h"
#include "Shapes.h"

#include <string>

namespace {

constexpr float Cell = 32.0f;

// Capitals 23.5 px tall and 20 px wide, centred in the 32 px cell so that the descender row
// and the outline still end a pixel short of the cell's edges (nothing bleeds into a
// neighbouring cell).
const TextStyle CellStyle{23.5f, 20.0f, 32.0f, 4.0f};
constexpr float GlyphLeft = (Cell - 20.0f) * 0.5f;
constexpr float GlyphTop = 2.6f;
constexpr float OutlineWidth = 1.4f;

void drawCell(Canvas& canvas, char c, float cellX, float cellY) {
    Shape glyph = glyphs::text(std::string(1, c), {cellX + GlyphLeft, cellY + GlyphTop}, CellStyle);
    canvas.fill(shapes::grow(glyph, OutlineWidth), rgb(0x000000, 0.7f));
    canvas.fill(glyph, rgb(0xFFFFFF));
}

} // namespace

namespace fontatlases {

Canvas scrollerFont() {
    // The first 64 positions of the scroller's set; the last six are spaces, and cell 63 is
    // what every unknown character draws, so it stays blank.
    const std::string cells = std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC6\xD8\xC5"
                                          "1234567890 .,:;!?<>+-/_()[]=\"") +
                              std::string(6, ' ');
    Canvas canvas(256, 256, 256.0f, 256.0f);
    canvas.clear({0, 0, 0, 0});
    for (size_t n = 0; n < cells.size(); ++n)
        drawCell(canvas, cells[n], float(n % 8) * Cell, float(n / 8) * Cell);
    return canvas;
}

Canvas bitmapFont() {
    Canvas canvas(512, 128, 512.0f, 128.0f);
    canvas.clear({0, 0, 0, 0});
    for (int n = 0; n < 64; ++n)
        drawCell(canvas, char(32 + n), float(n % 16) * Cell, float(3 - n / 16) * Cell);
    return canvas;
}

} // namespace fontatlases
