// Clips triangles in clip space: 0 <= z <= w, w > 0 and the guard band in x and y.
#include "platform/d3d9/pipeline/Clipper.h"

#include <utility>

namespace d3d9sw {

namespace {

constexpr int kPlanes = 7;
// Points with w below this are behind the eye for the rasteriser.
constexpr float kMinW = 1e-6f;

}

Clipper::Clipper(float guardX, float guardY, VaryingMask varyings)
    : guardX_(guardX), guardY_(guardY), varyings_(varyings)
{
}

// Signed distance to plane `plane`: inside when not negative.
float Clipper::distance(int plane, const Float4& p) const
{
    switch (plane) {
    case 0: return p[3] - kMinW;
    case 1: return p[2];
    case 2: return p[3] - p[2];
    case 3: return guardX_ * p[3] - p[0];
    case 4: return guardX_ * p[3] + p[0];
    case 5: return guardY_ * p[3] - p[1];
    default: return guardY_ * p[3] + p[1];
    }
}

unsigned Clipper::outcode(const Float4& position) const
{
    unsigned code = 0;
    for (int plane = 0; plane < kPlanes; ++plane)
        if (!(distance(plane, position) >= 0.0f))
            code |= 1U << plane;
    return code;
}

void Clipper::interpolate(const ClipVertex& from, const ClipVertex& to, float t, ClipVertex& out) const
{
    for (int i = 0; i < 4; ++i)
        out.position[i] = from.position[i] + (to.position[i] - from.position[i]) * t;
    for (int v = 0; v < kVaryings; ++v) {
        if (!(varyings_ >> v & 1))
            continue;
        for (int i = 0; i < 4; ++i)
            out.varyings[v][i] = from.varyings[v][i] + (to.varyings[v][i] - from.varyings[v][i]) * t;
    }
}

void Clipper::clip(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, ClippedPolygon& out) const
{
    ClippedPolygon scratch;
    ClippedPolygon* in = &scratch;
    ClippedPolygon* result = &out;
    in->vertices[0] = a;
    in->vertices[1] = b;
    in->vertices[2] = c;
    in->ownEdges = {true, true, true};
    in->count = 3;
    const unsigned codes = outcode(a.position) | outcode(b.position) | outcode(c.position);
    for (int plane = 0; plane < kPlanes; ++plane) {
        if (!(codes >> plane & 1))
            continue;
        result->count = 0;
        for (int i = 0; i < in->count; ++i) {
            const ClipVertex& from = in->vertices[i];
            const ClipVertex& to = in->vertices[(i + 1) % in->count];
            const float dFrom = distance(plane, from.position);
            const float dTo = distance(plane, to.position);
            const bool fromInside = dFrom >= 0.0f;
            const bool own = in->ownEdges[i];
            if (fromInside) {
                result->ownEdges[result->count] = own;
                result->vertices[result->count++] = from;
            }
            if (fromInside != (dTo >= 0.0f)) {
                // Leaving, the new edge runs along the plane; entering, it continues the edge it cuts. The point is
                // always interpolated from the inside vertex so both triangles of an edge get the same one.
                result->ownEdges[result->count] = !fromInside && own;
                if (fromInside)
                    interpolate(from, to, dFrom / (dFrom - dTo), result->vertices[result->count++]);
                else
                    interpolate(to, from, dTo / (dTo - dFrom), result->vertices[result->count++]);
            }
        }
        std::swap(in, result);
        if (in->count < 3) {
            out.count = 0;
            return;
        }
    }
    if (in != &out)
        out = *in;
}

}
