/*
 * Builds shapes as a bounding box plus a signed-distance function that is negative inside, zero on
 * the edge and positive outside. It also builds paints as functions from a point to a colour.
 * Primitives capture their parameters by value. Combinators copy the distance functions out of
 * their operand shapes, so a derived shape stays usable after its operands are gone. Boolean
 * operations take the min or max of distances, and transforms map the query point back into the
 * original shape's space before asking its distance.
 */
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace {

float length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

Box merge(Box a, Box b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

Box inflate(Box b, float amount) {
    return {b.left - amount, b.top - amount, b.right + amount, b.bottom + amount};
}

float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}

} // namespace

namespace shapes {

Shape circle(Vec2 c, float r) {
    return {{c.x - r, c.y - r, c.x + r, c.y + r}, [c, r](Vec2 p) { return length(p - c) - r; }};
}

Shape ellipse(Vec2 c, float rx, float ry) {
    // Scaled circle distance: exact on the axes, close enough near the edge for anti-aliasing.
    float k = std::min(rx, ry);
    return {{c.x - rx, c.y - ry, c.x + rx, c.y + ry}, [c, rx, ry, k](Vec2 p) {
                Vec2 q{(p.x - c.x) / rx, (p.y - c.y) / ry};
                // Multiplying by the smaller radius turns the unit-circle distance back into
                // logical units. With rx 4 and ry 2, a point 6 units right of the centre gives q
                // length 1.5 and distance 0.5*2 = 1, against a true distance of 2.
                return (length(q) - 1.0f) * k;
            }};
}

Shape rect(float left, float top, float right, float bottom, float cornerRadius) {
    Vec2 c{(left + right) * 0.5f, (top + bottom) * 0.5f};
    // half is the inner box left after taking the corner radius off each side. Measuring to that
    // box and then subtracting the radius again rounds the corners.
    Vec2 half{(right - left) * 0.5f - cornerRadius, (bottom - top) * 0.5f - cornerRadius};
    return {{left, top, right, bottom}, [c, half, cornerRadius](Vec2 p) {
                Vec2 d{std::fabs(p.x - c.x) - half.x, std::fabs(p.y - c.y) - half.y};
                Vec2 outside{std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
                // Outside the inner box the first term is the distance to it; inside, the second
                // term is the negative distance to its nearest side. For a 10x10 square centred at
                // the origin with no rounding, point (8,0) gives d=(3,-5), outside=(3,0) and
                // distance 3.
                return length(outside) + std::min(std::max(d.x, d.y), 0.0f) - cornerRadius;
            }};
}

Shape segment(Vec2 a, Vec2 b, float thickness) {
    float r = thickness * 0.5f;
    Box bounds{std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r,
               std::max(a.y, b.y) + r};
    return {bounds, [a, b, r](Vec2 p) {
                Vec2 pa = p - a;
                Vec2 ba = b - a;
                float lengthSquared = dot(ba, ba);
                // h is the point's projection onto the segment as a fraction of its length. It is
                // clamped to 0..1 so points past either end measure to that endpoint, which makes
                // the round caps. A zero-length segment becomes a circle around a.
                float h = lengthSquared > 0.0f ? clamp01(dot(pa, ba) / lengthSquared) : 0.0f;
                return length(pa - ba * h) - r;
            }};
}

Shape polygon(const std::vector<Vec2>& points) {
    Box bounds{points[0].x, points[0].y, points[0].x, points[0].y};
    for (Vec2 p : points)
        bounds = merge(bounds, {p.x, p.y, p.x, p.y});
    return {bounds, [points](Vec2 p) {
                // Distance to the nearest edge, signed by the even-odd crossing rule.
                float d = dot(p - points[0], p - points[0]);
                bool inside = false;
                size_t n = points.size();
                // j trails i, so each pass handles the edge from points[j] to points[i], and the
                // first pass closes the loop from the last vertex to the first.
                for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
                    Vec2 e = points[j] - points[i];
                    Vec2 w = p - points[i];
                    Vec2 b = w - e * clamp01(dot(w, e) / dot(e, e));
                    d = std::min(d, dot(b, b));
                    bool c1 = p.y >= points[i].y;
                    bool c2 = p.y < points[j].y;
                    // c1 and c2 test whether the edge straddles the point's horizontal line, and
                    // c3 tests which side of the edge the point lies on. A crossing in either
                    // winding direction flips the inside flag.
                    bool c3 = e.x * w.y > e.y * w.x;
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3))
                        inside = !inside;
                }
                return inside ? -std::sqrt(d) : std::sqrt(d);
            }};
}

Shape ring(Vec2 c, float r, float thickness) {
    float half = thickness * 0.5f;
    // The distance from the centre line of the ring, less half the thickness, is negative within
    // the band on both sides of radius r.
    return {{c.x - r - half, c.y - r - half, c.x + r + half, c.y + r + half},
            [c, r, half](Vec2 p) { return std::fabs(length(p - c) - r) - half; }};
}

