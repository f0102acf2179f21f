/*
 * Draws the demo's pictures as canvases built from vector shapes. Each function creates a canvas,
 * fills shapes from back to front so later fills cover earlier ones, and returns it. Shapes are
 * combined with unite, intersect, subtract, grow, translate, rotate and mirror before filling, and
 * painted with flat colours or gradient paints. A few pictures finish with a per-pixel shade pass.
 * The helpers inked, glow and arc build outlines, halos and partial rings from those primitives,
 * and the noisy pictures seed Random with fixed values.
 */
#include "Pictures.h"

#include "Glyphs.h"
#include "Random.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace shapes;

namespace {

constexpr float Pi = 3.14159265358979f;

// Full-screen pictures: 512x512 pixels holding a 640x480 screen.
Canvas fullScreen() {
    // The 640x480 units map onto 512x512 pixels, so x is squeezed by 0.8 and y stretched by about
    // 1.07; every coordinate in the full-screen pictures is in those units.
    return Canvas(512, 512, 640.0f, 480.0f);
}

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

Rgba scale(Rgba c, float k) {
    // Only the colour channels are scaled; alpha is kept, so darkening never makes a colour more
    // transparent.
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// A shape drawn with a dark edge around it, the way a cartoon is inked.
void inked(Canvas& canvas, const Shape& shape, const Paint& paint, float edge,
           Rgba ink = rgb(0x1A1010)) {
    // The ink is the shape grown by edge units and filled first, so the shape itself covers all of
    // it except a band edge wide; an edge of 0 paints the shape twice, the second time with paint.
    canvas.fill(grow(shape, edge), ink);
    canvas.fill(shape, paint);
}

void inked(Canvas& canvas, const Shape& shape, Rgba colour, float edge, Rgba ink = rgb(0x1A1010)) {
    // Wraps the flat colour in a Paint that returns it at every point.
    inked(
        canvas, shape, [colour](Vec2) { return colour; }, edge, ink);
}

// A metallic gold running top to bottom through light and dark bands.
Paint gold(float top, float bottom) {
    // Stop positions run from 0 at y=top to 1 at y=bottom; both points share x, so the bands are
    // horizontal.
    return paints::stops({0, top}, {0, bottom},
                         {{0.00f, rgb(0xFFF6C0)},
                          {0.30f, rgb(0xF4C542)},
                          {0.52f, rgb(0x9C6410)},
                          {0.62f, rgb(0xE8B030)},
                          {0.85f, rgb(0xFFE58A)},
                          {1.00f, rgb(0x8A5A0C)}});
}

// A soft halo: several grown copies of the shape at low alpha.
void glow(Canvas& canvas, const Shape& shape, Rgba colour, float radius, int layers) {
    // The widest layer goes first. With radius 8, 4 layers and alpha 0.5, copies grown by 8, 6, 4
    // and 2 are each filled at alpha 0.125, so points nearer the shape lie under more layers and
    // the halo brightens towards it.
    for (int i = layers; i >= 1; --i) {
        float amount = radius * float(i) / float(layers);
        canvas.fill(grow(shape, amount), withAlpha(colour, colour.a / float(layers)));
    }
}

// An arc as a ring cut by a half-plane through its centre, for brows, smiles and claws.
Shape arc(Vec2 centre, float radius, float thickness, float fromRadians, float toRadians) {
    // Keeps the part of the ring whose direction from centre lies within halfSpan of mid. For the
    // robot's claw, the range facing+0.8 to facing+2π−0.8 gives mid=facing+π, halfSpan=π−0.8 and
    // cosHalf≈−0.70, so only directions within 0.8 rad of facing are cut away, leaving the gap on
    // the facing side.
    Shape band = ring(centre, radius, thickness);
    float mid = (fromRadians + toRadians) * 0.5f;
    float halfSpan = (toRadians - fromRadians) * 0.5f;
    Vec2 direction{std::cos(mid), std::sin(mid)};
    float cosHalf = std::cos(halfSpan);
    Distance d = band.distance;
    return {band.bounds, [d, centre, direction, cosHalf, radius](Vec2 p) {
                Vec2 q = p - centre;
                float len = std::sqrt(q.x * q.x + q.y * q.y);
                // along is the cosine of the angle between q and the middle direction; at the
                // centre itself it is set to 1, which also avoids dividing by zero.
                float along = len > 0.0f ? (q.x * direction.x + q.y * direction.y) / len : 1.0f;
                // Outside the angular span: distance grows with how far the angle strays.
                float stray = along < cosHalf ? (cosHalf - along) * radius : 0.0f;
                // The larger of the two distances intersects the ring with the angular wedge; a
                // point past the span edge counts as outside only once stray exceeds 0.5.
                return std::max(d(p), stray - 0.5f);
            }};
}

} // namespace

namespace pictures {

// After the 256 row gains, the random stream is drawn three times per pixel in the order shade
// visits them, so the same pattern comes back only while that order and the seed stay the same.
Canvas staticNoise() {
    Canvas canvas(256, 256, 256.0f, 256.0f);
    Random random(0x5EED0001);
    std::vector<float> rowGain(256);
    for (float& g : rowGain)
        g = 0.75f + 0.25f * random.unit();
    canvas.shade([&](Vec2 p, Rgba) {
        float grey = random.unit();
        // Squaring pushes most values dark: a draw of 0.5 gives 0.25·0.85+0.15 = 0.36.
        grey = grey * grey * 0.85f + 0.15f;
        // The canvas maps 256 units onto 256 pixels, so the truncated y picks that pixel row's
        // gain.
        grey *= rowGain[size_t(p.y)];
        // Bright specks stand out more than dark ones, as on a detuned set.
        float alpha = 0.12f + 0.5f * grey * random.unit();
        // Red and blue move in opposite directions by 0.04 times the draw, leaving green as the
        // mean.
        float tint = 0.04f * random.signedUnit();
        return Rgba{grey - tint, grey, grey + tint, alpha};
    });
    return canvas;
}

Canvas television() {
    Canvas canvas = fullScreen();
    canvas.fill(everywhere(canvas), paints::linear({0, 0}, rgb(0x2B1D3A), {0, 430}, rgb(0x120C1A)));
    // Wallpaper stripes and a floor.
    for (int i = 0; i < 16; ++i) {
        float x = float(i) * 40.0f + 20.0f;
        // Sixteen stripes 40 apart, centred at 20, 60, … 620, each 12 wide at 3% white.
        canvas.fill(rect(x - 6, 0, x + 6, 430), rgb(0xFFFFFF, 0.03f));
    }
    canvas.fill(rect(0, 430, 640, 480),
                paints::linear({0, 430}, rgb(0x3A2414), {0, 480}, rgb(0x1E120A)));
    canvas.fill(ellipse({320, 440}, 280, 18), rgb(0x000000, 0.45f));

    // Rabbit-ear antenna.
    inked(canvas, segment({320, 70}, {222, 8}, 5), rgb(0xB0B0B8), 2);
    inked(canvas, segment({320, 70}, {420, 14}, 5), rgb(0xB0B0B8), 2);
    inked(canvas, circle({222, 8}, 7), rgb(0xD8D8E0), 2);
    inked(canvas, circle({420, 14}, 7), rgb(0xD8D8E0), 2);
    inked(canvas, ellipse({320, 76}, 46, 18), rgb(0x2A2A2E), 2);

    // Legs, then the wooden cabinet with its grain.
    inked(canvas, segment({130, 410}, {108, 468}, 12), rgb(0x2A1A0E), 2);
    inked(canvas, segment({510, 410}, {532, 468}, 12), rgb(0x2A1A0E), 2);
    Shape cabinet = rect(66, 78, 574, 424, 28);
    inked(
        canvas, cabinet,
        [](Vec2 p) {
            // Grain lines about 18 units apart (2π/0.35) wobble with a slow sine of x. The grain
            // value in 0..1 sets brightness between 0.86 and 1.0 of a base colour that darkens
            // down the picture.
            float grain = 0.5f + 0.5f * std::sin(p.y * 0.35f + 3.0f * std::sin(p.x * 0.021f));
            Rgba base = mix(rgb(0x8A5426), rgb(0x5C3415), p.y / 480.0f);
            return scale(base, 0.86f + 0.14f * grain);
        },
        3);
    canvas.fill(rect(74, 84, 566, 92, 4), rgb(0xFFFFFF, 0.12f));

    // The screen: a dark bezel and a test card behind curved glass.
    canvas.fill(rect(92, 100, 448, 402, 26), rgb(0x141416));
    Shape screen = rect(108, 116, 432, 386, 34);
    const float left = 108, top = 116, right = 432, bottom = 386;
    const float width = right - left;
    const int bars[] = {0xC0C0C0, 0xC0C000, 0x00C0C0, 0x00C000, 0xC000C0, 0xC00000, 0x0000C0};
    const int strip[] = {0x0000C0, 0x111111, 0xC000C0, 0x111111, 0x00C0C0, 0x111111, 0xC0C0C0};
    for (int i = 0; i < 7; ++i) {
        // Each of the seven bars is 324/7 ≈ 46.3 units wide; x1 is padded by half a unit so
        // neighbouring bars overlap and no bezel shows along the seams.
        float x0 = left + width * float(i) / 7.0f;
        float x1 = left + width * float(i + 1) / 7.0f;
        canvas.fill(intersect(screen, rect(x0, top, x1 + 0.5f, 300)), rgb(bars[i]));
        canvas.fill(intersect(screen, rect(x0, 300, x1 + 0.5f, 322)), rgb(strip[i]));
    }
    for (int i = 0; i < 6; ++i) {
        float x0 = left + width * float(i) / 6.0f;
        float x1 = left + width * float(i + 1) / 6.0f;
        // Six grey steps from black to white: 0, 0.2, 0.4, 0.6, 0.8 and 1.
        float level = float(i) / 5.0f;
        canvas.fill(intersect(screen, rect(x0, 322, x1 + 0.5f, bottom)),
                    Rgba{level, level, level, 1});
    }
    Vec2 middle{(left + right) * 0.5f, 250};
    // Intersecting with screen keeps every test-card part inside the rounded glass.
    canvas.fill(intersect(screen, ring(middle, 96, 4)), rgb(0xFFFFFF));
    canvas.fill(intersect(screen, rect(middle.x - 1.5f, top, middle.x + 1.5f, bottom)),
                rgb(0xFFFFFF, 0.7f));
    canvas.fill(intersect(screen, rect(left, 248.5f, right, 251.5f)), rgb(0xFFFFFF, 0.7f));
    // A black plate behind the name, drawn after the cross lines so they stop at its edge.
    canvas.fill(rect(middle.x - 74, middle.y - 28, middle.x + 74, middle.y + 28, 6), rgb(0x000000));
    canvas.fill(glyphs::centred("TIRV", middle.x, middle.y - 17, TextStyle{34, 30, 38, 7}),
                rgb(0xFFFFFF));
    Shape channel = glyphs::text("CH 03", {128, 132}, TextStyle{18, 14, 18, 4});
    canvas.fill(grow(channel, 2), rgb(0x000000));
    canvas.fill(channel, rgb(0x40FF60));
    // Scan lines and a darker rim, as the glass bends away.
    canvas.shade([&](Vec2 p, Rgba c) {
        // Pixels at positive distance lie outside the screen and pass through unchanged.
        if (screen.distance(p) > 0.0f)
            return c;
        float dx = (p.x - middle.x) / (width * 0.5f);
        float dy = (p.y - (top + bottom) * 0.5f) / ((bottom - top) * 0.5f);
        // dx and dy run from −1 to 1 across the screen; fourth powers keep the middle flat. At a
        // corner, dx=dy=1 sums to 2, clamps to 1 and scales colour by 0.65; at the centre it stays
        // 1.
        float vignette = 1.0f - 0.35f * clamp01(dx * dx * dx * dx + dy * dy * dy * dy);
        // One cycle every 4 units down the screen, swinging brightness between 0.76 and 1.0.
        float scan = 0.88f + 0.12f * std::cos(p.y * Pi * 0.5f);
        return scale(c, vignette * scan);
    });
    // Drawn after the shade pass, so the reflection is neither vignetted nor striped.
    canvas.fill(intersect(screen, ellipse({190, 160}, 120, 46)), rgb(0xFFFFFF, 0.10f));

    // Control panel: two knobs, a speaker grille and a power lamp.
    canvas.fill(rect(462, 100, 552, 402, 10), rgb(0x3A2410));
    for (float y : {160.0f, 238.0f}) {
        // The gradient's bright centre sits up and left of each knob's middle, followed by a
        // pointer line.
        inked(canvas, circle({507, y}, 26),
              paints::radial({500, y - 8}, 30, rgb(0xE0E0E0), rgb(0x707074)), 3);
        canvas.fill(segment({507, y}, {521, y - 18}, 5), rgb(0x202020));
    }
    for (int i = 0; i < 9; ++i) {
        // Nine grille slots 10 apart, from y 292 to 372.
        float y = 292.0f + float(i) * 10.0f;
        canvas.fill(segment({478, y}, {536, y}, 4), rgb(0x1A0E06));
    }
    canvas.fill(circle({507, 388}, 6), rgb(0xFF2A2A));
    glow(canvas, circle({507, 388}, 6), rgb(0xFF2A2A, 0.5f), 8, 4);
    return canvas;
}

Canvas hero() {
    Canvas canvas = fullScreen();
    const float horizon = 330;
    canvas.fill(everywhere(canvas), paints::stops({0, 0}, {0, horizon},
                                                  {{0.0f, rgb(0x1A0638)},
                                                   {0.45f, rgb(0x6A1670)},
                                                   {0.8f, rgb(0xD8406A)},
                                                   {1.0f, rgb(0xFF9A40)}}));
    Random random(0x5EED0002);
    for (int i = 0; i < 70; ++i) {
        // Stars stay in the top 170 units, above the brighter part of the sky.
        Vec2 star{random.unit() * 640, random.unit() * 170};
        float size = 0.6f + random.unit() * 1.4f;
        canvas.fill(circle(star, size), rgb(0xFFFFFF, 0.4f + 0.5f * random.unit()));
    }
    // A striped retro sun sinking behind the horizon.
    Shape sun = circle({320, 300}, 150);
    for (int i = 0; i < 6; ++i) {
        // Six cuts 16 units apart from y 236, each 1.6 thicker than the one before: 2 units at
        // 236, 10 at 316, so the stripes widen towards the horizon.
        float y = 236.0f + float(i) * 16.0f;
        sun = subtract(sun, rect(0, y, 640, y + 2.0f + float(i) * 1.6f));
    }
    // Clipped at the horizon, so the lower part of the disc is hidden behind the floor.
    canvas.fill(intersect(sun, rect(0, 0, 640, horizon)),
                paints::linear({0, 150}, rgb(0xFFF27A), {0, horizon}, rgb(0xFF3A6A)));
    // The floor grid, converging on the vanishing point.
    canvas.fill(rect(0, horizon, 640, 480),
                paints::linear({0, horizon}, rgb(0x2A0838), {0, 480}, rgb(0x0A0214)));
    // Each line runs from 14·i off centre at the horizon to 110·i at the bottom edge, so the 25
    // lines spread from 14 apart to 110 apart; the clip keeps them inside the floor.
    for (int i = -12; i <= 12; ++i) {
        Vec2 far{320.0f + float(i) * 14.0f, horizon};
        Vec2 near{320.0f + float(i) * 110.0f, 480};
        canvas.fill(intersect(segment(far, near, 2.2f), rect(0, horizon, 640, 480)),
                    rgb(0xFF40C0, 0.8f));
    }
    for (int i = 0; i < 8; ++i) {
        float depth = float(i) / 7.0f;
        // Squaring the depth crowds lines near the horizon: depth 0 lands at y 334, 1/7 at about
        // 337.1 and 1 at 484.
        float y = horizon + 150.0f * depth * depth + 4.0f;
        canvas.fill(rect(0, y - 1.0f, 640, y + 1.0f), rgb(0xFF40C0, 0.8f));
    }
    canvas.fill(rect(0, horizon - 1.5f, 640, horizon + 1.5f), rgb(0xFFD0F0));

    // The hero: mullet, square jaw, broad shoulders in a jacket with the collar up.
    Shape face =
        unite(ellipse({320, 188}, 54, 66),
              polygon({{268, 196}, {372, 196}, {362, 244}, {336, 270}, {304, 270}, {278, 244}}));
    Shape ears = unite(ellipse({265, 204}, 9, 17), ellipse({375, 204}, 9, 17));
    Shape hairTop = unite(ellipse({314, 130}, 66, 40), ellipse({350, 124}, 40, 26));
    Shape mullet = polygon({{262, 180},
                            {378, 180},
                            {392, 262},
                            {398, 306},
                            {376, 318},
                            {350, 304},
                            {290, 304},
                            {262, 318},
                            {242, 306},
                            {250, 262}});
    Shape neck = rect(296, 240, 344, 330);
    Shape body = polygon({{120, 480},
                          {150, 380},
                          {220, 336},
                          {290, 318},
                          {350, 318},
                          {420, 336},
                          {490, 380},
                          {520, 480}});
    Shape head = unite(unite(face, ears), unite(hairTop, mullet));
    Shape figure = unite(head, unite(neck, body));
    // Rim light from the sun, then the dark figure shifted left so only its right rim glows.
    canvas.fill(grow(figure, 2), rgb(0xFFB060));
    // The orange copy is grown by 2 and the dark copy shifted 5 left and 2 down, so about 7 units
    // of orange show on the right, 4 along the top and none on the left.
    canvas.fill(translate(figure, {-5, 2}), rgb(0x120818));
    // The face a shade lighter than the hair, with the sun catching the right cheek.
    Shape lit = translate(unite(face, ears), {-5, 2});
    canvas.fill(lit, paints::linear({250, 0}, rgb(0x1E1026), {380, 0}, rgb(0x4A2240)));
    // The lit face fill overlaps the hair ellipse, so the hair is filled dark again to restore the
    // hairline over the forehead.
    canvas.fill(translate(hairTop, {-5, 2}), rgb(0x120818));
    // Strands swept back, so the top reads as hair.
    for (int i = 0; i < 5; ++i) {
        // Five strands 22 apart, each rising to the right and starting a little higher than the
        // last.
        float x = 262.0f + float(i) * 22.0f;
        canvas.fill(
            segment({x, 138.0f - float(i) * 2.0f}, {x + 34.0f, 104.0f - float(i) * 3.0f}, 3),
            rgb(0x4A2A60, 0.8f));
    }
    for (float x : {252.0f, 382.0f})
        canvas.fill(segment({x, 230}, {x + (x < 320 ? -6.0f : 6.0f), 296}, 3), rgb(0x4A2A60, 0.8f));
    Shape collarLeft = polygon({{290, 318}, {232, 334}, {262, 410}, {306, 360}});
    // Mirrored about x 320 so both halves match; the right half takes the lighter colour, on the
    // side where the rim light shows.
    Shape collarRight = mirrorX(collarLeft, 320);
    canvas.fill(collarLeft, rgb(0x2A1838));
    canvas.fill(collarRight, rgb(0x3A2248));
    canvas.fill(polygon({{300, 330}, {340, 330}, {320, 400}}), rgb(0xC8B8A0));
    // Glint on the pocket knife clipped to his jacket.
    Vec2 glint{400, 420};
    // The eight points alternate between long arms 22 out and short corners 4 out, giving a
    // four-pointed sparkle.
    canvas.fill(polygon({{glint.x, glint.y - 22},
                         {glint.x + 4, glint.y - 4},
                         {glint.x + 22, glint.y},
                         {glint.x + 4, glint.y + 4},
                         {glint.x, glint.y + 22},
                         {glint.x - 4, glint.y + 4},
                         {glint.x - 22, glint.y},
                         {glint.x - 4, glint.y - 4}}),
                rgb(0xFFFFFF));
    canvas.fill(rect(382, 404, 392, 440, 3), rgb(0xD02020));
    // Sunglasses catching the light.
    canvas.fill(rect(272, 180, 314, 200, 8), rgb(0x05020A));
    canvas.fill(rect(322, 180, 364, 200, 8), rgb(0x05020A));
    // The bridge joining the two lenses.
    canvas.fill(rect(310, 184, 326, 189), rgb(0x05020A));
    canvas.fill(segment({282, 184}, {296, 184}, 3), rgb(0xFF9AD0, 0.9f));
    canvas.fill(segment({332, 184}, {346, 184}, 3), rgb(0xFF9AD0, 0.9f));
    return canvas;
}

Canvas goldEmblem() {
    // 3:2 on screen: a 600x400 design squeezed into 512x256 pixels.
    Canvas canvas(512, 256, 600.0f, 400.0f);
    // Cleared to transparent, so only the wings and medallion are opaque.
    canvas.clear({0, 0, 0, 0});
    const Vec2 centre{300, 200};
    const Rgba ink = rgb(0x3A2004);

    // Wings: five feathers a side, drawn from the lowest up so each overlaps the next.
    for (int side = 0; side < 2; ++side) {
        for (int i = 4; i >= 0; --i) {
            // For i=0 the root is at y 128 and the tip at (24, 62); for i=4 the root is at y 264
            // and the tip at (144, 334). The feathers fan from up-and-out to down-and-in, and each
            // is drawn after the one below it.
            Vec2 root{215.0f, 128.0f + float(i) * 34.0f};
            Vec2 tip{24.0f + float(i) * 30.0f, 62.0f + float(i) * 68.0f};
            // A feather tapers from a broad root to a rounded tip.
            Vec2 along = tip - root;
            float len = std::sqrt(along.x * along.x + along.y * along.y);
            // across is the unit normal to the feather's axis. The quad is rootHalf wide on each
            // side at the root and 1 at the tip, then grown by 6 to round every corner.
            Vec2 across{-along.y / len, along.x / len};
            // Root half-widths step from 26 down to 18 for the lowest feather.
            float rootHalf = 26.0f - float(i) * 2.0f;
            float tipHalf = 1.0f;
            Shape feather = grow(polygon({root + across * rootHalf, tip + across * tipHalf,
                                          tip - across * tipHalf, root - across * rootHalf}),
                                 6);
            if (side == 1)
                feather = mirrorX(feather, centre.x);
            canvas.fill(grow(feather, 4), ink);
            canvas.fill(feather, gold(tip.y - 30, root.y + 30));
            // The quill stops 85% of the way from root to tip.
            Shape quill = segment(root, tip * 0.85f + root * 0.15f, 3);
            if (side == 1)
                quill = mirrorX(quill, centre.x);
            canvas.fill(quill, rgb(0x8A5A0C, 0.8f));
        }
    }
    // The medallion: a beaded rim, a raised ring and the name.
    canvas.fill(circle(centre, 128), ink);
    canvas.fill(circle(centre, 123), gold(72, 328));
    // Thirty-six beads, 10 degrees apart, on radius 112, between the gold edge at 123 and the ring
    // at 98; each gets a small darker dot offset down and right.
    for (int i = 0; i < 36; ++i) {
        float angle = float(i) * 2.0f * Pi / 36.0f;
        Vec2 bead{centre.x + 112.0f * std::cos(angle), centre.y + 112.0f * std::sin(angle)};
        canvas.fill(circle(bead, 5), rgb(0xFFF2B0));
        canvas.fill(circle(bead + Vec2{1.2f, 1.2f}, 2.5f), rgb(0x9C6410, 0.6f));
    }
    canvas.fill(ring(centre, 98, 6), ink);
    canvas.fill(circle(centre, 95), gold(110, 290));
    // A star above the name.
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, starting straight up since y grows downwards, alternate
        // radius 26 and 11 to give a five-pointed star centred at y 150.
        float angle = -Pi / 2 + float(i) * Pi / 5.0f;
        float radius = (i % 2 == 0) ? 26.0f : 11.0f;
        star.push_back({centre.x + radius * std::cos(angle), 150.0f + radius * std::sin(angle)});
    }
    canvas.fill(grow(polygon(star), 2), ink);
    canvas.fill(polygon(star), rgb(0xFFF6C0));
    const TextStyle nameStyle{52, 36, 46, 10};
    Shape name = glyphs::centred("TIRV", centre.x, 186, nameStyle);
    // A light copy 2 right and 3 down, under the dark name, gives the letters a raised edge.
    canvas.fill(translate(name, {2, 3}), rgb(0xFFF6C0));
    canvas.fill(name, ink);
    // A shine across the upper half.
    canvas.fill(intersect(circle(centre, 123), ellipse({260, 120}, 90, 34)), rgb(0xFFFFFF, 0.22f));
    return canvas;
}

Canvas eyeBadge() {
    Canvas canvas(128, 128, 128.0f, 128.0f);
    canvas.clear({0, 0, 0, 0});
    const Vec2 c{64, 64};
    canvas.fill(circle(c, 62), rgb(0x3A2004));
    canvas.fill(circle(c, 59), gold(4, 124));
    canvas.fill(circle(c, 50), paints::radial({56, 50}, 60, rgb(0x2C3E8C), rgb(0x0C1236)));
    // Two circles of radius 58, centred 36 below and above the middle, intersect in a lens from y
    // 42 to 86 and about 91 wide at y 64.
    Shape eye = intersect(circle({64, 100}, 58), circle({64, 28}, 58));
    canvas.fill(grow(eye, 2.5f), rgb(0x05060E));
    canvas.fill(eye, rgb(0xF4F4FF));
    // The iris and pupil are clipped to the lens, so the lids cut across them.
    canvas.fill(intersect(eye, circle(c, 17)), rgb(0x2A9AD8));
    canvas.fill(intersect(eye, circle(c, 8)), rgb(0x000000));
    canvas.fill(circle({58, 58}, 3.5f), rgb(0xFFFFFF));
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * Pi / 4.0f + Pi / 8.0f;
        Vec2 d{std::cos(angle), std::sin(angle)};
        // Of the eight angles 22.5°, 67.5°, …, the test drops 22.5°, 157.5°, 202.5° and 337.5°.
        // That leaves four rays above and below the eye, each running from 38 to 46 units out.
        if (std::fabs(d.y) < 0.5f)
            continue; // no rays through the corners of the eye
        canvas.fill(segment(c + d * 38.0f, c + d * 46.0f, 3), rgb(0xFFE58A));
    }
    return canvas;
}

