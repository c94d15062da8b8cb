// Copying uploaded pixel rows.
#include "quelt3d/context3d/TextureRows.h"

#include <cstring>

namespace quelt3d::context3d {

namespace {

// Copies pixel rows between two pitches, exchanging red and blue on request, and writes zeros
// after each row and below the last one. TextureRowsExtent tells how many bytes the destination
// needs for the same description.
void copySwappingRedAndBlue(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width)
{
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        // The buffers must not overlap: in place, this would overwrite in[0] before it is read for
        // out[2].
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
    }
}

}

std::uint64_t TextureRowsExtent(const TextureRowsCopy& copy)
{
    const std::uint64_t rows = std::uint64_t(copy.height) + copy.zeroRowsAfter;
    if (rows == 0)
        return 0;
    const std::uint64_t rowBytes = (std::uint64_t(copy.width) + copy.paddingPixels) * copy.bytesPerPixel;
    // The last row counts without its pitch: 4 rows in all, pitch 64 and 12 pixels of 4 bytes give
    // 3 * 64 + 48 = 240.
    return (rows - 1) * copy.destinationPitch + rowBytes;
}

void CopyTextureRows(const std::uint8_t* source, const TextureRowsCopy& copy, std::uint8_t* destination)
{
    const std::size_t rowBytes = std::size_t(copy.width) * copy.bytesPerPixel;
    const std::size_t paddingBytes = std::size_t(copy.paddingPixels) * copy.bytesPerPixel;
    // The flag is ignored for other pixel sizes, whose rows are copied unchanged.
    const bool swap = copy.swapRedAndBlue && copy.bytesPerPixel == 4;
    for (std::uint32_t y = 0; y < copy.height; ++y) {
        const std::uint8_t* in = source + y * copy.sourceStride;
        std::uint8_t* out = destination + y * copy.destinationPitch;
        if (swap)
            copySwappingRedAndBlue(in, out, copy.width);
        else
            std::memcpy(out, in, rowBytes);
        // Bytes between the padding and the next pitch are left untouched.
        std::memset(out + rowBytes, 0, paddingBytes);
    }
    for (std::uint32_t y = 0; y < copy.zeroRowsAfter; ++y)
        std::memset(destination + (std::size_t(copy.height) + y) * copy.destinationPitch, 0, rowBytes + paddingBytes);
}

}
