// Planes over the screen for depth (linear in screen space) and for varyings (perspective-correct).
#pragma once

#include "platform/d3d9/pipeline/PipelineTypes.h"
#include "platform/d3d9/pipeline/Rasterizer.h"

#include <emmintrin.h>

namespace d3d9sw {

// A primitive's vertex on the screen: snapped position, depth after the viewport, 1/w and its varyings.
struct ScreenVertex {
    FixedPoint position;
    float depth = 0.0f;
    float invW = 1.0f;
    const ClipVertex* source = nullptr;
};

// value(x, y) = c + a (x - x0) + b (y - y0) around the primitive's first vertex (x0, y0).
struct Plane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
};

// The top-left pixel of a 2x2 quad.
struct QuadOrigin {
    int x;
    int y;
};

// Where a batch's varyings go: for each component read, its plane (varying * 4 + component) and its row of lanes,
// quad n at lanes 4n to 4n + 3.
struct VaryingRows {
    std::uint32_t count = 0;
    std::uint8_t plane[kVaryings * 4];
    float* row[kVaryings * 4];
};

// A plane's value c + a px + b py in every lane, in that order.
inline __m128 planeAt(const Plane& plane, __m128 px, __m128 py)
{
    return _mm_add_ps(_mm_add_ps(_mm_set1_ps(plane.c), _mm_mul_ps(_mm_set1_ps(plane.a), px)),
                      _mm_mul_ps(_mm_set1_ps(plane.b), py));
}

// A plane's terms in every lane and the first vertex's position, to give quads' values where they are needed often.
struct QuadPlane {
    __m128 a;
    __m128 b;
    __m128 c;
    __m128 x0;
    __m128 y0;

    // planeAt over the quad's lanes' offsets from the first vertex.
    __m128 at(int x, int y) const
    {
        const __m128 px = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 0, 1))), x0);
        const __m128 py = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(y), _mm_setr_epi32(0, 0, 1, 1))), y0);
        return _mm_add_ps(_mm_add_ps(c, _mm_mul_ps(a, px)), _mm_mul_ps(b, py));
    }
};

class PrimitivePlanes {
public:
    // A triangle's planes.
    void setupTriangle(const ScreenVertex (&v)[3], VaryingMask varyings);
    // A line's planes: values change along the line only.
    void setupLine(const ScreenVertex& from, const ScreenVertex& to, VaryingMask varyings);

    QuadPlane depthPlane() const
    {
        return {_mm_set1_ps(depth_.a), _mm_set1_ps(depth_.b), _mm_set1_ps(depth_.c), _mm_set1_ps(x0_),
                _mm_set1_ps(y0_)};
    }
    void depths(int x, int y, float (&out)[kQuadLanes]) const { _mm_storeu_ps(out, depthPlane().at(x, y)); }
    // The varyings of quads[0] to quads[count - 1] into `rows`, each lane (c + a (x - x0) + b (y - y0)) / w.
    void batchVaryings(const QuadOrigin* quads, std::uint32_t count, const VaryingRows& rows) const;

private:
    // A quad's lanes' offsets from the first vertex: x - x0 and y - y0.
    void offsets(const QuadOrigin& quad, __m128& px, __m128& py) const
    {
        px = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(quad.x, quad.x + 1, quad.x, quad.x + 1)), _mm_set1_ps(x0_));
        py = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(quad.y, quad.y, quad.y + 1, quad.y + 1)), _mm_set1_ps(y0_));
    }
    void quadVaryings(const QuadOrigin& quad, std::uint32_t lane, const VaryingRows& rows) const;
    // quadVaryings of quads[0] to quads[2 * pairs - 1] from `lane` on, two quads side by side in eight lanes, each
    // row's plane read once for all; pairs is 1 or 2.
    [[gnu::target("avx2")]] void quadPairVaryings(const QuadOrigin* quads, std::uint32_t pairs, std::uint32_t lane,
                                                  const VaryingRows& rows) const;
    template <std::uint32_t Pairs>
    void pairVaryings(const QuadOrigin* quads, std::uint32_t lane, const VaryingRows& rows) const;
    template <class Gradient>
    void setupPlanes(const ScreenVertex& first, Gradient&& gradient);

    float x0_ = 0.0f;
    float y0_ = 0.0f;
    VaryingMask varyings_ = 0;
    Plane depth_;
    Plane invW_;
    Plane planes_[kVaryings * 4];  // varying / w, varying * 4 + component
};

float toPixels(std::int64_t fixed);

}