Canvas raft() {
    Canvas canvas(256, 128, 256.0f, 128.0f);
    canvas.fill(everywhere(canvas), paints::linear({0, 0}, rgb(0x7EC8F0), {0, 50}, rgb(0xD8F0FF)));
    canvas.fill(
        polygon({{0, 50}, {40, 30}, {90, 46}, {150, 26}, {210, 44}, {256, 34}, {256, 60}, {0, 60}}),
        rgb(0x3C7A3A));
    canvas.fill(rect(0, 56, 256, 128),
                paints::linear({0, 56}, rgb(0x2A80B0), {0, 128}, rgb(0x124A78)));
    for (int i = 0; i < 14; ++i) {
        // Multiplying by 53 and 29 modulo the size scatters 14 wave marks without a random source:
        // i=1 lands at (53, 93) and i=5 at (9, 89).
        float x = float((i * 53) % 256);
        float y = 64.0f + float((i * 29) % 60);
        canvas.fill(segment({x, y}, {x + 14, y}, 2), rgb(0xFFFFFF, 0.7f));
    }
    for (int i = 0; i < 5; ++i) {
        float y = 80.0f + float(i) * 7.0f;
        // Five planks 7 apart cover y 80 to 115, each inked with a 1-unit edge.
        inked(canvas, rect(70, y, 190, y + 7, 3.5f), rgb(0x9A6030), 1, rgb(0x3A2010));
    }
    for (float x : {110.0f, 150.0f}) {
        canvas.fill(circle({x, 48}, 6), rgb(0xF0C090));
        // Each figure is a head and body, followed by a diagonal stick with a block at its lower
        // end.
        canvas.fill(segment({x, 54}, {x, 76}, 5), rgb(0xE03030));
        canvas.fill(segment({x - 14, 58}, {x + 18, 94}, 3), rgb(0x5A3A1A));
        canvas.fill(rect(x + 14, 88, x + 24, 100, 3), rgb(0x5A3A1A));
    }
    // A pale line just under the planks.
    canvas.fill(rect(66, 115, 196, 119, 2), rgb(0xFFFFFF, 0.5f));
    return canvas;
}

