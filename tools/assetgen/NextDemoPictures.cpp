/*
 * Paints the next demo's pictures by layering shapes onto a Canvas in painter's order. Each fill
 * composites over the earlier ones, so the ridges cover the sun and the windows lie on the
 * buildings. Full-screen pictures use 640x480 logical units over 512x512 pixels.
 */
#include "NextDemoPictures.h"

#include "Random.h"
#include "Shapes.h"

#include <cmath>

using namespace shapes;

namespace {

// Drawing happens in 640x480 screen units; the canvas stretches them onto a square of 512 pixels.
Canvas fullScreen() {
    return Canvas(512, 512, 640.0f, 480.0f);
}

// A mountain ridge from x = 0 to 640: a polygon closed along the bottom of the picture.
Shape ridge(float baseY, float height, float wavelength, float phase) {
    // The outline runs from the bottom-left corner through 33 samples to the bottom-right corner.
    // The sine weights sum to 1, so y spans baseY - height up to baseY - 0.1 * height: ridge(330,
    // 150, ...) lies between 180 and 315.
    std::vector<Vec2> points{{0, 480}};
    for (int i = 0; i <= 32; ++i) {
        float x = 640.0f * float(i) / 32.0f;
        float y = baseY - height * (0.55f + 0.3f * std::sin(x / wavelength + phase) +
                                    0.15f * std::sin(x / (wavelength * 0.37f) + 2.0f * phase));
        points.push_back({x, y});
    }
    points.push_back({640, 480});
    return polygon(points);
}

} // namespace

namespace nextpictures {

Canvas dawn() {
    Canvas canvas = fullScreen();
    canvas.fill(everywhere(canvas), paints::stops({0, 0}, {0, 330},
                                                  {{0.0f, rgb(0x10204A)},
                                                   {0.5f, rgb(0x4A5A9A)},
                                                   {0.85f, rgb(0xF0A060)},
                                                   {1.0f, rgb(0xFFE0A0)}}));
    const Vec2 sun{400, 300};
    // Six faint discs with radii from 168 down to 78; where they overlap the alpha builds up, so
    // the halo brightens toward the sun.
    for (int i = 6; i >= 1; --i)
        canvas.fill(circle(sun, 60.0f + 18.0f * float(i)), rgb(0xFFE8B0, 0.06f));
    canvas.fill(circle(sun, 60), paints::radial(sun, 60, rgb(0xFFFFF0), rgb(0xFFD070)));
    canvas.fill(ridge(330, 150, 90, 0.4f), rgb(0x5A4A7A));
    canvas.fill(ridge(380, 120, 60, 2.1f), rgb(0x3A2E58));
    canvas.fill(ridge(440, 90, 40, 4.0f), rgb(0x1E1834));
    // A lake in front, with the sun's glitter.
    canvas.fill(rect(0, 440, 640, 480),
                paints::linear({0, 440}, rgb(0x38406A), {0, 480}, rgb(0x141830)));
    // Six bars 6 units apart from y = 446, their half-width shrinking from 40 to 15 by 5 each
    // step.
    for (int i = 0; i < 6; ++i) {
        float y = 446.0f + float(i) * 6.0f;
        float half = 40.0f - float(i) * 5.0f;
        canvas.fill(rect(sun.x - half, y, sun.x + half, y + 2.0f, 1.0f), rgb(0xFFE0A0, 0.7f));
    }
    return canvas;
}

Canvas lattice() {
    // 4 x 4 ring cells that join across the edges, so the tile repeats without a seam.
    Canvas canvas(512, 512, 512.0f, 512.0f);
    canvas.clear({0, 0, 0, 0});
    const float cell = 128.0f;
    // The grid runs one cell past each edge, so rings and corner dots that cross an edge are drawn
    // on both sides. With an even count of 4 cells, the warm and cool alternation also matches
    // across the wrap.
    for (int row = -1; row <= 4; ++row)
        for (int column = -1; column <= 4; ++column) {
            Vec2 centre{cell * (float(column) + 0.5f), cell * (float(row) + 0.5f)};
            bool warm = (row + column) % 2 == 0;
            // Drawn first, so the coloured ring that follows lies on top of it.
            canvas.fill(ring(centre, 58, 14), rgb(0x101010, 0.6f));
            canvas.fill(ring(centre, 56, 9), warm ? rgb(0xF2B640) : rgb(0x40C8F2));
            Vec2 corner{cell * float(column), cell * float(row)};
            canvas.fill(circle(corner, 12), rgb(0xF24080));
        }
    return canvas;
}

Canvas night() {
    Canvas canvas = fullScreen();
    canvas.fill(everywhere(canvas), paints::linear({0, 0}, rgb(0x02030C), {0, 420}, rgb(0x1A1040)));
    // One generator feeds the stars first and then the skyline, in that order.
    Random random(0x5EED0301);
    for (int i = 0; i < 120; ++i) {
        Vec2 star{random.unit() * 640, random.unit() * 300};
        canvas.fill(circle(star, 0.6f + random.unit() * 1.2f),
                    rgb(0xFFFFFF, 0.3f + 0.6f * random.unit()));
    }
    const Vec2 moon{150, 110};
    canvas.fill(circle(moon, 70), rgb(0xD0E0FF, 0.08f));
    // The crescent is the moon's disc minus an offset circle.
    canvas.fill(subtract(circle(moon, 42), circle({moon.x + 18, moon.y - 10}, 38)), rgb(0xF4F0D8));
    // The skyline, with lit windows.
    float x = 0;
    // Buildings 30 to 80 units wide go left to right with 2-unit gaps; the last one may overrun
    // 640 and is clipped.
    while (x < 640) {
        float width = 30.0f + random.unit() * 50.0f;
        float top = 250.0f + random.unit() * 130.0f;
        canvas.fill(rect(x, top, x + width, 480), rgb(0x0A0818));
        // Window slots form a 10 by 14 grid inside each building, and a slot is lit where
        // random.unit() is below 0.35.
        for (float wy = top + 10; wy < 470; wy += 14)
            for (float wx = x + 6; wx < x + width - 8; wx += 10)
                if (random.unit() < 0.35f)
                    canvas.fill(rect(wx, wy, wx + 5, wy + 7), rgb(0xFFD870, 0.85f));
        x += width + 2.0f;
    }
    return canvas;
}

} // namespace nextpictures
