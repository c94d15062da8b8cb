// PVRTC images of 4 bits per pixel decoded to 32-bit blue, green, red, alpha pixels.
#include "quelt3d/context3d/Pvrtc4Decoder.h"

#include <algorithm>
#include <array>

namespace quelt3d::context3d {

namespace {

using Colour = std::array<int, 4>;  // red, green, blue in 5 bits, alpha in 4

struct Block {
    std::uint32_t modulation = 0;
    std::uint32_t colours = 0;
};

// Colour A: bits 1-15 of the colour word, opaque when bit 15 is set.
Colour colourA(std::uint32_t word)
{
    if (word & 0x8000)
        return {int(word >> 10 & 0x1F), int(word >> 5 & 0x1F), int((word & 0x1E) | (word >> 4 & 1)), 0xF};
    return {int((word >> 7 & 0x1E) | (word >> 11 & 1)), int((word >> 3 & 0x1E) | (word >> 7 & 1)),
            int((word << 1 & 0x1C) | (word >> 2 & 3)), int(word >> 11 & 0xE)};
}

// Colour B: bits 16-31 of the colour word, opaque when bit 31 is set.
Colour colourB(std::uint32_t word)
{
    if (word & 0x80000000U)
        return {int(word >> 26 & 0x1F), int(word >> 21 & 0x1F), int(word >> 16 & 0x1F), 0xF};
    return {int((word >> 23 & 0x1E) | (word >> 27 & 1)), int((word >> 19 & 0x1E) | (word >> 23 & 1)),
            int((word >> 15 & 0x1E) | (word >> 19 & 1)), int(word >> 27 & 0xE)};
}

// The index of block (x, y) in twiddled order: the bits of both coordinates interleaved (y in the lower
// bit of each pair) up to the smaller dimension, the rest of the larger coordinate above them.
std::uint32_t twiddle(std::uint32_t across, std::uint32_t down, std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t smaller = std::min(across, down);
    std::uint32_t index = 0;
    std::uint32_t shift = 0;
    for (std::uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
        if (y & bit)
            index |= 1U << (2 * shift);
        if (x & bit)
            index |= 2U << (2 * shift);
    }
    const std::uint32_t rest = (across < down ? y : x) >> shift;
    return index | rest << (2 * shift);
}

class Grid {
public:
    Grid(const std::uint8_t* data, std::uint32_t across, std::uint32_t down)
        : data_(data), across_(across), down_(down)
    {
    }
    std::uint32_t across() const { return across_; }
    std::uint32_t down() const { return down_; }

    // Outside a grid whose sides are not powers of two, a twiddled index can pass the data: such a block
    // reads as zeros.
    Block block(std::uint32_t x, std::uint32_t y) const
    {
        const std::uint64_t index = twiddle(across_, down_, x % across_, y % down_);
        if (index >= std::uint64_t(across_) * down_)
            return {};
        const std::uint8_t* at = data_ + index * 8;
        return {word(at), word(at + 4)};
    }

private:
    static std::uint32_t word(const std::uint8_t* at)
    {
        return at[0] | at[1] << 8 | at[2] << 16 | std::uint32_t(at[3]) << 24;
    }

    const std::uint8_t* data_;
    std::uint32_t across_;
    std::uint32_t down_;
};

// Colours A and B of a block and the eight around it (wrapping at the grid's edges): every pixel of the
// middle block lies between the centres of four of them.
class Neighbourhood {
public:
    Neighbourhood(const Grid& grid, std::uint32_t bx, std::uint32_t by)
    {
        for (std::uint32_t row = 0; row < 3; ++row) {
            for (std::uint32_t column = 0; column < 3; ++column) {
                const Block block = grid.block(bx + grid.across() + column - 1, by + grid.down() + row - 1);
                a_[row][column] = colourA(block.colours);
                b_[row][column] = colourB(block.colours);
            }
        }
    }

