// Rebuilding a texture's mip levels from level 0: device copies halving each level, or the software box filter.
#pragma once

#include "platform/d3d9/D3D9.h"

#include <cstdint>
#include <functional>

namespace quelt3d::Context3D {

// The surface of one level (a new reference), or null.
using LevelSurface = std::function<IDirect3DSurface9*(std::uint32_t level)>;

// Device copies with a point filter; false when one is refused.
bool RebuildMipsByCopies(IDirect3DDevice9& device, std::uint32_t levels, const LevelSurface& surfaceOf);
// The 2 x 2 box filter on 32-bit pixels; false for another format or when a device call fails.
bool RebuildMipsInSoftware(IDirect3DDevice9& device, std::uint32_t levels, const LevelSurface& surfaceOf);

}
