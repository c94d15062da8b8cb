// Planes over the screen for depth (linear in screen space) and for varyings (perspective-correct).
#include "platform/d3d9/pipeline/Interpolation.h"

#include "platform/d3d9/pipeline/CpuFeatures.h"

#include <immintrin.h>

#include <algorithm>

namespace d3d9sw {

namespace {

// planeAt of eight lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 planeAt(const Plane& plane, __m256 px, __m256 py)
{
    // Adds in the same order as the four-lane planeAt, as float sums depend on their order and a
    // quad's values should not depend on the path that took it.
    return _mm256_add_ps(_mm256_add_ps(_mm256_set1_ps(plane.c), _mm256_mul_ps(_mm256_set1_ps(plane.a), px)),
                         _mm256_mul_ps(_mm256_set1_ps(plane.b), py));
}

}

float toPixels(std::int64_t fixed) { return float(fixed) / float(kSubpixels); }

// gradient(f0, f1, f2) gives the plane through the first vertex's value f0 and the others'.
template <class Gradient>
void PrimitivePlanes::setupPlanes(const ScreenVertex& first, Gradient&& gradient)
{
    // All the planes share this origin, which must be the vertex whose value the gradient puts in
    // c.
    x0_ = toPixels(first.position.x);
    y0_ = toPixels(first.position.y);
    depth_ = gradient([](const ScreenVertex& v) { return v.depth; });
    invW_ = gradient([](const ScreenVertex& v) { return v.invW; });
    for (int varying = 0; varying < kVaryings; ++varying) {
        // The planes of a varying outside the mask are not set here, so the rows given to
        // batchVaryings may name only varyings in the mask.
        if (!(varyings_ >> varying & 1))
            continue;
        // A varying itself is not linear over the screen, but varying / w is; quadVaryings and
        // pairVaryings divide by the interpolated 1/w to get it back.
        for (int i = 0; i < 4; ++i)
            planes_[varying * 4 + i] = gradient(
                [varying, i](const ScreenVertex& v) { return v.source->varyings[varying][i] * v.invW; });
    }
}

void PrimitivePlanes::setupTriangle(const ScreenVertex (&v)[3], VaryingMask varyings)
{
    varyings_ = varyings;
    const float dx1 = toPixels(v[1].position.x - v[0].position.x);
    const float dy1 = toPixels(v[1].position.y - v[0].position.y);
    const float dx2 = toPixels(v[2].position.x - v[0].position.x);
    const float dy2 = toPixels(v[2].position.y - v[0].position.y);
    // A product of two fixed-point lengths carries the subpixel scale twice, hence the square. The
    // triangle must have a nonzero area, since its inverse scales both gradients.
    const float area = float(signedArea(v[0].position, v[1].position, v[2].position)) /
                       float(kSubpixels * kSubpixels);
    const float inverse = 1.0f / area;
    // Solves for the two slopes that meet the other vertices' values. With vertices (0,0), (4,0),
    // (0,2), values 1, 3, 2 and an area term of 8, a = (2 * 2 - 1 * 0) / 8 = 0.5 and b = (1 * 4 -
    // 2 * 0) / 8 = 0.5, which gives 3 at (4,0) and 2 at (0,2).
    setupPlanes(v[0], [&](auto value) {
        const float f0 = value(v[0]);
        const float d1 = value(v[1]) - f0;
        const float d2 = value(v[2]) - f0;
        return Plane{(d1 * dy2 - d2 * dy1) * inverse, (d2 * dx1 - d1 * dx2) * inverse, f0};
    });
}

void PrimitivePlanes::setupLine(const ScreenVertex& from, const ScreenVertex& to, VaryingMask varyings)
{
    varyings_ = varyings;
    const float dx = toPixels(to.position.x - from.position.x);
    const float dy = toPixels(to.position.y - from.position.y);
    const float lengthSquared = dx * dx + dy * dy;
    // A line whose ends coincide gets slopes of 0, so it keeps the first vertex's values instead
    // of dividing by zero.
    const float inverse = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
    // The slope lies along the line: from (0,0) to (3,4) with values 0 to 50, d = 50 / 25 = 2, so
    // a = 6 and b = 8, and the end gives 18 + 32 = 50.
    setupPlanes(from, [&](auto value) {
        const float f0 = value(from);
        const float d = (value(to) - f0) * inverse;
        return Plane{d * dx, d * dy, f0};
    });
}

void PrimitivePlanes::batchVaryings(const QuadOrigin* quads, std::uint32_t count, const VaryingRows& rows) const
{
    std::uint32_t n = 0;
    // Takes four quads at a time, then two: a count of 7 runs with pairs 2, then 1, and leaves the
    // last quad to the loop below.
    if (hasAvx2())
        for (std::uint32_t pairs; (pairs = std::min<std::uint32_t>((count - n) / 2, 2)) != 0; n += 2 * pairs)
            quadPairVaryings(quads + n, pairs, n * kQuadLanes, rows);
    for (; n < count; ++n)
        quadVaryings(quads[n], n * kQuadLanes, rows);
}

void PrimitivePlanes::quadVaryings(const QuadOrigin& quad, std::uint32_t lane, const VaryingRows& rows) const
{
    __m128 px, py;
    offsets(quad, px, py);
    // One division serves every row of the quad, since all its varyings share the same w.
    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), planeAt(invW_, px, py));
    for (std::uint32_t k = 0; k < rows.count; ++k)
        _mm_storeu_ps(rows.row[k] + lane, _mm_mul_ps(planeAt(planes_[rows.plane[k]], px, py), w));
}

