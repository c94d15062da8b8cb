// A draw's shaded triangles to the pixels: on the calling thread alone, or in bands that the draw threads take.
#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/pipeline/OutputMerger.h"
#include "platform/d3d9/pipeline/Rasterizer.h"
#include "platform/d3d9/pipeline/TextureSampler.h"

#include <vector>

namespace d3d9sw {

// What a draw's pixels are drawn with; every thread makes its own pixel stage of it. The sampler and the merger hold
// no state a pixel changes, so threads share them.
struct PixelWork {
    const DeviceState& state;
    const ShaderProgram& program;
    ShaderConstants constants;
    TextureSampler& sampler;
    OutputMerger& merger;
};

// Draws the triangles, three indices into `vertices` each, within `clip`. Draws spanning much of it are split into
// bands of rows, each band drawn whole, its triangles in order, by the next thread free: the pixels do not depend
// on the threads.
void drawTriangles(const PixelWork& work, const std::vector<ClipVertex>& vertices,
                   const std::vector<std::uint32_t>& indices, const PixelRect& clip);

}
