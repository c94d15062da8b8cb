// Coverage of triangles and lines: exact edges, the top-left rule, the diamond-exit rule and the quads.
#include "platform/d3d9/pipeline/LineRasterizer.h"
#include "platform/d3d9/pipeline/Rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace d3d9sw {
namespace {

constexpr int kSize = 32;

FixedPoint at(double x, double y) { return {std::llround(x * 256), std::llround(y * 256)}; }

// How often each pixel of a kSize x kSize target is covered.
struct Coverage {
    std::vector<int> counts = std::vector<int>(kSize * kSize, 0);
    int& operator()(int x, int y) { return counts[std::size_t(y * kSize + x)]; }

    void triangle(FixedPoint a, FixedPoint b, FixedPoint c)
    {
        if (signedArea(a, b, c) < 0)
            std::swap(b, c);
        rasterizeTriangle(a, b, c, {0, 0, kSize, kSize}, [&](int x, int y, unsigned mask) {
            EXPECT_EQ(x % 2, 0);
            EXPECT_EQ(y % 2, 0);
            for (int lane = 0; lane < 4; ++lane)
                if (mask >> lane & 1)
                    ++(*this)(x + (lane & 1), y + (lane >> 1));
        });
    }
};

TEST(Rasterizer, AFanOfThinTrianglesCoversEveryPixelAtMostOnceAndTheInnerOnesExactlyOnce)
{
    // Thirty-two slivers around a centre off the pixel grid, their outer vertices on a circle.
    Coverage coverage;
    const double cx = 15.3, cy = 16.1, radius = 13.0;
    constexpr int kSlices = 32;
    std::vector<FixedPoint> rim;
    for (int i = 0; i < kSlices; ++i) {
        const double angle = 2 * M_PI * i / kSlices;
        rim.push_back(at(cx + radius * std::cos(angle), cy + radius * std::sin(angle)));
    }
    for (int i = 0; i < kSlices; ++i)
        coverage.triangle(at(cx, cy), rim[std::size_t(i)], rim[std::size_t((i + 1) % kSlices)]);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            EXPECT_LE(coverage(x, y), 1) << x << "," << y;
            // Well inside the polygon every pixel is covered.
            if (std::hypot(x - cx, y - cy) < radius * std::cos(M_PI / kSlices) - 1.0) {
                EXPECT_EQ(coverage(x, y), 1) << x << "," << y;
            }
        }
}

// Every quad's mask is what each of its samples gives alone, also where whole runs of quads inside every edge skip
// the edge tests: random triangles, some with level or upright edges, in clips that cut through quads.
TEST(Rasterizer, QuadMasksAreTheSamplesEdgeTestsAlone)
{
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> coordinate(-20 * 256, 60 * 256), snap(0, 3);
    for (int i = 0; i < 2000; ++i) {
        FixedPoint v[3];
        for (FixedPoint& p : v) {
            p = {coordinate(random), coordinate(random)};
            if (snap(random) == 0)
                p.x = p.x / 256 * 256;  // on a column of pixel centres
        }
        if (i % 3 == 0)
            v[1].y = v[0].y;  // a level edge
        if (i % 5 == 0)
            v[2].x = v[1].x;  // an upright one
        if (signedArea(v[0], v[1], v[2]) == 0)
            continue;
        if (signedArea(v[0], v[1], v[2]) < 0)
            std::swap(v[1], v[2]);
        const PixelRect clip{i % 7, i % 5, kSize - i % 3, kSize - i % 4};
        const detail::Edge edges[3] = {{v[0], v[1]}, {v[1], v[2]}, {v[2], v[0]}};
        const PixelRect box = intersect(triangleBox(v[0], v[1], v[2]), clip);
        std::vector<unsigned> masks(kSize * kSize, 0);
        rasterizeTriangle(v[0], v[1], v[2], clip, [&](int x, int y, unsigned mask) {
            masks[std::size_t(y * kSize + x)] = mask;
        });
        for (int y = 0; y < kSize; y += 2)
            for (int x = 0; x < kSize; x += 2) {
                unsigned expected = 0;
                for (int lane = 0; lane < 4; ++lane) {
                    const int px = x + (lane & 1), py = y + (lane >> 1);
                    const bool inBox = px >= box.left && px < box.right && py >= box.top && py < box.bottom;
                    if (inBox && std::all_of(std::begin(edges), std::end(edges),
                                             [&](const detail::Edge& e) { return e.at(px, py) >= 0; }))
                        expected |= 1U << lane;
                }
                ASSERT_EQ(masks[std::size_t(y * kSize + x)], expected) << "triangle " << i << " quad " << x << "," << y;
            }
    }
}