Canvas robot(bool armsUp) {
    Canvas canvas = fullScreen();
    canvas.fill(everywhere(canvas), rgb(0xE6F6FF));
    // Grid lines every 40 units in both directions, left out at the picture's edges.
    for (int i = 1; i < 16; ++i) {
        float x = float(i) * 40.0f;
        canvas.fill(rect(x - 1, 0, x + 1, 480), rgb(0xBFE3F5));
    }
    for (int i = 1; i < 12; ++i) {
        float y = float(i) * 40.0f;
        canvas.fill(rect(0, y - 1, 640, y + 1), rgb(0xBFE3F5));
    }
    canvas.fill(ellipse({320, 452}, 150, 16), rgb(0x5A7890, 0.35f));

    const Rgba ink = rgb(0x1C2430);
    const Paint steel = paints::linear({0, 80}, rgb(0xD6DEE8), {0, 460}, rgb(0x6E7C8C));
    const Rgba joint = rgb(0x4A5868);

    // Legs and feet; the knees bend a little on the down beat.
    float bend = armsUp ? 0.0f : 6.0f;
    for (float x : {287.0f, 353.0f}) {
        inked(canvas, rect(x - 17, 360 + bend, x + 17, 432), steel, 3, ink);
        inked(canvas, rect(x - 32, 424, x + 32, 452, 10), rgb(0x3E4A58), 3, ink);
    }
    // Arms: shoulder, elbow and a pincer hand.
    for (int side = -1; side <= 1; side += 2) {
        Vec2 shoulder{320.0f + float(side) * 96.0f, 248};
        Vec2 elbow = armsUp ? Vec2{320.0f + float(side) * 168.0f, 186}
                            : Vec2{320.0f + float(side) * 140.0f, 318};
        Vec2 hand = armsUp ? Vec2{320.0f + float(side) * 178.0f, 104}
                           : Vec2{320.0f + float(side) * 146.0f, 398};
        inked(canvas, segment(shoulder, elbow, 26), steel, 3, ink);
        inked(canvas, segment(elbow, hand, 22), steel, 3, ink);
        inked(canvas, circle(elbow, 16), joint, 3, ink);
        // facing points up (−π/2, since y grows downwards) when the arms are raised and down
        // otherwise; the claw and palm follow it.
        float facing = armsUp ? -Pi / 2 : Pi / 2;
        Vec2 direction{std::cos(facing), std::sin(facing)};
        Vec2 palm = hand + direction * 8.0f;
        // The claw opens away from the arm.
        inked(canvas, arc(palm + direction * 12.0f, 18, 9, facing + 0.8f, facing + 2 * Pi - 0.8f),
              joint, 3, ink);
        // The hand circle goes on after the claw so it covers the claw's base.
        inked(canvas, circle(hand, 13), joint, 3, ink);
    }
    // Body with a chest panel of lamps and a level meter.
    inked(canvas, rect(222, 222 + bend, 418, 372 + bend, 18), steel, 4, ink);
    canvas.fill(rect(234, 232 + bend, 406, 240 + bend, 4), rgb(0xFFFFFF, 0.35f));
    inked(canvas, rect(256, 252 + bend, 384, 340 + bend, 8), rgb(0x202A36), 2, ink);
    const int lampOn[] = {0xFF3030, 0xFFD020, 0x30E060};
    for (int i = 0; i < 3; ++i) {
        // With arms up, lamps 0 and 2 are lit; with arms down, only lamp 1, so the lamps alternate
        // between the two frames.
        bool on = (i % 2 == 0) == armsUp;
        Vec2 lamp{284.0f + float(i) * 36.0f, 274 + bend};
        Rgba colour = on ? rgb(lampOn[i]) : scale(rgb(lampOn[i]), 0.3f);
        canvas.fill(circle(lamp, 10), colour);
        if (on)
            glow(canvas, circle(lamp, 10), withAlpha(colour, 0.5f), 8, 4);
    }
    const float levelsUp[] = {0.9f, 0.6f, 0.3f, 0.7f, 1.0f, 0.5f};
    const float levelsDown[] = {0.4f, 1.0f, 0.7f, 0.2f, 0.5f, 0.8f};
    for (int i = 0; i < 6; ++i) {
        float level = armsUp ? levelsUp[i] : levelsDown[i];
        float x = 270.0f + float(i) * 18.0f;
        // A level of 1 reaches 34 above 330, to y 296; a level of 0.2 reaches only 323.2.
        float top = 330.0f - 34.0f * level + bend;
        canvas.fill(rect(x, top, x + 12, 330 + bend, 2), rgb(0x30E0FF));
    }
    // Neck, head, ears, antenna.
    inked(canvas, rect(298, 192 + bend, 342, 226 + bend), joint, 3, ink);
    for (int i = 0; i < 3; ++i) {
        float y = 200.0f + float(i) * 9.0f + bend;
        canvas.fill(rect(298, y, 342, y + 3), rgb(0x2A3440));
    }
    float tilt = armsUp ? -0.06f : 0.06f;
    Vec2 headCentre{320, 146 + bend};
    // For tilt −0.06 the tip lies about 6.7 left of and 111.8 above the head centre. The antenna
    // is drawn before the head, so its lower part is hidden.
    Vec2 antennaTip = headCentre + Vec2{std::sin(tilt) * 112.0f, -std::cos(tilt) * 112.0f};
    inked(canvas, segment(headCentre, antennaTip, 6), joint, 3, ink);
    Rgba bulb = armsUp ? rgb(0xFF2A2A) : rgb(0x6A1010);
    inked(canvas, circle(antennaTip, 11), bulb, 3, ink);
    if (armsUp)
        glow(canvas, circle(antennaTip, 11), rgb(0xFF4040, 0.6f), 14, 5);
    // Every head part is rotated about the same centre by the same tilt, so the eyes, ears and
    // mouth stay in place on the head.
    Shape headShape = rotate(rect(248, 88 + bend, 392, 204 + bend, 20), headCentre, tilt);
    for (int side = -1; side <= 1; side += 2) {
        Shape ear = rotate(rect(320.0f + float(side) * 84.0f - 10.0f, 122 + bend,
                                320.0f + float(side) * 84.0f + 10.0f, 172 + bend, 5),
                           headCentre, tilt);
        // The ears are inked before the head, so the head covers their inner ends.
        inked(canvas, ear, joint, 3, ink);
    }
    inked(canvas, headShape, steel, 4, ink);
    // Eyes glance from side to side; the mouth grille opens on the up beat.
    float look = armsUp ? -6.0f : 6.0f;
    for (int side = -1; side <= 1; side += 2) {
        Vec2 eye{320.0f + float(side) * 34.0f, 136 + bend};
        canvas.fill(rotate(circle(eye, 22), headCentre, tilt), rgb(0x1C2430));
        canvas.fill(rotate(circle(eye, 17), headCentre, tilt), rgb(0xFFF07A));
        glow(canvas, rotate(circle(eye, 17), headCentre, tilt), rgb(0xFFE040, 0.35f), 6, 3);
        // The pupil moves 6 units to one side, and the opposite side on the other frame.
        canvas.fill(rotate(circle(eye + Vec2{look, 0}, 7), headCentre, tilt), rgb(0x1C2430));
    }
    float mouthHeight = armsUp ? 26.0f : 12.0f;
    Shape mouth = rect(282, 172 + bend, 358, 172 + mouthHeight + bend, 4);
    canvas.fill(rotate(mouth, headCentre, tilt), rgb(0x1C2430));
    for (int i = 1; i < 6; ++i) {
        // Five bars 76/6 ≈ 12.7 apart split the mouth into six, each running 2 units inside its
        // top and bottom edges.
        float x = 282.0f + float(i) * 76.0f / 6.0f;
        canvas.fill(rotate(rect(x - 1.5f, 174 + bend, x + 1.5f, 170 + mouthHeight + bend),
                           headCentre, tilt),
                    rgb(0x9AA6B4));
    }
    // Speech bubble: it beeps on one frame and boops on the other.
    Shape bubble = unite(rect(500, 20, 628, 76, 22), polygon({{520, 70}, {540, 70}, {496, 100}}));
    inked(canvas, bubble, rgb(0xFFFFFF), 3, ink);
    canvas.fill(glyphs::centred(armsUp ? "BEEP!" : "BOOP!", 564, 36, TextStyle{24, 18, 22, 5}),
                armsUp ? rgb(0xE02040) : rgb(0x2050E0));
    return canvas;
}

