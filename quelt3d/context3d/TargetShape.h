// The shape of the surfaces a render stage draws into: size, antialiasing, depth and stencil, colour format.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace quelt3d::Context3D {

struct StateBlock;

struct TargetShape {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t antiAlias = 0;
    bool depthAndStencil = false;
    D3DFORMAT format = D3DFMT_A8R8G8B8;

    bool operator==(const TargetShape& other) const
    {
        return width == other.width && height == other.height && antiAlias == other.antiAlias
            && depthAndStencil == other.depthAndStencil && format == other.format;
    }
};

// What the state block draws into: its render-to-texture target, single-sampled in the texture's format, when one is
// set; else its back buffer, in 8-bit blue, green, red and alpha.
TargetShape ActiveTargetShape(const StateBlock& state);

}
