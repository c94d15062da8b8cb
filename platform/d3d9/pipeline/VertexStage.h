// Runs the vertex shader four vertices at a time over a draw's vertex range.
#pragma once

#include "platform/d3d9/pipeline/PipelineTypes.h"
#include "platform/d3d9/pipeline/VertexFetch.h"

#include <vector>

namespace d3d9sw {

// Shades `count` vertices from stream position `first` into `out` (one ClipVertex each).
void shadeVertices(const ShaderProgram& program, const ShaderConstants& constants, const VertexFetch& fetch,
                   std::uint64_t first, std::uint32_t count, std::vector<ClipVertex>& out);

}
