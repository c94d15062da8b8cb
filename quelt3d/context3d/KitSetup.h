// How the software render stage asks the kit for vertex elements and sampling.
#pragma once

#include "quelt3d/context3d/Resources.h"

#include "platform/d3d9/kit/Apex.h"

#include <cstdint>
#include <optional>

namespace quelt3d::Context3D {

// The element type of a vertex buffer format: 32, 48 and 64 two to four floats, 65 four bytes, anything else one
// float.
APEX::ElementType KitElementType(std::int32_t format);

// How a sampler reads `texture` under the program's sampler operand (the state block's sampler word): nothing
// unless the operand is a sampler of the texture's dimension.
std::optional<APEX::Sampler> KitSampler(const BaseTexture& texture, std::uint64_t samplerWord);

}