    // Channel values scaled by 16 for pixel (x, y), 0-3, of the middle block.
    Colour upscaledA(int x, int y) const { return upscale(a_, x, y); }
    Colour upscaledB(int x, int y) const { return upscale(b_, x, y); }

private:
    using Colours = std::array<std::array<Colour, 3>, 3>;

    // Pixels 0 and 1 lie right of the centre of the block before, 2 and 3 right of the block's own.
    static Colour upscale(const Colours& c, int x, int y)
    {
        const int column = x < 2 ? 0 : 1;
        const int row = y < 2 ? 0 : 1;
        const int fx = (x + 2) % 4;
        const int fy = (y + 2) % 4;
        const Colour& p = c[row][column];
        const Colour& q = c[row][column + 1];
        const Colour& r = c[row + 1][column];
        const Colour& s = c[row + 1][column + 1];
        Colour result;
        for (int i = 0; i < 4; ++i)
            result[i] = (4 - fy) * ((4 - fx) * p[i] + fx * q[i]) + fy * ((4 - fx) * r[i] + fx * s[i]);
        return result;
    }

    Colours a_;
    Colours b_;
};

// Weight of colour B in eighths for a pixel's 2-bit index; -4 stands for punch-through (4, alpha 0).
int modulationWeight(const Block& block, std::uint32_t x, std::uint32_t y)
{
    static constexpr int kStandard[4] = {0, 3, 5, 8};
    static constexpr int kPunchThrough[4] = {0, 4, -4, 8};
    const int index = int(block.modulation >> (2 * (y * 4 + x)) & 3);
    return (block.colours & 1) ? kPunchThrough[index] : kStandard[index];
}

// From 5 bits (colour) or 4 bits (alpha) scaled by 16 to 8 bits.
int colourByte(int scaled) { return (scaled >> 6) + (scaled >> 1); }
int alphaByte(int scaled) { return (scaled >> 4) + scaled; }

void writePixel(const Colour& a, const Colour& b, int signedWeight, bool alphaPlane, std::uint8_t* out)
{
    const int weight = signedWeight < 0 ? -signedWeight : signedWeight;
    Colour blended;
    for (int i = 0; i < 4; ++i)
        blended[i] = (a[i] * (8 - weight) + b[i] * weight) / 8;
    if (alphaPlane) {
        out[3] = std::uint8_t(colourByte(blended[1]));
        return;
    }
    out[0] = std::uint8_t(colourByte(blended[2]));
    out[1] = std::uint8_t(colourByte(blended[1]));
    out[2] = std::uint8_t(colourByte(blended[0]));
    out[3] = signedWeight < 0 ? 0 : std::uint8_t(alphaByte(blended[3]));
}

}

std::uint64_t Pvrtc4DataSize(std::uint32_t width, std::uint32_t height)
{
    return std::uint64_t(std::max<std::uint32_t>(width / 4, 2)) * std::max<std::uint32_t>(height / 4, 2) * 8;
}

bool DecodePvrtc4(const std::uint8_t* data, std::size_t length, std::uint8_t* pixels, std::uint32_t width,
                  std::uint32_t height, bool alphaPlane)
{
    if (length < Pvrtc4DataSize(width, height))
        return false;
    const Grid grid(data, std::max<std::uint32_t>(width / 4, 2), std::max<std::uint32_t>(height / 4, 2));
    for (std::uint32_t by = 0; by * 4 < height; ++by) {
        for (std::uint32_t bx = 0; bx * 4 < width; ++bx) {
            const Neighbourhood neighbourhood(grid, bx, by);
            const Block middle = grid.block(bx, by);
            for (std::uint32_t y = 0; y < 4 && by * 4 + y < height; ++y) {
                for (std::uint32_t x = 0; x < 4 && bx * 4 + x < width; ++x) {
                    std::uint8_t* out = pixels + (std::size_t(by * 4 + y) * width + bx * 4 + x) * 4;
                    writePixel(neighbourhood.upscaledA(int(x), int(y)), neighbourhood.upscaledB(int(x), int(y)),
                               modulationWeight(middle, x, y), alphaPlane, out);
                }
            }
        }
    }
    return true;
}

}
