// DXT1 and DXT5 block compression of 32-bit blue, green, red, alpha pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt3d::context3d {

enum class DxtFormat { dxt1, dxt5 };

constexpr std::uint32_t DxtBlockBytes(DxtFormat format) { return format == DxtFormat::dxt1 ? 8 : 16; }

// Bytes of a compressed image: one block per 4 x 4 pixels, partial blocks rounded up.
std::uint64_t DxtImageSize(DxtFormat format, std::uint32_t width, std::uint32_t height);

// One block of 16 pixels (row by row, 4 bytes each) into 8 bytes of colour; DXT1 ignores alpha.
void CompressDxt1Block(const std::uint8_t pixels[16][4], std::uint8_t* block);
// One block into 8 bytes of alpha followed by 8 bytes of colour.
void CompressDxt5Block(const std::uint8_t pixels[16][4], std::uint8_t* block);

// Compresses width x height pixels (rows `stride` bytes apart) into blocks in row order, DxtImageSize
// bytes at `blocks`. Blocks that reach past the image repeat its last column and row.
void CompressDxtImage(DxtFormat format, const std::uint8_t* pixels, std::size_t stride, std::uint32_t width,
                      std::uint32_t height, std::uint8_t* blocks);

}
