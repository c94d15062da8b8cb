// PVRTC 4-bit decoding from hand-built blocks: grid size, twiddled order, blending, punch-through, wrap.
#include "quelt3d/context3d/Pvrtc4Decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quelt3d::context3d {
namespace {

using Bgra = std::array<std::uint8_t, 4>;

// An opaque colour word: A = (ra, ga, ba4) with 4-bit blue, B = (rb, gb, bb); bit 0 the punch-through mode.
std::uint32_t opaqueColours(int ra, int ga, int ba4, int rb, int gb, int bb, bool punchThrough = false)
{
    // Bit 31 marks B opaque and bit 15 marks A opaque. The arguments are not masked: 5-bit
    // channels must stay within 0 to 31 and ba4 within 0 to 15, or they spill into the
    // neighbouring field.
    return 0x80000000U | std::uint32_t(rb) << 26 | std::uint32_t(gb) << 21 | std::uint32_t(bb) << 16 | 0x8000U |
           std::uint32_t(ra) << 10 | std::uint32_t(ga) << 5 | std::uint32_t(ba4) << 1 | (punchThrough ? 1 : 0);
}

// Blocks by their stored index, every pixel with the same 2-bit modulation index.
std::vector<std::uint8_t> blocks(const std::vector<std::uint32_t>& colourWords, int modulationIndex)
{
    std::uint32_t modulation = 0;
    // The index is repeated sixteen times: 1 gives 0x55555555, 2 gives 0xAAAAAAAA.
    for (int i = 0; i < 16; ++i)
        modulation |= std::uint32_t(modulationIndex) << (2 * i);
    std::vector<std::uint8_t> data;
    for (std::uint32_t colours : colourWords) {
        // A block is 8 bytes, the modulation word before the colour word, each with its lowest
        // byte first.
        for (std::uint32_t word : {modulation, colours}) {
            for (int byte = 0; byte < 4; ++byte)
                data.push_back(std::uint8_t(word >> (8 * byte)));
        }
    }
    return data;
}

std::vector<std::uint8_t> decode(const std::vector<std::uint8_t>& data, std::uint32_t width, std::uint32_t height)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    EXPECT_TRUE(DecodePvrtc4(data.data(), data.size(), pixels.data(), width, height, false));
    return pixels;
}

