// The files of the scene drivers: reading named inputs whole, and writing the target as PNG or raw rows.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scene {

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes);

// Writes `rows` (top first, `width` texels each, no padding): an 8-bit RGBA PNG for A8R8G8B8 (the rows in its
// B, G, R, A byte order), the rows as they are for any other format.
bool writeTarget(const std::string& path, D3DFORMAT format, UINT width, UINT height,
                 const std::vector<std::uint8_t>& rows);

}
