// ETC1 images decoded to 32-bit blue, green, red, alpha pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt3d::context3d {

// Bytes of an ETC1 image: one 8-byte block per 4 x 4 pixels, partial blocks rounded up.
std::uint64_t Etc1DataSize(std::uint32_t width, std::uint32_t height);

// Decodes the blocks in row order into `pixels` (width x height, 4 bytes each, rows packed). In
// alpha-plane mode only each pixel's alpha byte is written, with the decoded green; otherwise alpha is
// 255. False, writing nothing, when `length` is shorter than Etc1DataSize.
bool DecodeEtc1(const std::uint8_t* blocks, std::size_t length, std::uint8_t* pixels, std::uint32_t width,
                std::uint32_t height, bool alphaPlane);

}
