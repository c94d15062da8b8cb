// Triangles from shaded vertices to the pixel stage: dropped when not finite, clipped, projected, culled.
#include "platform/d3d9/pipeline/TriangleAssembly.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace d3d9sw {

namespace {

// How far beyond the viewport's centre, in pixels, triangles rasterise without being clipped.
constexpr float kGuardBandPixels = 16384.0f;

Clipper clipperOf(const D3DVIEWPORT9& viewport, VaryingMask varyings)
{
    return {kGuardBandPixels / (0.5f * float(std::max<DWORD>(viewport.Width, 1))),
            kGuardBandPixels / (0.5f * float(std::max<DWORD>(viewport.Height, 1))), varyings};
}

}

AssemblyState assemblyState(const DeviceState& state)
{
    return {state.viewport, state.renderStates[D3DRS_CULLMODE],
            state.renderStates[D3DRS_FILLMODE] == D3DFILL_WIREFRAME};
}

TriangleAssembly::TriangleAssembly(const AssemblyState& state, PixelStage& pixels)
    : pixels_(pixels),
      viewport_(state.viewport),
      clipper_(clipperOf(state.viewport, pixels.varyings())),
      cull_(state.cull),
      wireframe_(state.wireframe)
{
}

void TriangleAssembly::bind(const AssemblyState& state)
{
    viewport_ = state.viewport;
    clipper_ = clipperOf(state.viewport, pixels_.varyings());
    cull_ = state.cull;
    wireframe_ = state.wireframe;
}

// A triangle with a coordinate that is not finite has no picture: it is dropped before and after clipping.
void TriangleAssembly::draw(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    if (!isFinite(a.position) || !isFinite(b.position) || !isFinite(c.position))
        return;
    const unsigned codeA = clipper_.outcode(a.position);
    const unsigned codeB = clipper_.outcode(b.position);
    const unsigned codeC = clipper_.outcode(c.position);
    if (codeA & codeB & codeC)
        return;
    if ((codeA | codeB | codeC) == 0) {
        const ClipVertex* polygon[3] = {&a, &b, &c};
        const bool own[3] = {true, true, true};
        drawPolygon(polygon, own, 3);
        return;
    }
    clipper_.clip(a, b, c, clipped_);
    const ClipVertex* polygon[kMaxClippedVertices];
    for (int i = 0; i < clipped_.count; ++i) {
        polygon[i] = &clipped_.vertices[i];
        if (!isFinite(polygon[i]->position))
            return;
    }
    drawPolygon(polygon, clipped_.ownEdges.data(), clipped_.count);
}

// A clipped triangle stays within its vertices' rows; one that needs clipping may touch any row.
RowSpan TriangleAssembly::rows(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) const
{
    constexpr RowSpan every{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    if (!isFinite(a.position) || !isFinite(b.position) || !isFinite(c.position) ||
        (clipper_.outcode(a.position) | clipper_.outcode(b.position) | clipper_.outcode(c.position)) != 0)
        return every;
    const std::int64_t ya = project(a).position.y, yb = project(b).position.y, yc = project(c).position.y;
    // Lines round to the nearest row: one more on each side.
    return {(std::min({ya, yb, yc}) >> kSubpixelBits) - 1, (std::max({ya, yb, yc}) >> kSubpixelBits) + 1};
}

ScreenVertex TriangleAssembly::project(const ClipVertex& vertex) const
{
    const float invW = 1.0f / vertex.position[3];
    const float x = float(viewport_.X) + (1.0f + vertex.position[0] * invW) * (0.5f * float(viewport_.Width));
    const float y = float(viewport_.Y) + (1.0f - vertex.position[1] * invW) * (0.5f * float(viewport_.Height));
    ScreenVertex out;
    out.position = {std::llrint(x * float(kSubpixels)), std::llrint(y * float(kSubpixels))};
    out.depth = viewport_.MinZ + vertex.position[2] * invW * (viewport_.MaxZ - viewport_.MinZ);
    out.invW = invW;
    out.source = &vertex;
    return out;
}

bool TriangleAssembly::culled(std::int64_t area) const
{
    return area == 0 || (cull_ == D3DCULL_CW && area > 0) || (cull_ == D3DCULL_CCW && area < 0);
}

// `ownEdges[i]`: whether the edge from vertex i on is one of the triangle's (wireframe draws only those).
void TriangleAssembly::drawPolygon(const ClipVertex* const* polygon, const bool* ownEdges, int count)
{
    ScreenVertex screen[kMaxClippedVertices];
    for (int i = 0; i < count; ++i)
        screen[i] = project(*polygon[i]);
    std::int64_t area = 0;
    for (int i = 1; i + 1 < count; ++i)
        area += signedArea(screen[0].position, screen[i].position, screen[i + 1].position);
    if (culled(area))
        return;
    const bool clockwise = area > 0;
    if (wireframe_) {
        for (int i = 0; i < count; ++i)
            if (ownEdges[i])
                pixels_.drawLine(screen[i], screen[(i + 1) % count], clockwise, clip_);
        return;
    }
    for (int i = 1; i + 1 < count; ++i) {
        ScreenVertex triangle[3] = {screen[0], screen[i], screen[i + 1]};
        const std::int64_t part = signedArea(triangle[0].position, triangle[1].position, triangle[2].position);
        if (part == 0 || (part > 0) != clockwise)
            continue;
        if (!clockwise)
            std::swap(triangle[1], triangle[2]);
        pixels_.drawTriangle(triangle, clockwise, clip_);
    }
}

}
