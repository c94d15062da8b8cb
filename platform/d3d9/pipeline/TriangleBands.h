// Draws' shaded triangles to the pixels: on the calling thread alone, or in bands that the draw threads take.
#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/pipeline/OutputMerger.h"
#include "platform/d3d9/pipeline/Rasterizer.h"
#include "platform/d3d9/pipeline/TriangleAssembly.h"
#include "platform/d3d9/pipeline/TextureSampler.h"

#include <vector>

namespace d3d9sw {

// What a draw's pixels are drawn with; every thread makes its own pixel stage of it. The sampler and the merger hold
// no state a pixel changes, so threads share them.
struct PixelWork {
    AssemblyState assembly;
    const ShaderProgram& program;
    ShaderConstants constants;
    TextureSampler& sampler;
    OutputMerger& merger;
};

// A draw's triangles, three indices into `vertices` each, drawn within `clip`.
struct TriangleDraw {
    PixelWork work;
    const std::vector<ClipVertex>& vertices;
    const std::vector<std::uint32_t>& indices;
    PixelRect clip;
};

// Draws one draw: on the calling thread when it spans little of its clip, else in bands as drawInBands draws.
void drawTriangles(const TriangleDraw& draw);

// Draws the draws in order, split into bands of rows: each band is drawn whole by the next thread free, every
// draw's triangles that touch it in the draws' order, so the pixels do not depend on the threads. No draw may
// sample an image that another of them writes.
void drawInBands(const std::vector<const TriangleDraw*>& draws);

}
