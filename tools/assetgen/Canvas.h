// An RGBA picture under construction. Owned by whoever draws it; shapes are given as signed
// distance functions in a logical coordinate space (y down) that is mapped onto the pixels, so
// a picture stretched on screen can be drawn in screen proportions. Edges are anti-aliased over
// one pixel. Nothing here fails: drawing outside the picture is clipped.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Vec2 {
    float x, y;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float k) {
    return {a.x * k, a.y * k};
}

// Straight (not premultiplied) colour, every channel 0..1.
struct Rgba {
    float r, g, b, a;
};

Rgba rgb(int hex, float alpha = 1.0f);
Rgba mix(Rgba a, Rgba b, float t);
Rgba withAlpha(Rgba c, float alpha);

// A region in logical coordinates; only pixels inside it are visited.
struct Box {
    float left, top, right, bottom;
};

// Signed distance to the shape's edge in logical units, negative inside.
using Distance = std::function<float(Vec2)>;
using Paint = std::function<Rgba(Vec2)>;

struct Shape {
    Box bounds;
    Distance distance;
};

class Canvas {
public:
    Canvas(int width, int height, float logicalWidth, float logicalHeight);

    int getWidth() const { return width; }
    int getHeight() const { return height; }
    float getLogicalWidth() const { return logicalWidth; }
    float getLogicalHeight() const { return logicalHeight; }

    void clear(Rgba colour);
    // Composites the paint over the picture wherever the shape covers it.
    void fill(const Shape& shape, const Paint& paint);
    void fill(const Shape& shape, Rgba colour);
    // Replaces every pixel with a function of its logical position and current colour.
    void shade(const std::function<Rgba(Vec2, Rgba)>& shader);

    Rgba pixel(int x, int y) const;
    // Rows top to bottom, 8 bits per channel, rounded.
    std::vector<uint8_t> toRgba8() const;
    std::vector<uint8_t> toRgb8() const;

private:
    int width;
    int height;
    float logicalWidth;
    float logicalHeight;
    float scaleX; // pixels per logical unit
    float scaleY;
    float pixelSize;          // one pixel in logical units, for anti-aliasing
    std::vector<Rgba> pixels; // premultiplied
};
