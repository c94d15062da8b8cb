// Planes over the screen for depth (linear in screen space) and for varyings (perspective-correct).
#include "platform/d3d9/pipeline/Interpolation.h"

#include <emmintrin.h>

namespace d3d9sw {

float toPixels(std::int64_t fixed) { return float(fixed) / float(kSubpixels); }

// gradient(f0, f1, f2) gives the plane through the first vertex's value f0 and the others'.
template <class Gradient>
void PrimitivePlanes::setupPlanes(const ScreenVertex& first, Gradient&& gradient)
{
    x0_ = toPixels(first.position.x);
    y0_ = toPixels(first.position.y);
    depth_ = gradient([](const ScreenVertex& v) { return v.depth; });
    invW_ = gradient([](const ScreenVertex& v) { return v.invW; });
    for (int varying = 0; varying < kVaryings; ++varying) {
        if (!(varyings_ >> varying & 1))
            continue;
        for (int i = 0; i < 4; ++i)
            planes_[varying][i] = gradient(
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
    const float area = float(signedArea(v[0].position, v[1].position, v[2].position)) /
                       float(kSubpixels * kSubpixels);
    const float inverse = 1.0f / area;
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
    const float inverse = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
    setupPlanes(from, [&](auto value) {
        const float f0 = value(from);
        const float d = (value(to) - f0) * inverse;
        return Plane{d * dx, d * dy, f0};
    });
}

// The depth plane at the four lanes: c + a (x - x0) + b (y - y0), in that order.
void PrimitivePlanes::depths(int x, int y, float (&out)[kQuadLanes]) const
{
    const __m128 px = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(x, x + 1, x, x + 1)), _mm_set1_ps(x0_));
    const __m128 py = _mm_sub_ps(_mm_cvtepi32_ps(_mm_setr_epi32(y, y, y + 1, y + 1)), _mm_set1_ps(y0_));
    _mm_storeu_ps(out, _mm_add_ps(_mm_add_ps(_mm_set1_ps(depth_.c), _mm_mul_ps(_mm_set1_ps(depth_.a), px)),
                                  _mm_mul_ps(_mm_set1_ps(depth_.b), py)));
}

void PrimitivePlanes::quadVaryings(int x, int y, QuadVaryings& out) const
{
    float px[kQuadLanes];
    float py[kQuadLanes];
    float w[kQuadLanes];
    for (int lane = 0; lane < kQuadLanes; ++lane) {
        px[lane] = float(x + (lane & 1)) - x0_;
        py[lane] = float(y + (lane >> 1)) - y0_;
        w[lane] = 1.0f / (invW_.c + invW_.a * px[lane] + invW_.b * py[lane]);
    }
    for (int varying = 0; varying < kVaryings; ++varying) {
        if (!(varyings_ >> varying & 1))
            continue;
        for (int i = 0; i < 4; ++i) {
            const Plane& plane = planes_[varying][i];
            for (int lane = 0; lane < kQuadLanes; ++lane)
                out.values[varying][i][lane] = (plane.c + plane.a * px[lane] + plane.b * py[lane]) * w[lane];
        }
    }
}

}
