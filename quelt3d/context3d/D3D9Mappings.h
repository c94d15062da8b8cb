// Quelt3D values translated into the Direct3D 9 values the device takes.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

namespace quelt3d::Context3D {

// The device format that stores a texture format; D3DFMT_UNKNOWN for none.
D3DFORMAT deviceTextureFormat(std::int32_t format);
// Bytes of one pixel of a target format the stage renders into; 0 for another format.
std::uint32_t targetBytesPerPixel(D3DFORMAT format);

// Values outside each table map to the table's neutral entry (ONE, ALWAYS, KEEP, NONE).
D3DBLEND deviceBlendFactor(std::int32_t factor);
D3DCMPFUNC deviceCompareFunction(std::int32_t mode);
D3DSTENCILOP deviceStencilOperation(std::int32_t action);
D3DCULL deviceCullMode(std::int32_t face);
D3DTEXTUREFILTERTYPE deviceMipFilter(std::uint32_t mipFilter);
// The declaration type of a vertex buffer format (FLOAT_1 to FLOAT_4, BYTES_4 as four normalised bytes);
// D3DDECLTYPE_UNUSED for another value.
D3DDECLTYPE deviceDeclarationType(std::int32_t format);

}
