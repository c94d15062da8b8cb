// Render-target pixels widened or narrowed to the canvas's 8-bit blue, green, red, alpha.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace quelt3d::Context3D {

// Converts `count` pixels of a target format; channels the format lacks read 0. Writes nothing for a
// format that is not a target format.
void ConvertTargetRow(D3DFORMAT format, const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination);

}
