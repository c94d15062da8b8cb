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

// Colours A and B of the four blocks whose centres surround a pixel, kept while the pixel stays among them.
class Neighbourhood {
public:
    explicit Neighbourhood(const Grid& grid) : grid_(grid) {}

    void moveTo(std::uint32_t x, std::uint32_t y)
    {
        if (valid_ && x == x_ && y == y_)
            return;
        for (int i = 0; i < 4; ++i) {
            const Block block = grid_.block(x + (i & 1), y + (i >> 1));
            a_[i] = colourA(block.colours);
            b_[i] = colourB(block.colours);
        }
        x_ = x;
        y_ = y;
        valid_ = true;
    }

    // Channel values scaled by 16 at offset (fx, fy), 0-3, from the top-left block's centre.
    Colour upscaledA(int fx, int fy) const { return upscale(a_, fx, fy); }
    Colour upscaledB(int fx, int fy) const { return upscale(b_, fx, fy); }

private:
    static Colour upscale(const std::array<Colour, 4>& c, int fx, int fy)
    {
        Colour result;
        for (int i = 0; i < 4; ++i)
            result[i] = (4 - fy) * ((4 - fx) * c[0][i] + fx * c[1][i]) + fy * ((4 - fx) * c[2][i] + fx * c[3][i]);
        return result;
    }

    const Grid& grid_;
    bool valid_ = false;
    std::uint32_t x_ = 0;
    std::uint32_t y_ = 0;
    std::array<Colour, 4> a_;
    std::array<Colour, 4> b_;
};

// Weight of colour B in eighths for a pixel's 2-bit index; -4 stands for punch-through (4, alpha 0).
int modulationWeight(const Block& block, std::uint32_t px, std::uint32_t py)
{
    static constexpr int kStandard[4] = {0, 3, 5, 8};
    static constexpr int kPunchThrough[4] = {0, 4, -4, 8};
    const int index = int(block.modulation >> (2 * ((py % 4) * 4 + px % 4)) & 3);
    return (block.colours & 1) ? kPunchThrough[index] : kStandard[index];
}

// From 5 bits (colour) or 4 bits (alpha) scaled by 16 to 8 bits.
int colourByte(int scaled) { return (scaled >> 6) + (scaled >> 1); }
int alphaByte(int scaled) { return (scaled >> 4) + scaled; }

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
    const std::uint32_t gridWidth = grid.across() * 4;
    const std::uint32_t gridHeight = grid.down() * 4;
    Neighbourhood neighbourhood(grid);
    for (std::uint32_t py = 0; py < height; ++py) {
        // Measured from the centre of the block above-left, wrapping around the grid.
        const std::uint32_t v = (py % gridHeight + gridHeight - 2) % gridHeight;
        for (std::uint32_t px = 0; px < width; ++px) {
            const std::uint32_t u = (px % gridWidth + gridWidth - 2) % gridWidth;
            neighbourhood.moveTo(u / 4, v / 4);
            const Colour a = neighbourhood.upscaledA(int(u % 4), int(v % 4));
            const Colour b = neighbourhood.upscaledB(int(u % 4), int(v % 4));
            const int signedWeight = modulationWeight(grid.block(px / 4, py / 4), px, py);
            const int weight = signedWeight < 0 ? -signedWeight : signedWeight;
            Colour blended;
            for (int i = 0; i < 4; ++i)
                blended[i] = (a[i] * (8 - weight) + b[i] * weight) / 8;
            std::uint8_t* out = pixels + (std::size_t(py) * width + px) * 4;
            if (alphaPlane) {
                out[3] = std::uint8_t(colourByte(blended[1]));
                continue;
            }
            out[0] = std::uint8_t(colourByte(blended[2]));
            out[1] = std::uint8_t(colourByte(blended[1]));
            out[2] = std::uint8_t(colourByte(blended[0]));
            out[3] = signedWeight < 0 ? 0 : std::uint8_t(alphaByte(blended[3]));
        }
    }
    return true;
}

}