// Returns the bytes in stored order, blue first. Coordinates are not checked against the image.
Bgra pixel(const std::vector<std::uint8_t>& pixels, std::uint32_t width, std::uint32_t x, std::uint32_t y)
{
    const std::uint8_t* p = pixels.data() + (std::size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Colours A and B are equal in both words, so the modulation index makes no difference to blocks
// of these.
const std::uint32_t kBlack = opaqueColours(0, 0, 0, 0, 0, 0);
const std::uint32_t kWhite = opaqueColours(31, 31, 15, 31, 31, 31);

TEST(Pvrtc4Decoder, FourByFourAndEightByEightShareTheTwoByTwoGrid)
{
    // Four different A colours make a swapped neighbour visible, and index 0 selects A alone.
    const std::vector<std::uint8_t> data =
        blocks({opaqueColours(31, 0, 0, 0, 0, 0), opaqueColours(0, 31, 0, 0, 0, 0), opaqueColours(0, 0, 15, 0, 0, 0),
                kWhite},
               0);
    // A 4x4 image would fill just one block, yet it takes the 2x2 blocks of 8 bytes that 8x8
    // takes. Its pixels must equal the top-left quarter of the larger image.
    EXPECT_EQ(Pvrtc4DataSize(4, 4), 32u);
    EXPECT_EQ(Pvrtc4DataSize(8, 8), 32u);
    const std::vector<std::uint8_t> small = decode(data, 4, 4);
    const std::vector<std::uint8_t> large = decode(data, 8, 8);
    for (std::uint32_t y = 0; y < 4; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel(small, 4, x, y), pixel(large, 8, x, y)) << x << "," << y;
    }
    EXPECT_EQ(pixel(large, 8, 2, 2), (Bgra{0, 0, 255, 255}));  // the centre of block 0 is its own colour A
}

TEST(Pvrtc4Decoder, ModulationBlendsColourAIntoColourB)
{
    const std::uint32_t redToBlue = opaqueColours(31, 0, 0, 0, 0, 31);
    // Indices 0 to 3 weigh B by 0, 3, 5 and 8 eighths. The blend between blocks scales a channel
    // by 16, so full is 31 * 16 = 496, and 496 >> 6 plus 496 >> 1 is 255. At index 1 red is 310,
    // giving 4 + 155 = 159, and blue is 186, giving 2 + 93 = 95.
    const struct {
        int index;
        Bgra expected;
    } cases[] = {
        {0, {0, 0, 255, 255}},
        {1, {(31 * 16 * 3 / 8 >> 6) + (31 * 16 * 3 / 8 >> 1), 0, (31 * 16 * 5 / 8 >> 6) + (31 * 16 * 5 / 8 >> 1), 255}},
        {2, {(31 * 16 * 5 / 8 >> 6) + (31 * 16 * 5 / 8 >> 1), 0, (31 * 16 * 3 / 8 >> 6) + (31 * 16 * 3 / 8 >> 1), 255}},
        {3, {255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        // With four equal blocks the blend between them changes nothing, so the pixel chosen does
        // not matter.
        const std::vector<std::uint8_t> pixels = decode(blocks(std::vector<std::uint32_t>(4, redToBlue), c.index), 8, 8);
        EXPECT_EQ(pixel(pixels, 8, 5, 3), c.expected) << "index " << c.index;
    }
}

TEST(Pvrtc4Decoder, PunchThroughIndexTwoIsHalfwayAndTransparent)
{
    const std::uint32_t redToBlue = opaqueColours(31, 0, 0, 0, 0, 31, true);
    const std::vector<std::uint8_t> pixels = decode(blocks(std::vector<std::uint32_t>(4, redToBlue), 2), 8, 8);
    // 31 * 16 * 4 / 8 = 248, which expands to 3 + 124 = 127.
    const std::uint8_t half = (31 * 8 >> 6) + (31 * 8 >> 1);
    // Index 2 keeps the blended colour and drops only alpha to 0; index 1 below has the same
    // colour with alpha 255.
    EXPECT_EQ(pixel(pixels, 8, 1, 6), (Bgra{half, 0, half, 0}));
    const std::vector<std::uint8_t> opaque = decode(blocks(std::vector<std::uint32_t>(4, redToBlue), 1), 8, 8);
    EXPECT_EQ(pixel(opaque, 8, 1, 6), (Bgra{half, 0, half, 255}));  // index 1 weighs 4 in this mode
}

TEST(Pvrtc4Decoder, ColoursWrapAroundTheGridEdges)
{
    // Only block 0 (top-left) is white; pixels measure from the centres of the blocks around them.
    const std::vector<std::uint8_t> pixels = decode(blocks({kWhite, kBlack, kBlack, kBlack}, 0), 8, 8);
    // The weight is in sixteenths, a share of 0 to 4 across times a share of 0 to 4 down. grey(4)
    // is 124, giving 1 + 62 = 63; grey(16) is 496, giving 255.
    const auto grey = [](int weight) {
        const int scaled = 31 * weight;
        const auto value = std::uint8_t((scaled >> 6) + (scaled >> 1));
        return Bgra{value, value, value, 255};
    };
    EXPECT_EQ(pixel(pixels, 8, 2, 2), grey(16));
    EXPECT_EQ(pixel(pixels, 8, 0, 0), grey(4));  // halfway to block 0 from the far corner, both ways
    // Block centres lie at 2 and 6, and the next one after 6 is block 0 again at 10. Pixel 7 is
    // one step of four towards it on both axes: 1 * 1 = 1.
    EXPECT_EQ(pixel(pixels, 8, 7, 7), grey(1));
    // One step of four across, but level with the centre line down: 1 * 4 = 4.
    EXPECT_EQ(pixel(pixels, 8, 7, 2), grey(4));
    EXPECT_EQ(pixel(pixels, 8, 6, 6), grey(0));
}

TEST(Pvrtc4Decoder, BlocksAreStoredInTwiddledOrderOnNonSquareGrids)
{
    // (width, height, stored index -> block x, y)
    const struct {
        std::uint32_t width, height;
        // The lowest index bit is y, the next x, and so on while both sides have bits left; the
        // rest go to the longer side. Index 6, binary 110, is block (1, 2) on the 4x4 grid, but
        // (3, 0) on the 4x2 grid of 16x8 pixels.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blockOfIndex;
    } grids[] = {
        {16, 8, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}}},
        {8, 16, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}}},
        {16, 16, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3},
                  {2, 0}, {2, 1}, {3, 0}, {3, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}},
    };
    for (const auto& grid : grids) {
        for (std::size_t index = 0; index < grid.blockOfIndex.size(); ++index) {
            std::vector<std::uint32_t> words(grid.blockOfIndex.size(), kBlack);
            // One white block among black ones: its centre pixel has full green only if the
            // decoder puts this index at the expected place.
            words[index] = kWhite;
            const std::vector<std::uint8_t> pixels = decode(blocks(words, 0), grid.width, grid.height);
            const auto [bx, by] = grid.blockOfIndex[index];
            EXPECT_EQ(pixel(pixels, grid.width, bx * 4 + 2, by * 4 + 2)[1], 255)
                << grid.width << "x" << grid.height << " index " << index;
        }
    }
}

TEST(Pvrtc4Decoder, AlphaPlaneWritesGreenIntoAlphaOnlyAndShortDataIsRefused)
{
    const std::vector<std::uint8_t> data = blocks({kWhite, kBlack, kBlack, kBlack}, 0);
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 0x33);
    ASSERT_TRUE(DecodePvrtc4(data.data(), data.size(), pixels.data(), 8, 8, true));
    const std::vector<std::uint8_t> colour = decode(data, 8, 8);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Alpha is set to 0 on both sides so that only the three colour bytes are compared with
        // the 0x33 fill.
        EXPECT_EQ(Bgra({pixels[i], pixels[i + 1], pixels[i + 2], 0}), (Bgra{0x33, 0x33, 0x33, 0}));
        EXPECT_EQ(pixels[i + 3], colour[i + 1]);
    }
    std::vector<std::uint8_t> untouched(8 * 8 * 4, 0x44);
    // One byte short of the 32 is enough for a refusal, again before anything is written.
    EXPECT_FALSE(DecodePvrtc4(data.data(), data.size() - 1, untouched.data(), 8, 8, false));
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(8 * 8 * 4, 0x44));
}

}
}
