// Triangle coverage with exact fixed-point edge functions and the top-left rule, in 2x2 pixel quads.
#pragma once

#include <algorithm>
#include <cstdint>

namespace d3d9sw {

// Screen positions are snapped to 1/256 pixel; pixel centres lie at integer coordinates.
constexpr int kSubpixelBits = 8;
constexpr std::int64_t kSubpixels = 1 << kSubpixelBits;

struct FixedPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

// A half-open rectangle of pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

inline PixelRect intersect(const PixelRect& a, const PixelRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Twice the signed area of the triangle; positive when it runs clockwise on the screen (y down).
inline std::int64_t signedArea(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c)
{
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

namespace detail {

// E(p) = (b.x - a.x)(p.y - a.y) - (b.y - a.y)(p.x - a.x), positive inside a clockwise triangle. Samples on the
// edge itself are inside only on a top or left edge: a sample is inside when E - bias >= 0, bias 0 there, else 1.
struct Edge {
    std::int64_t stepX;   // change of E per pixel to the right
    std::int64_t stepY;   // change per pixel down
    std::int64_t origin;  // E - bias at pixel (0, 0)

    Edge(const FixedPoint& a, const FixedPoint& b)
    {
        const std::int64_t dx = b.x - a.x;
        const std::int64_t dy = b.y - a.y;
        stepX = -dy * kSubpixels;
        stepY = dx * kSubpixels;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        origin = dx * (0 - a.y) - dy * (0 - a.x) - (topLeft ? 0 : 1);
    }
    std::int64_t at(int x, int y) const { return origin + stepX * x + stepY * y; }
};

// floor(a / b) for b > 0.
inline std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return a % b != 0 && a < 0 ? q - 1 : q;
}

// Narrows [first, last] to the quads k of a row, at x = left + 2k, where bound + 2k stepX >= 0: `bound` is `edge` at
// k = 0 (the row's value) plus the offset of the quad's sample in question.
inline void narrowTo(const Edge& edge, std::int64_t bound, std::int64_t& first, std::int64_t& last)
{
    const std::int64_t step = 2 * edge.stepX;
    if (step > 0)
        first = std::max(first, -floorDivide(bound, step));
    else if (step < 0)
        last = std::min(last, floorDivide(bound, -step));
    else if (bound < 0)
        last = first - 1;
}

// Narrows [first, last] to the quads of a row whose four samples all lie inside `edge`, which is `row` at k = 0.
inline void narrowToInside(const Edge& edge, std::int64_t row, std::int64_t& first, std::int64_t& last)
{
    narrowTo(edge, row + std::min<std::int64_t>(edge.stepX, 0) + std::min<std::int64_t>(edge.stepY, 0), first, last);
}

// Narrows [first, last] to the quads of a row with a sample inside `edge`, which is `row` at k = 0.
inline void narrowToTouching(const Edge& edge, std::int64_t row, std::int64_t& first, std::int64_t& last)
{
    narrowTo(edge, row + std::max<std::int64_t>(edge.stepX, 0) + std::max<std::int64_t>(edge.stepY, 0), first, last);
}

}

// The pixels whose centres the triangle's bounding box holds.
inline PixelRect triangleBox(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c)
{
    const auto ceilPixel = [](std::int64_t v) { return int((v + kSubpixels - 1) >> kSubpixelBits); };
    const auto floorPixel = [](std::int64_t v) { return int(v >> kSubpixelBits); };
    return {ceilPixel(std::min({a.x, b.x, c.x})), ceilPixel(std::min({a.y, b.y, c.y})),
            floorPixel(std::max({a.x, b.x, c.x})) + 1, floorPixel(std::max({a.y, b.y, c.y})) + 1};
}

// Calls quad(x, y, mask) for every 2x2 quad (x, y even) inside `clip` that holds a covered sample of the
// triangle a, b, c; bit i of mask is lane i (0 top left, 1 top right, 2 bottom left, 3 bottom right).
// The triangle must run clockwise (positive signedArea).
template <class QuadFunction>
void rasterizeTriangle(const FixedPoint& a, const FixedPoint& b, const FixedPoint& c, const PixelRect& clip,
                       QuadFunction&& quad)
{
    const PixelRect box = intersect(triangleBox(a, b, c), clip);
    if (box.empty())
        return;
    const detail::Edge edges[3] = {{a, b}, {b, c}, {c, a}};
    const int left = box.left & ~1;
    const int top = box.top & ~1;
    for (int y = top; y < box.bottom; y += 2) {
        std::int64_t row[3];
        for (int e = 0; e < 3; ++e)
            row[e] = edges[e].at(left, y);
        unsigned rowMask = (y >= box.top ? 3U : 0U) | (y + 1 < box.bottom ? 12U : 0U);
        // The quads with both columns inside the box and every sample inside every edge take the row's mask as is;
        // those outside [begin, end] have no sample inside some edge.
        std::int64_t first = (box.left - left + 1) / 2;
        std::int64_t last = detail::floorDivide(box.right - 2 - left, 2);
        std::int64_t begin = 0;
        std::int64_t end = (box.right - 1 - left) / 2;
        for (int e = 0; e < 3; ++e) {
            detail::narrowToInside(edges[e], row[e], first, last);
            detail::narrowToTouching(edges[e], row[e], begin, end);
        }
        for (int e = 0; e < 3; ++e)
            row[e] += 2 * begin * edges[e].stepX;
        for (std::int64_t k = begin; k <= end; ++k) {
            const int x = left + 2 * int(k);
            unsigned mask = rowMask;
            if (k < first || k > last) {
                if (x < box.left)
                    mask &= ~5U;
                if (x + 1 >= box.right)
                    mask &= ~10U;
                for (int e = 0; e < 3 && mask; ++e) {
                    const std::int64_t e0 = row[e];
                    const std::int64_t e1 = e0 + edges[e].stepX;
                    const std::int64_t e2 = e0 + edges[e].stepY;
                    const std::int64_t e3 = e1 + edges[e].stepY;
                    mask &= (e0 >= 0 ? 1U : 0U) | (e1 >= 0 ? 2U : 0U) | (e2 >= 0 ? 4U : 0U) | (e3 >= 0 ? 8U : 0U);
                }
            }
            if (mask)
                quad(x, y, mask);
            for (int e = 0; e < 3; ++e)
                row[e] += 2 * edges[e].stepX;
        }
    }
}

}
