// Planes over the screen for depth (linear in screen space) and for varyings (perspective-correct).
#pragma once

#include "platform/d3d9/pipeline/PipelineTypes.h"
#include "platform/d3d9/pipeline/Rasterizer.h"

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

// Varyings of one quad: [varying][component][lane].
struct QuadVaryings {
    float values[kVaryings][4][kQuadLanes];
};

class PrimitivePlanes {
public:
    // A triangle's planes.
    void setupTriangle(const ScreenVertex (&v)[3], VaryingMask varyings);
    // A line's planes: values change along the line only.
    void setupLine(const ScreenVertex& from, const ScreenVertex& to, VaryingMask varyings);

    void depths(int x, int y, float (&out)[kQuadLanes]) const;
    void quadVaryings(int x, int y, QuadVaryings& out) const;

private:
    template <class Gradient>
    void setupPlanes(const ScreenVertex& first, Gradient&& gradient);

    float x0_ = 0.0f;
    float y0_ = 0.0f;
    VaryingMask varyings_ = 0;
    Plane depth_;
    Plane invW_;
    Plane planes_[kVaryings][4];  // varying / w
};

float toPixels(std::int64_t fixed);

}
