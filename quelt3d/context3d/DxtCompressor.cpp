// DXT1 and DXT5 block compression: endpoints from a split along the widest channel, fixed-point indices.
#include "quelt3d/context3d/DxtCompressor.h"

#include "quelt3d/context3d/PixelPacking.h"

#include <algorithm>
#include <cstring>

namespace quelt3d::context3d {

namespace {

// Cuts an image into 4 x 4 tiles and compresses each on its own, keeping no state between them.
// For colour, colourEndpoints picks two colours, pack565 rounds them to the stored precision, and
// colourIndices places each pixel on the line between the colours unpacked again. DXT5 writes an
// alpha block first and then reuses the DXT1 path for its second half. The order of the two stored
// colours matters, since a DXT1 decoder picks its palette by comparing them.
constexpr int kChannels = 3;  // blue, green, red; alpha has a block of its own

struct Colour {
    int c[kChannels];
};

// Rounded to 5-6-5 with red in the high bits, as the block stores it.
std::uint32_t pack565(const Colour& colour)
{
    // Adding 127 before the division rounds to the nearest step: a blue of 4 gives 251 / 255 = 0,
    // and 5 gives 282 / 255 = 1.
    const std::uint32_t blue = std::uint32_t(colour.c[0] * 31 + 127) / 255;
    const std::uint32_t green = std::uint32_t(colour.c[1] * 63 + 127) / 255;
    const std::uint32_t red = std::uint32_t(colour.c[2] * 31 + 127) / 255;
    return red << 11 | green << 5 | blue;
}

Colour unpack565(std::uint32_t code)
{
    return {{Expand5(code & 0x1F), Expand6(code >> 5 & 0x3F), Expand5(code >> 11)}};
}

struct Endpoints {
    Colour first;   // the high end of the split channel
    Colour second;  // the low end
};

// Splits the pixels at the middle of the widest channel; narrow ranges keep the extremes of each group,
// wide ones the group averages.
Endpoints colourEndpoints(const std::uint8_t pixels[16][4])
{
    Colour low{{255, 255, 255}};
    Colour high{{0, 0, 0}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < kChannels; ++c) {
            low.c[c] = std::min<int>(low.c[c], pixels[i][c]);
            high.c[c] = std::max<int>(high.c[c], pixels[i][c]);
        }
    int split = 0;
    // Only a strictly wider channel takes over, so ties go to blue, then green.
    for (int c = 1; c < kChannels; ++c)
        if (high.c[c] - low.c[c] > high.c[split] - low.c[split])
            split = c;
    const int range = high.c[split] - low.c[split];
    // No channel spans more than 2 here, so a split would gain nothing and the extremes serve as
    // they are.
    if (range <= 2)
        return {high, low};

    // Kept doubled to avoid halves: with 10 and 21 the sum is 31, so 15 (30) falls in the low
    // group and 16 (32) in the high one. As the range is above 2, the lowest pixel is always in
    // one group and the highest in the other, so neither is empty.
    const int middle = low.c[split] + high.c[split];  // twice the midpoint
    Colour lowMin{{255, 255, 255}};
    Colour highMax{{0, 0, 0}};
    int sums[2][kChannels] = {};
    int counts[2] = {};
    for (int i = 0; i < 16; ++i) {
        const bool isHigh = 2 * pixels[i][split] > middle;
        ++counts[isHigh];
        for (int c = 0; c < kChannels; ++c) {
            sums[isHigh][c] += pixels[i][c];
            if (isHigh)
                highMax.c[c] = std::max<int>(highMax.c[c], pixels[i][c]);
            else
                lowMin.c[c] = std::min<int>(lowMin.c[c], pixels[i][c]);
        }
    }
    if (range < 65)
        return {highMax, lowMin};
    Endpoints averages;
    for (int c = 0; c < kChannels; ++c) {
        // Half the count is added to round the average. The counts cannot be zero, as both groups
        // hold at least one pixel.
        averages.first.c[c] = (sums[1][c] + counts[1] / 2) / counts[1];
        averages.second.c[c] = (sums[0][c] + counts[0] / 2) / counts[0];
    }
    return averages;
}

// Each pixel's position along first -> second in thirds, rounded, in 5.27 fixed point.
std::uint32_t colourIndices(const std::uint8_t pixels[16][4], const Colour& first, const Colour& second)
{
    // Maps thirds from first to second onto the block's indices: 0 is the first colour, 1 the
    // second, 2 and 3 the mixes nearer to the first and to the second.
    static constexpr std::uint32_t kOrder[4] = {0, 2, 3, 1};
    std::int64_t d[kChannels];
    std::int64_t lengthSquared = 0;
    for (int c = 0; c < kChannels; ++c) {
        d[c] = second.c[c] - first.c[c];
        lengthSquared += d[c] * d[c];
    }
    // 0x18000000 is 3 in 5.27 fixed point. The minus sign cancels the one in dot, which is
    // measured from the pixel back to first. Equal colours would divide by zero; CompressDxt1Block
    // handles equal codes before it gets here.
    const std::int64_t scale = -0x18000000 / lengthSquared;
    std::uint32_t indices = 0;
    for (int i = 0; i < 16; ++i) {
        std::int64_t dot = 0;
        for (int c = 0; c < kChannels; ++c)
            dot += d[c] * (first.c[c] - pixels[i][c]);
        // 0x4000000 is one half, for rounding. If the colours are 30 apart in one channel and a
        // pixel is 10 from first, dot is -300 and the step comes to 1, so index 2. The clamp is
        // needed because averaged endpoints leave some pixels beyond either end.
        const std::int64_t step = std::clamp<std::int64_t>((scale * dot + 0x4000000) >> 27, 0, 3);
        indices |= kOrder[step] << (2 * i);
    }
    return indices;
}

void storeColourBlock(std::uint32_t colour0, std::uint32_t colour1, std::uint32_t indices, std::uint8_t* block)
{
    Store16(block, colour0);
    Store16(block + 2, colour1);
    for (int i = 0; i < 4; ++i)
        block[4 + i] = std::uint8_t(indices >> (8 * i));
}

void compressAlpha(const std::uint8_t pixels[16][4], std::uint8_t* block)
{
    // Steps from the minimum (0) to the maximum (7) as the block's indices: 0 is alpha0, 1 alpha1, 2-7
    // the interpolations from alpha0 towards alpha1.
    static constexpr std::uint64_t kIndexOfStep[8] = {1, 7, 6, 5, 4, 3, 2, 0};
    std::uint32_t low = 255;
    std::uint32_t high = 0;
    for (int i = 0; i < 16; ++i) {
        low = std::min<std::uint32_t>(low, pixels[i][3]);
        high = std::max<std::uint32_t>(high, pixels[i][3]);
    }
    // The maximum goes first: alpha0 above alpha1 selects the mode with six interpolated values,
    // which kIndexOfStep assumes.
    block[0] = std::uint8_t(high);
    block[1] = std::uint8_t(low);
    std::uint64_t indices = 0;
    // With a single alpha value the indices stay 0, which reads alpha0, and the division below is
    // avoided.
    if (high != low) {
        // 7 steps in 12.20 fixed point, with 0x80000 as the rounding half. For a range of 0 to 255
        // the scale is 28784, so alpha 128 lands on step 4, which is index 4.
        const std::uint32_t scale = 0x700000 / (high - low);
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t step = ((pixels[i][3] - low) * scale + 0x80000) >> 20;
            indices |= kIndexOfStep[step] << (3 * i);
        }
    }
    for (int i = 0; i < 6; ++i)
        block[2 + i] = std::uint8_t(indices >> (8 * i));
}

}

