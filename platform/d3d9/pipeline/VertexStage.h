// Runs the vertex shader four vertices at a time over a draw's vertex range.
#pragma once

#include "platform/d3d9/pipeline/PipelineTypes.h"
#include "platform/d3d9/pipeline/VertexFetch.h"

#include <memory>
#include <vector>

namespace d3d9sw {

// Shades draws' vertices with one runner and one set of lane registers kept from one draw to the next. The runner
// stays bound to the last program shaded: it must live until another program is shaded or the shading ends, so
// that no other program takes its address meanwhile.
class VertexShading {
public:
    VertexShading();
    ~VertexShading();
    VertexShading(const VertexShading&) = delete;
    VertexShading& operator=(const VertexShading&) = delete;

    // Shades the vertices at the stream positions `positions` into `out` (one ClipVertex each, in the same order).
    void shade(const ShaderProgram& program, const ShaderConstants& constants, const VertexFetch& fetch,
               const std::vector<std::uint64_t>& positions, std::vector<ClipVertex>& out);

private:
    std::unique_ptr<ShaderRunner> runner_;
    std::unique_ptr<ShaderInputs> inputs_;
    std::unique_ptr<ShaderOutputs> outputs_;
};

}
