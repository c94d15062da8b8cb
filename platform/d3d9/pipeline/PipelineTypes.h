// The values that flow between the stages of a draw: shaded vertices, screen vertices and pixel quads.
#pragma once

#include "platform/d3d9/Formats.h"

#include <array>
#include <cstdint>

namespace d3d9sw {

// Interpolated outputs of a vertex shader: oT0..oT7, then oD0 and oD1.
constexpr int kTexcoordVaryings = 8;
constexpr int kColourVaryings = 2;
constexpr int kVaryings = kTexcoordVaryings + kColourVaryings;
constexpr int kColourVarying = kTexcoordVaryings;

// Lanes of a pixel quad: 0 at (x, y), 1 at (x + 1, y), 2 at (x, y + 1), 3 at (x + 1, y + 1).
constexpr int kQuadLanes = 4;

struct ClipVertex {
    Float4 position;  // clip space
    std::array<Float4, kVaryings> varyings;
};

// Which varyings the pixel shader reads, one bit per varying.
using VaryingMask = std::uint32_t;

}