std::uint64_t DxtImageSize(DxtFormat format, std::uint32_t width, std::uint32_t height)
{
    // Widened before adding 3 so that sizes near the 32-bit limit do not wrap. 5 x 5 pixels take 2
    // * 2 blocks, 32 bytes in DXT1.
    return (std::uint64_t(width) + 3) / 4 * ((std::uint64_t(height) + 3) / 4) * DxtBlockBytes(format);
}

void CompressDxt1Block(const std::uint8_t pixels[16][4], std::uint8_t* block)
{
    const Endpoints endpoints = colourEndpoints(pixels);
    std::uint32_t colour0 = pack565(endpoints.first);
    std::uint32_t colour1 = pack565(endpoints.second);
    // Once rounded, close colours can share a code. Index 0 then gives every pixel that colour and
    // stays clear of index 3, which is black in the palette DXT1 uses for equal codes.
    if (colour0 == colour1) {
        storeColourBlock(colour0, colour1, 0, block);
        return;
    }
    // Indices against the colours the decoder will see.
    std::uint32_t indices = colourIndices(pixels, unpack565(colour0), unpack565(colour1));
    // DXT1 has four colours only when colour0 is the greater code. Red sits in the high bits, so
    // the order can be reversed when the split was on another channel. Flipping the low bit of
    // each index swaps 0 with 1 and 2 with 3, so each pixel keeps its colour.
    if (colour0 < colour1) {
        std::swap(colour0, colour1);
        indices ^= 0x55555555;
    }
    storeColourBlock(colour0, colour1, indices, block);
}

void CompressDxt5Block(const std::uint8_t pixels[16][4], std::uint8_t* block)
{
    compressAlpha(pixels, block);
    CompressDxt1Block(pixels, block + 8);
}

void CompressDxtImage(DxtFormat format, const std::uint8_t* pixels, std::size_t stride, std::uint32_t width,
                      std::uint32_t height, std::uint8_t* blocks)
{
    if (width == 0 || height == 0)
        return;
    const auto compress = format == DxtFormat::dxt1 ? CompressDxt1Block : CompressDxt5Block;
    std::uint8_t tile[16][4];
    for (std::uint32_t top = 0; top < height; top += 4)
        for (std::uint32_t left = 0; left < width; left += 4) {
            for (std::uint32_t y = 0; y < 4; ++y) {
                // Clamping repeats the last row, and the column below likewise: in an image 5
                // wide, the second tile reads column 4 four times.
                const std::uint8_t* row = pixels + std::min(top + y, height - 1) * stride;
                for (std::uint32_t x = 0; x < 4; ++x)
                    std::memcpy(tile[y * 4 + x], row + std::size_t(std::min(left + x, width - 1)) * 4, 4);
            }
            compress(tile, blocks);
            blocks += DxtBlockBytes(format);
        }
}

}
