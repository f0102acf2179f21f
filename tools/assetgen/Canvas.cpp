/*
 * Draws signed-distance shapes into a grid of premultiplied float pixels and reads them out as
 * 8-bit rows. The constructor fixes how logical coordinates map to pixels. fill samples each pixel
 * centre near a shape, turns the distance into coverage over about one pixel, and composites the
 * paint over what is there. shade rewrites every pixel, and toRgba8 or toRgb8 export the result.
 * Colours go in and come out straight; only the stored pixels are premultiplied.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

// Splits 0xRRGGBB into channels over 255: 0xFF8000 gives r 1, g 128/255 ≈ 0.502, b 0. Alpha passes
// through unclamped.
Rgba rgb(int hex, float alpha) {
    return {float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f,
            float(hex & 0xFF) / 255.0f, alpha};
}

// t is not clamped, so values outside 0..1 extrapolate every channel, alpha included.
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

Rgba withAlpha(Rgba c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

namespace {

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

// Clamping here keeps the stored pixels in range even when mix or a shader returns values outside
// 0..1; {1, 0.5, 0, 0.5} is stored as {0.5, 0.25, 0, 0.5}.
Rgba premultiply(Rgba c) {
    float a = clamp01(c.a);
    return {clamp01(c.r) * a, clamp01(c.g) * a, clamp01(c.b) * a, a};
}

Rgba unpremultiply(Rgba c) {
    // With zero alpha no colour can be recovered, and this avoids dividing by zero.
    if (c.a <= 0.0f)
        return {0, 0, 0, 0};
    return {c.r / c.a, c.g / c.a, c.b / c.a, c.a};
}

uint8_t toByte(float v) {
    return uint8_t(std::lround(clamp01(v) * 255.0f));
}

} // namespace

// pixelSize is the geometric mean of a pixel's logical width and height: 512x512 over 640x480
// gives scales 0.8 and about 1.067, so pixelSize is about 1.083. Pixels start as transparent
// black.
Canvas::Canvas(int width, int height, float logicalWidth, float logicalHeight)
    : width(width), height(height), logicalWidth(logicalWidth), logicalHeight(logicalHeight),
      scaleX(float(width) / logicalWidth), scaleY(float(height) / logicalHeight),
      pixelSize(std::sqrt(1.0f / (scaleX * scaleY))), pixels(size_t(width) * height, Rgba{}) {}

void Canvas::clear(Rgba colour) {
    std::fill(pixels.begin(), pixels.end(), premultiply(colour));
}

void Canvas::fill(const Shape& shape, const Paint& paint) {
    // The bounds are widened by one pixel on each side for the anti-aliased fringe, then clamped
    // to the picture, so a shape wholly outside it visits nothing.
    int x0 = std::max(0, int(std::floor(shape.bounds.left * scaleX)) - 1);
    int x1 = std::min(width - 1, int(std::ceil(shape.bounds.right * scaleX)) + 1);
    int y0 = std::max(0, int(std::floor(shape.bounds.top * scaleY)) - 1);
    int y1 = std::min(height - 1, int(std::ceil(shape.bounds.bottom * scaleY)) + 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            Vec2 p{(float(x) + 0.5f) / scaleX, (float(y) + 0.5f) / scaleY};
            // A pixel centre on the edge gets 0.5, one half a pixel inside gets 1, and one half a
            // pixel outside gets 0.
            float coverage = clamp01(0.5f - shape.distance(p) / pixelSize);
            if (coverage <= 0.0f)
                continue;
            Rgba src = premultiply(paint(p));
            // Premultiplied source-over: the source is scaled by coverage, and the destination
            // keeps 1 - a of itself.
            float a = src.a * coverage;
            Rgba& dst = pixels[size_t(y) * width + x];
            dst.r = src.r * coverage + dst.r * (1.0f - a);
            dst.g = src.g * coverage + dst.g * (1.0f - a);
            dst.b = src.b * coverage + dst.b * (1.0f - a);
            dst.a = a + dst.a * (1.0f - a);
        }
    }
}

void Canvas::fill(const Shape& shape, Rgba colour) {
    fill(shape, [colour](Vec2) { return colour; });
}

void Canvas::shade(const std::function<Rgba(Vec2, Rgba)>& shader) {
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Vec2 p{(float(x) + 0.5f) / scaleX, (float(y) + 0.5f) / scaleY};
            Rgba& dst = pixels[size_t(y) * width + x];
            dst = premultiply(shader(p, unpremultiply(dst)));
        }
    }
}

// x and y must lie inside the picture; the index is not checked.
Rgba Canvas::pixel(int x, int y) const {
    return unpremultiply(pixels[size_t(y) * width + x]);
}

std::vector<uint8_t> Canvas::toRgba8() const {
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * 4);
    for (const Rgba& p : pixels) {
        Rgba c = unpremultiply(p);
        // Alpha is rounded first, so a pixel whose alpha rounds to 0 also has its colour dropped.
        uint8_t alpha = toByte(c.a);
        // Fully transparent pixels carry no colour, which also keeps the files small.
        if (alpha == 0)
            c = {0, 0, 0, 0};
        out.insert(out.end(), {toByte(c.r), toByte(c.g), toByte(c.b), alpha});
    }
    return out;
}

std::vector<uint8_t> Canvas::toRgb8() const {
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * 3);
    // The stored channels are already premultiplied, which is the same as compositing onto black.
    for (const Rgba& p : pixels) {
        // Opaque pictures: whatever is not covered shows black, as on screen.
        out.insert(out.end(), {toByte(p.r), toByte(p.g), toByte(p.b)});
    }
    return out;
}
