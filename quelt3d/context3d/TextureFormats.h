// What the render stage knows of each texture format: block size and bytes, rendering, sampling.
#pragma once

#include <cstdint>

namespace quelt3d::Context3D {

struct TextureFormatInfo {
    std::uint32_t bytesPerBlock;
    std::uint32_t blockSize;  // pixels along each side of a block
    bool renderable;
    std::uint8_t samplerReadMode;  // what a sampler declaration must name to read it
    std::int32_t baseFormat;
};

// The formats 1 to 15; null for any other value.
const TextureFormatInfo* textureFormatInfo(std::int32_t format);
bool isSrgbFormat(std::int32_t format);
// A format a texture can be rendered into.
bool isRenderableFormat(std::int32_t format);

}