Shape everywhere(const Canvas& canvas) {
    return {{0, 0, canvas.getLogicalWidth(), canvas.getLogicalHeight()},
            [](Vec2) { return -1.0e6f; }};
}

Shape unite(const Shape& a, const Shape& b) {
    Distance da = a.distance, db = b.distance;
    return {merge(a.bounds, b.bounds), [da, db](Vec2 p) { return std::min(da(p), db(p)); }};
}

Shape subtract(const Shape& a, const Shape& b) {
    Distance da = a.distance, db = b.distance;
    // b's distance is negated so that its inside counts as outside. The bounds stay a's, since
    // cutting b away can only shrink a.
    return {a.bounds, [da, db](Vec2 p) { return std::max(da(p), -db(p)); }};
}

Shape intersect(const Shape& a, const Shape& b) {
    Distance da = a.distance, db = b.distance;
    Box bounds{std::max(a.bounds.left, b.bounds.left), std::max(a.bounds.top, b.bounds.top),
               std::min(a.bounds.right, b.bounds.right),
               std::min(a.bounds.bottom, b.bounds.bottom)};
    // The bounds are the overlap of both boxes, because a point must lie in both shapes.
    return {bounds, [da, db](Vec2 p) { return std::max(da(p), db(p)); }};
}

Shape grow(const Shape& shape, float amount) {
    Distance d = shape.distance;
    // Only a positive amount widens the bounds. A shrunk shape keeps its old bounds, which still
    // enclose it.
    return {inflate(shape.bounds, std::max(amount, 0.0f)),
            [d, amount](Vec2 p) { return d(p) - amount; }};
}

Shape translate(const Shape& shape, Vec2 offset) {
    Distance d = shape.distance;
    Box b = shape.bounds;
    return {{b.left + offset.x, b.top + offset.y, b.right + offset.x, b.bottom + offset.y},
            [d, offset](Vec2 p) { return d(p - offset); }};
}

Shape mirrorX(const Shape& shape, float axis) {
    Distance d = shape.distance;
    Box b = shape.bounds;
    // Reflecting swaps the left and right edges. With axis 10, bounds 2..5 become 15..18.
    return {{2 * axis - b.right, b.top, 2 * axis - b.left, b.bottom}, [d, axis](Vec2 p) {
                return d({2 * axis - p.x, p.y});
            }};
}

Shape rotate(const Shape& shape, Vec2 pivot, float radians) {
    Distance d = shape.distance;
    float c = std::cos(radians), s = std::sin(radians);
    // Bounds of the rotated shape: rotate the old corners and take their extent.
    Box b = shape.bounds;
    // The box starts inverted, so the first merge takes the first rotated corner as it is.
    Box out{1e9f, 1e9f, -1e9f, -1e9f};
    for (Vec2 corner : {Vec2{b.left, b.top}, Vec2{b.right, b.top}, Vec2{b.left, b.bottom},
                        Vec2{b.right, b.bottom}}) {
        Vec2 q = corner - pivot;
        Vec2 r{pivot.x + q.x * c - q.y * s, pivot.y + q.x * s + q.y * c};
        out = merge(out, {r.x, r.y, r.x, r.y});
    }
    return {out, [d, pivot, c, s](Vec2 p) {
                Vec2 q = p - pivot;
                // The query point is rotated by -radians about the pivot, back into the unrotated
                // shape's space.
                return d({pivot.x + q.x * c + q.y * s, pivot.y - q.x * s + q.y * c});
            }};
}

} // namespace shapes

namespace paints {

Paint linear(Vec2 from, Rgba fromColour, Vec2 to, Rgba toColour) {
    return stops(from, to, {{0.0f, fromColour}, {1.0f, toColour}});
}

Paint radial(Vec2 centre, float radius, Rgba inner, Rgba outer) {
    return [=](Vec2 p) { return mix(inner, outer, clamp01(length(p - centre) / radius)); };
}

Paint stops(Vec2 from, Vec2 to, const std::vector<std::pair<float, Rgba>>& colours) {
    Vec2 axis = to - from;
    float lengthSquared = dot(axis, axis);
    return [=](Vec2 p) {
        // t is the point's projection onto the from-to axis as a fraction of its length, clamped
        // to 0..1.
        float t = clamp01(dot(p - from, axis) / lengthSquared);
        for (size_t i = 1; i < colours.size(); ++i) {
            // The first stop at or beyond t is found, and the colour blends from the stop before
            // it. With stops at 0, 0.5 and 1 and t=0.75, i is 2, span is 0.5 and local is 0.5,
            // which gives halfway between the last two colours.
            if (t <= colours[i].first) {
                float span = colours[i].first - colours[i - 1].first;
                float local = span > 0.0f ? (t - colours[i - 1].first) / span : 0.0f;
                return mix(colours[i - 1].second, colours[i].second, local);
            }
        }
        // Reached when t lies past the last stop's position, which then keeps the last colour.
        return colours.back().second;
    };
}

} // namespace paints