TEST(Rasterizer, AQuadOverTheWholeTargetCoversEveryPixelOnceWithOrWithoutTheHalfPixelShift)
{
    for (const double shift : {0.0, -0.5}) {
        Coverage coverage;
        const FixedPoint tl = at(shift, shift), tr = at(kSize + shift, shift);
        const FixedPoint bl = at(shift, kSize + shift), br = at(kSize + shift, kSize + shift);
        coverage.triangle(tl, tr, bl);
        coverage.triangle(bl, tr, br);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                ASSERT_EQ(coverage(x, y), 1) << "shift " << shift << " at " << x << "," << y;
    }
}

TEST(Rasterizer, SamplesOnAnEdgeBelongToTopAndLeftEdgesOnly)
{
    // A rectangle from (2, 2) to (6, 5) on pixel centres: its left and top rows of samples are in, the right and
    // bottom ones out, whichever diagonal splits it.
    for (const bool otherDiagonal : {false, true}) {
        Coverage coverage;
        const FixedPoint tl = at(2, 2), tr = at(6, 2), bl = at(2, 5), br = at(6, 5);
        if (otherDiagonal) {
            coverage.triangle(tl, tr, br);
            coverage.triangle(tl, br, bl);
        } else {
            coverage.triangle(tl, tr, bl);
            coverage.triangle(bl, tr, br);
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(coverage(x, y), x >= 2 && x < 6 && y >= 2 && y < 5 ? 1 : 0) << x << "," << y;
    }
}

TEST(Rasterizer, QuadsKeepHelperLanesOutOfTheMaskAndStayWithinTheClip)
{
    std::vector<std::pair<int, int>> pixels;
    rasterizeTriangle(at(0, 0), at(20, 0), at(0, 20), {3, 3, 6, 5}, [&](int x, int y, unsigned mask) {
        for (int lane = 0; lane < 4; ++lane)
            if (mask >> lane & 1)
                pixels.emplace_back(x + (lane & 1), y + (lane >> 1));
    });
    std::vector<std::pair<int, int>> expected;
    for (int y = 3; y < 5; ++y)
        for (int x = 3; x < 6; ++x)
            expected.emplace_back(x, y);
    std::sort(pixels.begin(), pixels.end(), [](auto a, auto b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
    EXPECT_EQ(pixels, expected);
}

std::vector<std::pair<int, int>> linePixels(FixedPoint from, FixedPoint to)
{
    std::vector<std::pair<int, int>> pixels;
    rasterizeLine(from, to, {0, 0, kSize, kSize}, [&](int x, int y) { pixels.emplace_back(x, y); });
    return pixels;
}

TEST(LineRasterizer, DrawsThePixelsWhoseDiamondsTheLineLeaves)
{
    using Pixels = std::vector<std::pair<int, int>>;
    struct Case {
        FixedPoint from, to;
        Pixels expected;
    };
    const Case cases[] = {
        // From centre to centre: the first pixel is left, the last one not.
        {at(1, 1), at(4, 1), {{1, 1}, {2, 1}, {3, 1}}},
        {at(4, 1), at(1, 1), {{4, 1}, {3, 1}, {2, 1}}},
        // Vertical, y major.
        {at(2, 0), at(2, 3), {{2, 0}, {2, 1}, {2, 2}}},
        // A diagonal, rows rounded to the nearest centre.
        {at(0, 0), at(4, 2), {{0, 0}, {1, 1}, {2, 1}, {3, 2}}},
        // Starting inside a diamond off its centre and ending inside one short of its centre.
        {at(0.75, 3.1), at(3.25, 3.1), {{1, 3}, {2, 3}}},
        // A line within one diamond leaves nothing.
        {at(5.1, 5.1), at(5.3, 5.2), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linePixels(c.from, c.to), c.expected) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
}

}
}
