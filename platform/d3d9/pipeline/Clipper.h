// Clips triangles in clip space: 0 <= z <= w, w > 0 and the guard band in x and y.
#pragma once

#include "platform/d3d9/pipeline/PipelineTypes.h"

#include <cmath>

namespace d3d9sw {

// A clipped triangle is a convex polygon of at most 3 + one vertex per plane.
constexpr int kMaxClippedVertices = 3 + 7;

struct ClippedPolygon {
    std::array<ClipVertex, kMaxClippedVertices> vertices;
    // Whether the edge from vertex i to the next is part of the triangle's own edges (not made by a plane).
    std::array<bool, kMaxClippedVertices> ownEdges{};
    int count = 0;
};

// Whether every coordinate of a position is a finite number: triangles with another are not drawn.
inline bool isFinite(const Float4& position)
{
    return std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]) &&
           std::isfinite(position[3]);
}

class Clipper {
public:
    // guardX and guardY: the half extents of the guard band in units of w.
    Clipper(float guardX, float guardY, VaryingMask varyings);

    // Outcode of a vertex: one bit per plane it lies outside of.
    unsigned outcode(const Float4& position) const;
    // Clips the triangle whose outcodes' intersection is empty. A triangle whose span overflows float gets a
    // vertex that is not finite.
    void clip(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, ClippedPolygon& out) const;

private:
    float distance(int plane, const Float4& p) const;
    void interpolate(const ClipVertex& from, const ClipVertex& to, float t, ClipVertex& out) const;

    float guardX_;
    float guardY_;
    VaryingMask varyings_;
};

}
