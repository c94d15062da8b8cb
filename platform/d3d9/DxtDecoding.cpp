// DXT1 and DXT5 blocks decoded to 8-bit RGBA texels, with the integer arithmetic of the common decoders.
#include "platform/d3d9/DxtDecoding.h"

#include <cstring>

namespace d3d9sw {

namespace {

// Widens each channel by repeating its top bits in the low ones, so 0 stays 0 and full scale
// reaches 255: red 31 gives 248 | 7 = 255, red 16 gives 128 | 4 = 132. The packed value is
// returned because decodeColours picks its mode by comparing the two packed endpoints.
int unpack565(const std::uint8_t* packed, std::uint8_t* colour)
{
    const int value = packed[0] | packed[1] << 8;
    const int red = value >> 11 & 0x1F;
    const int green = value >> 5 & 0x3F;
    const int blue = value & 0x1F;
    colour[0] = std::uint8_t(red << 3 | red >> 2);
    colour[1] = std::uint8_t(green << 2 | green >> 4);
    colour[2] = std::uint8_t(blue << 3 | blue >> 2);
    colour[3] = 255;
    return value;
}

void decodeColours(const std::uint8_t* block, bool threeColourMode, std::uint8_t texels[16][4])
{
    std::uint8_t codes[4][4];
    const int first = unpack565(block, codes[0]);
    const int second = unpack565(block + 2, codes[1]);
    // Equal endpoints also select the three-colour mode. DXT5 passes false, so there the endpoint
    // order has no effect.
    const bool threeColours = threeColourMode && first <= second;
    for (int i = 0; i < 3; ++i) {
        const int c = codes[0][i];
        const int d = codes[1][i];
        // The divisions truncate: 255 and 0 give 170 and 85 with four colours, 127 with three.
        codes[2][i] = std::uint8_t(threeColours ? (c + d) / 2 : (2 * c + d) / 3);
        codes[3][i] = std::uint8_t(threeColours ? 0 : (c + 2 * d) / 3);
    }
    codes[2][3] = 255;
    codes[3][3] = threeColours ? 0 : 255;
    // One byte per row of texels, two bits per texel, lowest bits first: texel 6 takes bits 4 and
    // 5 of block[5].
    for (int i = 0; i < 16; ++i)
        std::memcpy(texels[i], codes[block[4 + i / 4] >> (2 * (i % 4)) & 3], 4);
}

// Writes channel 3 only, leaving the colours that are already in the texels.
void decodeAlpha(const std::uint8_t* block, std::uint8_t texels[16][4])
{
    const int alpha0 = block[0];
    const int alpha1 = block[1];
    std::uint8_t codes[8] = {std::uint8_t(alpha0), std::uint8_t(alpha1)};
    if (alpha0 <= alpha1) {
        // Four steps between the ends, then fixed 0 and 255: ends 0 and 255 give 51, 102, 153,
        // 204.
        for (int i = 1; i < 5; ++i)
            codes[1 + i] = std::uint8_t(((5 - i) * alpha0 + i * alpha1) / 5);
        codes[6] = 0;
        codes[7] = 255;
    } else {
        // Six steps between the ends: 255 and 0 give 218 down to 36.
        for (int i = 1; i < 7; ++i)
            codes[1 + i] = std::uint8_t(((7 - i) * alpha0 + i * alpha1) / 7);
    }
    for (int group = 0; group < 2; ++group) {
        const std::uint8_t* bytes = block + 2 + 3 * group;
        // Three-bit codes straddle bytes, so eight of them are read at once from 24 bits. Texel 11
        // is code 3 of the second group, bits 9 to 11.
        const std::uint32_t bits = bytes[0] | bytes[1] << 8 | std::uint32_t(bytes[2]) << 16;
        for (int i = 0; i < 8; ++i)
            texels[group * 8 + i][3] = codes[bits >> (3 * i) & 7];
    }
}

}

void decodeDxt1Block(const std::uint8_t* block, std::uint8_t texels[16][4]) { decodeColours(block, true, texels); }

void decodeDxt5Block(const std::uint8_t* block, std::uint8_t texels[16][4])
{
    // The colours must come first: decodeColours copies whole texels and would reset alpha to 255.
    decodeColours(block + 8, false, texels);
    decodeAlpha(block, texels);
}

std::uint64_t dxtImageBytes(D3DFORMAT format, std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    // Widened before the 3 is added, so large sizes do not wrap. A 5 x 5 DXT1 image takes 2 * 2 *
    // 8 = 32 bytes.
    return (std::uint64_t(width) + 3) / 4 * ((std::uint64_t(height) + 3) / 4) * blockBytes;
}

bool decodeDxtImage(D3DFORMAT format, const std::uint8_t* data, std::size_t length, std::uint32_t width,
                    std::uint32_t height, std::uint8_t* rgba)
{
    if (length < dxtImageBytes(format, width, height))
        return false;
    const std::size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
    const std::uint32_t across = (width + 3) / 4;
    std::uint8_t texels[16][4];
    for (std::uint32_t by = 0; by < height; by += 4) {
        for (std::uint32_t bx = 0; bx < width; bx += 4) {
            // Block rows follow each other without padding here, unlike the pitched images of
            // Formats.cpp.
            const std::uint8_t* block = data + (std::size_t(by / 4) * across + bx / 4) * blockBytes;
            if (format == D3DFMT_DXT1)
                decodeDxt1Block(block, texels);
            else
                decodeDxt5Block(block, texels);
            // Blocks at the right and bottom edges are clipped: with width 5, the second block
            // gives only its first column.
            for (std::uint32_t y = by; y < by + 4 && y < height; ++y) {
                for (std::uint32_t x = bx; x < bx + 4 && x < width; ++x)
                    std::memcpy(rgba + (std::size_t(y) * width + x) * 4, texels[(y - by) * 4 + x - bx], 4);
            }
        }
    }
    return true;
}

}