Canvas credits() {
    Canvas canvas = fullScreen();
    // Cleared to transparent, so the credits can be laid over another picture.
    canvas.clear({0, 0, 0, 0});
    // Everything sits above the bottom middle, where the eye badge is drawn.
    const TextStyle title{78, 62, 78, 15, 0.12f};
    Shape name = glyphs::centred("TIRV", 320, 18, title);
    // The glow goes first, then a dark outline grown by 3, then the gradient letters on top.
    glow(canvas, name, rgb(0xFF8A20, 0.7f), 14, 5);
    canvas.fill(grow(name, 3), rgb(0x401000));
    canvas.fill(
        name, paints::stops({0, 18}, {0, 96},
                            {{0.0f, rgb(0xFFF6B0)}, {0.5f, rgb(0xFFB030)}, {1.0f, rgb(0xE04010)}}));

    const TextStyle role{16, 13, 17, 3.2f};
    const TextStyle handle{30, 24, 29, 6};
    struct Line {
        const char* role;
        const char* handle;
    };
    const Line lines[] = {{"CODE", "BITVRID"}, {"MUSIC", "SAGTANN"}, {"GRAPHICS", "PIKSELPUS"}};
    float y = 120;
    for (const Line& line : lines) {
        // Role words end at x 300 by subtracting their width, and handles start at 322, so each
        // row lines up around a gap in the middle. Rows are 50 apart, at y 120, 170 and 220.
        Shape roleText =
            glyphs::text(line.role, {300 - glyphs::width(line.role, role), y + 8}, role);
        Shape handleText = glyphs::text(line.handle, {322, y}, handle);
        glow(canvas, roleText, rgb(0x20C0FF, 0.6f), 8, 4);
        glow(canvas, handleText, rgb(0xFF30A0, 0.6f), 10, 4);
        canvas.fill(roleText, rgb(0x9AE8FF));
        canvas.fill(handleText, rgb(0xFFFFFF));
        y += 50;
    }
    const TextStyle small{14, 11, 14, 3};
    Shape greetings = glyphs::centred("GREETINGS TO EVERYONE WATCHING!", 320, 276, small);
    glow(canvas, greetings, rgb(0xFFE040, 0.6f), 6, 3);
    canvas.fill(greetings, rgb(0xFFF4B0));
    return canvas;
}

