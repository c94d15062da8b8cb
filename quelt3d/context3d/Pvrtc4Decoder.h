// PVRTC images of 4 bits per pixel decoded to 32-bit blue, green, red, alpha pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt3d::context3d {

// Bytes of a PVRTC 4-bit image: 8 bytes per block of a grid of max(width / 4, 2) x max(height / 4, 2).
std::uint64_t Pvrtc4DataSize(std::uint32_t width, std::uint32_t height);

// Decodes the image into `pixels` (width x height, 4 bytes each, rows packed); the grid wraps at its
// edges. In alpha-plane mode only each pixel's alpha byte is written, with the decoded green. False,
// writing nothing, when `length` is shorter than Pvrtc4DataSize.
bool DecodePvrtc4(const std::uint8_t* data, std::size_t length, std::uint8_t* pixels, std::uint32_t width,
                  std::uint32_t height, bool alphaPlane);

}
