/*
 * Turns a line of Latin-1 text into a single Shape whose distance is to the nearest round stroke.
 * Each character is looked up in a dot table. strokesOf places the dots on a grid sized from
 * TextStyle and links neighbouring dots into capsule segments. text gathers each glyph's strokes
 * and bounding box, then moves the pen by style.advance. The Shape it returns has bounds that
 * unite the glyph boxes and a distance that is the least centre-line distance minus the stroke
 * radius.
 */
#include "Glyphs.h"

#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every table row is read as exactly Columns characters, and every glyph holds Rows rows.
constexpr int Columns = 5;
constexpr int Rows = 8; // seven rows down to the baseline, one descender row

// character is matched as an unsigned byte by find; rows are indexed row first, then column.
struct GlyphBitmap {
    unsigned char character;
    const char* rows[Rows];
};

// '#' is a dot. Rows 0-6 reach from cap height to the baseline; row 7 hangs below it.
const GlyphBitmap Table[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#..", "....."}},
    {'"', {".#.#.", ".#.#.", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'#', {".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#.", "....."}},
    {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#..", "....."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##", "....."}},
    {'&', {".##..", "#..#.", "#.#..", ".#...", "#.#.#", "#..#.", ".##.#", "....."}},
    {'\'', {"..#..", "..#..", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#.", "....."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#...", "....."}},
    {'*', {".....", "..#..", "#.#.#", ".###.", "#.#.#", "..#..", ".....", "....."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", ".....", "....."}},
    {',', {".....", ".....", ".....", ".....", ".....", "..#..", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".....", "..#..", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#....", "....."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###.", "....."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###.", "....."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####", "....."}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###.", "....."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#.", "....."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###.", "....."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###.", "....."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#...", "....."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###.", "....."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##..", "....."}},
    {':', {".....", ".....", "..#..", ".....", ".....", "..#..", ".....", "....."}},
    {';', {".....", ".....", "..#..", ".....", ".....", "..#..", "..#..", ".#..."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#.", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", ".....", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#...", "....."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#..", "....."}},
    {'@', {".###.", "#...#", "#.###", "#.#.#", "#.###", "#....", ".###.", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "....."}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####.", "....."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###.", "....."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###..", "....."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####", "....."}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#....", "....."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####", "....."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#", "....."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###.", "....."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##..", "....."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#", "....."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####", "....."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#", "....."}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "....."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", "....."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#....", "....."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#", "....."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#", "....."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####.", "....."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "....."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###.", "....."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#..", "....."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#.", "....."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#", "....."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#..", "....."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####", "....."}},
    {'[', {".###.", ".#...", ".#...", ".#...", ".#...", ".#...", ".###.", "....."}},
    {'\\', {"#....", "#....", ".#...", "..#..", "...#.", "....#", "....#", "....."}},
    {']', {".###.", "...#.", "...#.", "...#.", "...#.", "...#.", ".###.", "....."}},
    {'^', {"..#..", ".#.#.", "#...#", ".....", ".....", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {0xC6, {".####", "#.#..", "#.#..", "#####", "#.#..", "#.#..", "#.###", "....."}}, // Æ
    {0xD8, {".###.", "#..##", "#.#.#", "#.#.#", "#.#.#", "##..#", ".###.", "....."}}, // Ø
    {0xC5, {".###.", ".#.#.", ".###.", "#...#", "#####", "#...#", "#...#", "....."}}, // Å
};

// A linear search where the first match wins; null means an unknown character, which text skips
// while still advancing the pen.
const GlyphBitmap* find(unsigned char c) {
    for (const GlyphBitmap& g : Table)
        if (g.character == c)
            return &g;
    return nullptr;
}

// Neighbours outside the grid count as unlit, so strokesOf can probe to the right, below and both
// diagonals at the edges without special cases.
bool lit(const GlyphBitmap& g, int column, int row) {
    if (column < 0 || column >= Columns || row < 0 || row >= Rows)
        return false;
    return g.rows[row][column] == '#';
}

// The centre line of a capsule; when a equals b it is a lone round dot.
struct Stroke {
    Vec2 a, b;
};

// Every dot is a stroke of its own (so lone dots show); neighbours in a row or column are
// joined, and diagonal neighbours are joined only where no row/column path already links
// them, which keeps corners round instead of filled in.
std::vector<Stroke> strokesOf(const GlyphBitmap& g, Vec2 origin, const TextStyle& style) {
    // Dot centres are inset by half a stroke so that the painted edges meet glyphWidth and
    // capHeight. With CellStyle (capHeight 23.5, width 20, stroke 4), pitchX is 16/4 = 4 and
    // pitchY is 19.5/6 = 3.25. Row 0 centres sit 2 below the origin and row 6 at 21.5, so its edge
    // reaches 23.5. The descender row 7 sits one pitch further down, at 24.75.
    float pitchX = (style.glyphWidth - style.stroke) / float(Columns - 1);
    float pitchY = (style.capHeight - style.stroke) / 6.0f;
    auto dot = [&](int column, int row) {
        float y = origin.y + style.stroke * 0.5f + float(row) * pitchY;
        // Shear is measured from origin.y + capHeight, so it grows toward the top of the glyph and
        // turns negative on the descender row.
        float shear = (origin.y + style.capHeight - y) * style.slant;
        return Vec2{origin.x + style.stroke * 0.5f + float(column) * pitchX + shear, y};
    };
    std::vector<Stroke> strokes;
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            if (!lit(g, column, row))
                continue;
            Vec2 here = dot(column, row);
            // Each lit dot gets its own stroke, even when it is also joined to a neighbour.
            strokes.push_back({here, here});
            // Links only to the right and downward, so each pair of neighbours is joined once.
            if (lit(g, column + 1, row))
                strokes.push_back({here, dot(column + 1, row)});
            if (lit(g, column, row + 1))
                strokes.push_back({here, dot(column, row + 1)});
            // With "#...." above ".#...", the two dots get a diagonal stroke. With "##..." above
            // ".#...", the dot to the right already links them, so the diagonal is skipped.
            for (int side : {-1, 1}) {
                bool diagonal = lit(g, column + side, row + 1);
                bool linked = lit(g, column + side, row) || lit(g, column, row + 1);
                if (diagonal && !linked)
                    strokes.push_back({here, dot(column + side, row + 1)});
            }
        }
    }
    return strokes;
}

float length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Projects p onto the segment and clamps the parameter to 0..1, so points beyond either end
// measure to that endpoint.
float distanceToStroke(Vec2 p, const Stroke& s) {
    Vec2 pa = p - s.a;
    Vec2 ba = s.b - s.a;
    float lengthSquared = ba.x * ba.x + ba.y * ba.y;
    // h stays 0 for a zero-length stroke, which gives the distance to the dot and avoids dividing
    // by zero.
    float h = 0.0f;
    if (lengthSquared > 0.0f)
        h = std::min(1.0f, std::max(0.0f, (pa.x * ba.x + pa.y * ba.y) / lengthSquared));
    return length(pa - ba * h);
}

struct PlacedGlyph {
    Box box; // the strokes' centre lines plus their radius
    std::vector<Stroke> strokes;
};

// Zero inside the box, Euclidean distance outside it. Since the box holds every stroke plus its
// radius, this never exceeds the glyph's true edge distance.
float distanceToBox(Vec2 p, const Box& b) {
    float dx = std::max({b.left - p.x, 0.0f, p.x - b.right});
    float dy = std::max({b.top - p.y, 0.0f, p.y - b.bottom});
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

namespace glyphs {

bool has(unsigned char c) {
    return find(c) != nullptr;
}

// The bounds start as a single point at origin, so origin always lies inside them, even for empty
// text.
Shape text(const std::string& latin1, Vec2 origin, const TextStyle& style) {
    float radius = style.stroke * 0.5f;
    std::vector<PlacedGlyph> placed;
    Box bounds{origin.x, origin.y, origin.x, origin.y};
    Vec2 pen = origin;
    // Each char is cast to unsigned char so that Latin-1 bytes above 127 find their entries.
    for (char c : latin1) {
        const GlyphBitmap* g = find(static_cast<unsigned char>(c));
        if (g) {
            // The box starts inverted at ±1e9, so the first stroke sets every side.
            PlacedGlyph glyph{{1e9f, 1e9f, -1e9f, -1e9f}, strokesOf(*g, pen, style)};
            for (const Stroke& s : glyph.strokes) {
                glyph.box.left = std::min({glyph.box.left, s.a.x - radius, s.b.x - radius});
                glyph.box.right = std::max({glyph.box.right, s.a.x + radius, s.b.x + radius});
                glyph.box.top = std::min({glyph.box.top, s.a.y - radius, s.b.y - radius});
                glyph.box.bottom = std::max({glyph.box.bottom, s.a.y + radius, s.b.y + radius});
            }
            // Glyphs without dots, such as space, are dropped: they neither widen the bounds nor
            // cost anything per sample.
            if (!glyph.strokes.empty()) {
                bounds.left = std::min(bounds.left, glyph.box.left);
                bounds.right = std::max(bounds.right, glyph.box.right);
                bounds.top = std::min(bounds.top, glyph.box.top);
                bounds.bottom = std::max(bounds.bottom, glyph.box.bottom);
                placed.push_back(std::move(glyph));
            }
        }
        pen.x += style.advance;
    }
    // placed is captured by value, so the Shape stays valid after this call returns.
    return {bounds, [placed, radius](Vec2 p) {
                // With no placed glyphs the distance is 1e9 everywhere, so a fill covers nothing.
                float best = 1e9f;
                for (const PlacedGlyph& g : placed) {
                    // The box bounds every stroke from below, so a far glyph is skipped.
                    if (distanceToBox(p, g.box) >= best)
                        continue;
                    for (const Stroke& s : g.strokes)
                        best = std::min(best, distanceToStroke(p, s) - radius);
                }
                return best;
            }};
}

// n bytes span n - 1 advances plus one glyph width: "AB" with advance 32 and glyphWidth 20 gives
// 52. Characters missing from the table are counted too.
float width(const std::string& latin1, const TextStyle& style) {
    if (latin1.empty())
        return 0.0f;
    return style.advance * float(latin1.size() - 1) + style.glyphWidth;
}

// Moves the origin left by half the width; top becomes origin.y.
Shape centred(const std::string& latin1, float centreX, float top, const TextStyle& style) {
    return text(latin1, {centreX - width(latin1, style) * 0.5f, top}, style);
}

} // namespace glyphs
