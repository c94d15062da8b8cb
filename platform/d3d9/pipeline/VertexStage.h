// Runs the vertex shader four vertices at a time over a draw's vertex range.
#pragma once

#include "platform/d3d9/pipeline/PipelineTypes.h"
#include "platform/d3d9/pipeline/VertexFetch.h"

#include <vector>

namespace d3d9sw {

// Shades the vertices at the stream positions `positions` into `out` (one ClipVertex each, in the same order).
void shadeVertices(const ShaderProgram& program, const ShaderConstants& constants, const VertexFetch& fetch,
                   const std::vector<std::uint64_t>& positions, std::vector<ClipVertex>& out);

}