Canvas angryFace() {
    Canvas canvas = fullScreen();
    canvas.clear({0, 0, 0, 0});
    const Rgba ink = rgb(0x1A0A06);
    const Vec2 c{360, 262};

    // The head, red with fury towards the top.
    Shape head = ellipse(c, 178, 196);
    inked(canvas, head,
          paints::stops({0, 70}, {0, 450},
                        {{0.0f, rgb(0xFF3A1A)}, {0.45f, rgb(0xFF9A30)}, {1.0f, rgb(0xFFD040)}}),
          7, ink);
    // The highlight is clipped to the head, so it stays inside the outline.
    canvas.fill(intersect(head, ellipse({300, 150}, 80, 40)), rgb(0xFFFFFF, 0.25f));
    // Brows slammed down towards the nose.
    inked(canvas, segment({250, 160}, {340, 196}, 26), ink, 0, ink);
    inked(canvas, segment({470, 160}, {380, 196}, 26), ink, 0, ink);
    // Eyes glaring from under the brows.
    for (int side = -1; side <= 1; side += 2) {
        Vec2 eye{c.x + float(side) * 58.0f, 226};
        // Cutting a rotated rectangle off the top of each ellipse leaves a slanted upper lid. side
        // gives ±0.38 rad, so the two cuts slope in opposite directions.
        Shape white = subtract(
            ellipse(eye, 36, 28),
            rotate(rect(eye.x - 60, eye.y - 70, eye.x + 60, eye.y - 12), eye, float(side) * 0.38f));
        inked(canvas, white, rgb(0xFFFFFF), 4, ink);
        // The pupils shift 8 units towards the middle of the face (−side) and 4 down, clipped to
        // the whites.
        canvas.fill(intersect(white, circle(eye + Vec2{float(-side) * 8.0f, 4}, 12)), ink);
    }
    // The shouting mouth: teeth on top, tongue below.
    Shape mouth = ellipse({c.x, 350}, 92, 62);
    inked(canvas, mouth, rgb(0x5A0A10), 6, ink);
    canvas.fill(intersect(mouth, rect(c.x - 100, 280, c.x + 100, 314)), rgb(0xFFFFF0));
    for (int i = -3; i <= 3; ++i) {
        float x = c.x + float(i) * 22.0f;
        canvas.fill(intersect(mouth, rect(x - 1.5f, 280, x + 1.5f, 314)), rgb(0xA09070));
    }
    canvas.fill(intersect(mouth, ellipse({c.x, 412}, 56, 34)), rgb(0xF0506A));
    // A throbbing vein.
    for (int i = 0; i < 4; ++i) {
        // Four arcs sit 50 units from (462, 136), at 45°, 135°, 225° and 315°. Each spans 1.6 rad
        // centred on angle+π, the side that faces that middle point.
        float angle = float(i) * Pi / 2.0f + Pi / 4.0f;
        Vec2 d{std::cos(angle), std::sin(angle)};
        Vec2 v = Vec2{462, 136} + d * 50.0f;
        canvas.fill(arc(v, 36, 11, angle + Pi - 0.8f, angle + Pi + 0.8f), rgb(0xB00010));
    }

    // The comic burst with the shout itself.
    const Vec2 burstCentre{150, 112};
    std::vector<Vec2> burst;
    for (int i = 0; i < 28; ++i) {
        float angle = float(i) * 2.0f * Pi / 28.0f;
        // The 28 points alternate between 128 and 84, with every fourth raised to 144, then
        // stretched by 1.15 across and 0.8 down. The longest spikes reach about 166 sideways and
        // 115 up or down.
        float radius = (i % 2 == 0) ? 128.0f : 84.0f;
        if (i % 4 == 0)
            radius += 16.0f;
        burst.push_back({burstCentre.x + radius * 1.15f * std::cos(angle),
                         burstCentre.y + radius * 0.8f * std::sin(angle)});
    }
    Shape burstShape = polygon(burst);
    inked(canvas, burstShape, paints::radial(burstCentre, 130, rgb(0xFFF060), rgb(0xFF8A10)), 6,
          ink);
    const TextStyle shout{64, 48, 58, 13, 0.18f};
    Shape word = glyphs::centred("ARG!", burstCentre.x, burstCentre.y - 34, shout);
    // Drawn in three layers: a shadow grown by 2 and shifted by (5, 5), then an ink outline grown
    // by 4, then the gradient letters.
    canvas.fill(grow(translate(word, {5, 5}), 2), ink);
    canvas.fill(grow(word, 4), ink);
    canvas.fill(word, paints::linear({0, 80}, rgb(0xFFFFFF), {0, 146}, rgb(0xFFB0A0)));
    return canvas;
}

