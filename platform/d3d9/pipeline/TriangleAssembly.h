// Triangles from shaded vertices to the pixel stage: dropped when not finite, clipped, projected, culled.
#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/pipeline/Clipper.h"
#include "platform/d3d9/pipeline/PixelStage.h"

namespace d3d9sw {

// Pixel rows from `top` to `bottom`, both included.
struct RowSpan {
    std::int64_t top;
    std::int64_t bottom;
    bool touches(const PixelRect& rect) const { return bottom >= rect.top && top < rect.bottom; }
};

// The render states that assembly reads, taken from the device's state when the draw is made.
struct AssemblyState {
    D3DVIEWPORT9 viewport;
    DWORD cull;
    bool wireframe;
};

AssemblyState assemblyState(const DeviceState& state);

class TriangleAssembly {
public:
    TriangleAssembly(const AssemblyState& state, PixelStage& pixels);

    // Takes another draw's states, with the varyings its pixel stage now reads.
    void bind(const AssemblyState& state);

    // Pixels outside `clip` are left alone.
    void setClip(const PixelRect& clip) { clip_ = clip; }
    void draw(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
    // The rows that draw(a, b, c) may touch, edges of wireframe draws included.
    RowSpan rows(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) const;

private:
    ScreenVertex project(const ClipVertex& vertex) const;
    bool culled(std::int64_t area) const;
    void drawPolygon(const ClipVertex* const* polygon, const bool* ownEdges, int count);

    PixelStage& pixels_;
    PixelRect clip_;
    D3DVIEWPORT9 viewport_;
    Clipper clipper_;
    DWORD cull_;
    bool wireframe_;
    ClippedPolygon clipped_;
};

}