template <std::uint32_t Pairs>
[[gnu::target("avx2"), gnu::always_inline]] inline void PrimitivePlanes::pairVaryings(const QuadOrigin* quads,
                                                                                      std::uint32_t lane,
                                                                                      const VaryingRows& rows) const
{
    __m256 px[Pairs], py[Pairs], w[Pairs];
    for (std::uint32_t p = 0; p < Pairs; ++p) {
        const QuadOrigin& a = quads[2 * p];
        const QuadOrigin& b = quads[2 * p + 1];
        // The first quad fills the low four lanes and the second the high four, each in the lane
        // order of offsets(), so one eight-lane store leaves both where quadVaryings would.
        px[p] = _mm256_sub_ps(
            _mm256_cvtepi32_ps(_mm256_setr_epi32(a.x, a.x + 1, a.x, a.x + 1, b.x, b.x + 1, b.x, b.x + 1)),
            _mm256_set1_ps(x0_));
        py[p] = _mm256_sub_ps(
            _mm256_cvtepi32_ps(_mm256_setr_epi32(a.y, a.y, a.y + 1, a.y + 1, b.y, b.y, b.y + 1, b.y + 1)),
            _mm256_set1_ps(y0_));
        w[p] = _mm256_div_ps(_mm256_set1_ps(1.0f), planeAt(invW_, px[p], py[p]));
    }
    for (std::uint32_t k = 0; k < rows.count; ++k) {
        // A local copy, because the float stores below could otherwise alias planes_ and force the
        // plane to be read again for the second pair.
        const Plane plane = planes_[rows.plane[k]];
        for (std::uint32_t p = 0; p < Pairs; ++p)
            _mm256_storeu_ps(rows.row[k] + lane + 2 * kQuadLanes * p,
                             _mm256_mul_ps(planeAt(plane, px[p], py[p]), w[p]));
    }
}

[[gnu::target("avx2")]] void PrimitivePlanes::quadPairVaryings(const QuadOrigin* quads, std::uint32_t pairs,
                                                               std::uint32_t lane, const VaryingRows& rows) const
{
    // Makes the pair count a compile-time constant, which pairVaryings needs for the sizes of its
    // arrays.
    if (pairs == 2)
        pairVaryings<2>(quads, lane, rows);
    else
        pairVaryings<1>(quads, lane, rows);
}

}
