// DXT1 and DXT5 blocks decoded to 8-bit RGBA texels, with the integer arithmetic of the common decoders.
#pragma once

#include "platform/d3d9/D3D9Types.h"

#include <cstddef>
#include <cstdint>

namespace d3d9sw {

// texels[y * 4 + x] = {r, g, b, a}. DXT1 has a three-colour mode with transparent black when the first
// colour is not above the second; the colour half of DXT5 always has four colours.
void decodeDxt1Block(const std::uint8_t* block, std::uint8_t texels[16][4]);
void decodeDxt5Block(const std::uint8_t* block, std::uint8_t texels[16][4]);

// The bytes an image of DXT1 or DXT5 blocks takes: ceil(width / 4) * ceil(height / 4) blocks.
std::uint64_t dxtImageBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height);

// Decodes width x height texels into packed RGBA rows; false, writing nothing, when `length` is short.
bool decodeDxtImage(D3DFORMAT format, const std::uint8_t* data, std::size_t length, std::uint32_t width,
                    std::uint32_t height, std::uint8_t* rgba);

}
