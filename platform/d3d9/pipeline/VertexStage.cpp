// Runs the vertex shader four vertices at a time over a draw's vertex range.
#include "platform/d3d9/pipeline/VertexStage.h"

#include <algorithm>

namespace d3d9sw {

namespace {

// Turns one lane of the component-by-lane layout back into a plain four-component vector.
void copyLane(const LaneRegister& reg, std::uint32_t lane, Float4& out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = reg.value[i][lane];
}

}

// The runner is not made here because it needs a program and constants; the first shade() makes
// it.
VertexShading::VertexShading()
    : inputs_(std::make_unique<ShaderInputs>()), outputs_(std::make_unique<ShaderOutputs>())
{
}

VertexShading::~VertexShading() = default;

void VertexShading::shade(const ShaderProgram& program, const ShaderConstants& constants, const VertexFetch& fetch,
                          const std::vector<std::uint64_t>& positions, std::vector<ClipVertex>& out)
{
    const auto count = std::uint32_t(positions.size());
    out.resize(count);
    ShaderInputs& inputs = *inputs_;
    ShaderOutputs& outputs = *outputs_;
    // Each draw starts from zeroed registers, as a fresh runner's first run does.
    inputs = {};
    outputs = {};
    // The sampler is null because texld is accepted only in pixel shaders, so a vertex program
    // never samples.
    if (runner_)
        runner_->bind(program, constants);
    else
        runner_ = std::make_unique<ShaderRunner>(program, constants, nullptr);
    for (std::uint32_t base = 0; base < count; base += kShaderLanes) {
        // The last group may be short. With 6 positions the second group has lanes = 2: lanes 2
        // and 3 fetch position 5 again, so that every lane holds a vertex within the bound range,
        // the mask is binary 11, and only two vertices are copied out.
        const std::uint32_t lanes = std::min(kShaderLanes, count - base);
        for (std::uint32_t lane = 0; lane < kShaderLanes; ++lane)
            fetch.fetch(positions[base + std::min(lane, lanes - 1)], inputs, lane);
        runner_->run(inputs, outputs, (1U << lanes) - 1);
        for (std::uint32_t lane = 0; lane < lanes; ++lane) {
            ClipVertex& vertex = out[base + lane];
            copyLane(outputs.position, lane, vertex.position);
            for (int t = 0; t < kTexcoordVaryings; ++t)
                copyLane(outputs.texCoords[t], lane, vertex.varyings[t]);
            // Colours leave the vertex shader saturated.
            for (int c = 0; c < kColourVaryings; ++c) {
                Float4& colour = vertex.varyings[kColourVarying + c];
                copyLane(outputs.colours[c], lane, colour);
                // Written so that a NaN fails the comparison and becomes 0; std::min alone could
                // let it through.
                for (float& value : colour)
                    value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
            }
        }
    }
}

}
