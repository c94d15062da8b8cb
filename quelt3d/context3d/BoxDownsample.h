// The 2 x 2 box filter that makes the next mip level from the one above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelt3d::context3d {

// How source pixels are stored; output pixels are always 32-bit blue, green, red, alpha.
enum BoxPixelKind : int {
    boxPalette8 = 3,  // 8-bit indices into a palette of 256 32-bit pixels
    boxPacked1555 = 4,  // 16-bit 1-5-5-5; the output alpha is 255
    boxPixel32 = 5,
};

struct BoxSource {
    const std::uint8_t* pixels;
    std::size_t pitch;
    std::uint32_t width;  // reads past the last column or row repeat it
    std::uint32_t height;
    const std::uint8_t* palette;  // for boxPalette8: 256 entries of 4 bytes
};

// Destination pixels [left, right) x [top, bottom), each the average of source pixels 2x..2x+1, 2y..2y+1.
struct BoxRectangle {
    std::uint32_t left;
    std::uint32_t top;
    std::uint32_t right;
    std::uint32_t bottom;
};

// Writes one destination pixel per 2 x 2 source pixels inside the rectangle; kinds other than 3, 4 and
// 5, an empty source or a palette kind without palette write nothing.
void BoxDownsample(const BoxSource& source, int kind, std::uint8_t* destination, std::size_t destinationPitch,
                   const BoxRectangle& rectangle);

// The 32-bit pixels of one level, copied out of its rows so that they outlive the lock that gave them.
class LevelPixels {
public:
    LevelPixels() = default;
    LevelPixels(const std::uint8_t* rows, std::int64_t pitch, std::uint32_t width, std::uint32_t height);
    // Writes the level below (width x height pixels, rows `pitch` apart), each pixel the box of four of these.
    void halveInto(std::uint8_t* rows, std::int64_t pitch, std::uint32_t width, std::uint32_t height) const;

private:
    std::vector<std::uint8_t> pixels_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}
