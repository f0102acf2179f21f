// Signed-distance shapes for Canvas::fill, in logical units. Plain value builders: each returns
// a Shape whose bounds enclose everything it covers; they keep no state and cannot fail.
#pragma once

#include "Canvas.h"

#include <vector>

namespace shapes {

Shape circle(Vec2 centre, float radius);
Shape ellipse(Vec2 centre, float radiusX, float radiusY);
// A rectangle from its corners, with rounded corners of the given radius.
Shape rect(float left, float top, float right, float bottom, float cornerRadius = 0.0f);
// A line of the given thickness with round caps.
Shape segment(Vec2 a, Vec2 b, float thickness);
Shape polygon(const std::vector<Vec2>& points);
Shape ring(Vec2 centre, float radius, float thickness);
// Everything, for full-picture washes and gradients.
Shape everywhere(const Canvas& canvas);

Shape unite(const Shape& a, const Shape& b);
Shape subtract(const Shape& a, const Shape& b);
Shape intersect(const Shape& a, const Shape& b);
// Grows (positive) or shrinks (negative) the shape by a distance.
Shape grow(const Shape& shape, float amount);
Shape translate(const Shape& shape, Vec2 offset);
// Mirrors the shape across the vertical line x = axis.
Shape mirrorX(const Shape& shape, float axis);
Shape rotate(const Shape& shape, Vec2 pivot, float radians);

} // namespace shapes

namespace paints {

Paint linear(Vec2 from, Rgba fromColour, Vec2 to, Rgba toColour);
Paint radial(Vec2 centre, float radius, Rgba inner, Rgba outer);
// A gradient through several stops, along the direction from-to; stops are (position, colour).
Paint stops(Vec2 from, Vec2 to, const std::vector<std::pair<float, Rgba>>& colours);

} // namespace paints