Canvas wallpaper() {
    // One 256x256 tile of a repeating pattern: every motif is drawn once per neighbouring
    // tile as well, so what leaves one edge comes back in at the other.
    Canvas canvas(256, 256, 256.0f, 256.0f);
    canvas.fill(everywhere(canvas), rgb(0xD9822B));
    // Eight stripes 32 apart span the 256 width exactly, so they repeat across the tile edge.
    for (int i = 0; i < 8; ++i) {
        float x = float(i) * 32.0f + 16.0f;
        canvas.fill(rect(x - 3, 0, x + 3, 256), rgb(0xE89A40, 0.5f));
    }
    const Rgba rings[] = {rgb(0x5A2E0E), rgb(0xF3D9A4), rgb(0xE07020), rgb(0x3D1E08),
                          rgb(0xE8B030)};
    const float radii[] = {56, 47, 37, 25, 12};
    // Each motif is drawn at nine offsets, and only copies within reach of the tile touch the
    // canvas. For example, the ring motif at (0, 0), radius 56, shows a quarter in each corner.
    for (float ty : {-256.0f, 0.0f, 256.0f}) {
        for (float tx : {-256.0f, 0.0f, 256.0f}) {
            for (Vec2 motif : {Vec2{0, 0}, Vec2{128, 128}}) {
                Vec2 c = motif + Vec2{tx, ty};
                // Rings go from largest to smallest, each covering the middle of the one before.
                for (int r = 0; r < 5; ++r)
                    canvas.fill(circle(c, radii[r]), rings[r]);
            }
            for (Vec2 motif : {Vec2{128, 0}, Vec2{0, 128}}) {
                Vec2 c = motif + Vec2{tx, ty};
                for (int petal = 0; petal < 6; ++petal) {
                    float angle = float(petal) * Pi / 3.0f;
                    Vec2 d{std::cos(angle), std::sin(angle)};
                    // Each petal is an ellipse centred 24 out and rotated about its own centre, so
                    // its long axis points away from the rosette's middle; the six petals sit 60°
                    // apart.
                    Shape leaf = rotate(ellipse(c + d * 24.0f, 20, 10), c + d * 24.0f, angle);
                    canvas.fill(grow(leaf, 2), rgb(0x5A2E0E));
                    canvas.fill(leaf, rgb(0xF3D9A4));
                }
                canvas.fill(circle(c, 11), rgb(0x5A2E0E));
                canvas.fill(circle(c, 7), rgb(0xE8B030));
            }
            for (Vec2 motif : {Vec2{64, 64}, Vec2{192, 64}, Vec2{64, 192}, Vec2{192, 192}}) {
                // Small dots at the four quarter points fill the gaps between the larger motifs.
                Vec2 c = motif + Vec2{tx, ty};
                canvas.fill(circle(c, 8), rgb(0x5A2E0E));
                canvas.fill(circle(c, 4), rgb(0xF3D9A4));
            }
        }
    }
    return canvas;
}

} // namespace pictures
