// Uploaded pixel rows copied into device memory, with padding and trailing zero rows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt3d::context3d {

struct TextureRowsCopy {
    std::uint32_t bytesPerPixel;
    std::size_t sourceStride;
    std::size_t destinationPitch;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t paddingPixels;  // zero pixels after each row
    std::uint32_t zeroRowsAfter;  // zero rows of width + padding pixels after the last row
    bool swapRedAndBlue;          // exchanges bytes 0 and 2 of each 32-bit pixel
};

// The bytes the copy writes at the destination: its last row ends there.
std::uint64_t TextureRowsExtent(const TextureRowsCopy& copy);

// Copies `height` rows of `width` pixels. The caller provides the source's rows and TextureRowsExtent
// bytes at the destination, and a pitch at least (width + padding) pixels wide.
void CopyTextureRows(const std::uint8_t* source, const TextureRowsCopy& copy, std::uint8_t* destination);

}
