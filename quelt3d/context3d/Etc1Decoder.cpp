// ETC1 images decoded to 32-bit blue, green, red, alpha pixels.
#include "quelt3d/context3d/Etc1Decoder.h"

#include <algorithm>
#include <array>

namespace quelt3d::context3d {

namespace {

// Decodes one 8-byte block at a time: the upper half holds two base colours, two modifier tables
// and two flags, the lower half a 2-bit index per pixel. Each pixel is the base of its sub-block
// plus one modifier, the same for all channels, clamped to a byte. DecodeEtc1 checks the length
// once, so decodeBlock reads without further tests. To combine a colour image and an alpha image,
// decode the colour first, because that pass sets alpha to 255.
constexpr int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// The 3-bit codes read as signed numbers: 4 is -4 and 7 is -1.
constexpr int kDeltas[8] = {0, 1, 2, 3, -4, -3, -2, -1};

using Rgb = std::array<int, 3>;  // red, green, blue

// Repeats the top bits at the bottom so that the full range is reached: 31 becomes 248 | 7 = 255.
int expand5(int value) { return value << 3 | value >> 2; }

// The base colours of both sub-blocks from the upper 32 bits of a block.
void baseColours(std::uint32_t high, Rgb& first, Rgb& second)
{
    const bool differential = high & 2;
    for (int c = 0; c < 3; ++c) {
        const int byte = int(high >> (24 - 8 * c) & 0xFF);
        if (differential) {
            // Five bits of base and three of delta; the second colour is the base plus the delta,
            // cut to 5 bits before it is expanded.
            const int base = byte >> 3;
            first[c] = expand5(base);
            second[c] = expand5((base + kDeltas[byte & 7]) & 0x1F);
        } else {
            // Times 17 repeats the four bits, so 15 becomes 255.
            first[c] = (byte >> 4) * 17;
            second[c] = (byte & 0xF) * 17;
        }
    }
}

std::uint8_t clampByte(int value) { return std::uint8_t(std::clamp(value, 0, 255)); }

void decodeBlock(const std::uint8_t* block, std::uint8_t* pixels, std::uint32_t width, std::uint32_t height,
                 std::uint32_t left, std::uint32_t top, bool alphaPlane)
{
    const std::uint32_t high = std::uint32_t(block[0]) << 24 | block[1] << 16 | block[2] << 8 | block[3];
    const std::uint32_t low = std::uint32_t(block[4]) << 24 | block[5] << 16 | block[6] << 8 | block[7];
    Rgb bases[2];
    baseColours(high, bases[0], bases[1]);
    const int tables[2] = {int(high >> 5 & 7), int(high >> 2 & 7)};
    const bool flipped = high & 1;
    // The bounds drop the pixels of edge blocks that lie outside the image, so nothing is written
    // past a row or the last line.
    for (std::uint32_t y = 0; y < 4 && top + y < height; ++y) {
        for (std::uint32_t x = 0; x < 4 && left + x < width; ++x) {
            // Indices run down the columns: x 1, y 2 uses bit 6, and bit 22 for the upper half of
            // its index.
            const std::uint32_t bit = x * 4 + y;
            const int index = int(low >> (bit + 16) & 1) << 1 | int(low >> bit & 1);
            // Flipped blocks are split into top and bottom halves, others into left and right.
            const int sub = flipped ? y >= 2 : x >= 2;
            const int magnitude = kModifiers[tables[sub]][index & 1];
            // The low index bit picks the small or large modifier, the high bit makes it negative.
            const int modifier = index & 2 ? -magnitude : magnitude;
            std::uint8_t* out = pixels + (std::size_t(top + y) * width + left + x) * 4;
            const Rgb& base = bases[sub];
            if (alphaPlane) {
                out[3] = clampByte(base[1] + modifier);
                continue;
            }
            out[0] = clampByte(base[2] + modifier);
            out[1] = clampByte(base[1] + modifier);
            out[2] = clampByte(base[0] + modifier);
            out[3] = 255;
        }
    }
}

}

std::uint64_t Etc1DataSize(std::uint32_t width, std::uint32_t height)
{
    return (std::uint64_t(width) + 3) / 4 * ((std::uint64_t(height) + 3) / 4) * 8;
}

bool DecodeEtc1(const std::uint8_t* blocks, std::size_t length, std::uint8_t* pixels, std::uint32_t width,
                std::uint32_t height, bool alphaPlane)
{
    if (length < Etc1DataSize(width, height))
        return false;
    const std::uint8_t* block = blocks;
    for (std::uint32_t top = 0; top < height; top += 4) {
        // Partial blocks at the edges are stored whole, so the source moves on 8 bytes for each of
        // them too.
        for (std::uint32_t left = 0; left < width; left += 4, block += 8)
            decodeBlock(block, pixels, width, height, left, top, alphaPlane);
    }
    return true;
}

}
