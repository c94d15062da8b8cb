// ETC1 decoding: bit for bit as Android's libETC1 decodes, the partial blocks and the alpha plane.
#include "quelt3d/context3d/Etc1Decoder.h"

#include <etc1.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quelt3d::context3d {
namespace {

// Blocks from a generator with a fixed seed, or one built by hand, go through DecodeEtc1, and the
// pixels are compared with libETC1's decoding of the same bytes. Because std::mt19937 yields the
// same sequence everywhere, a failing block can be reproduced from its seed. DecodeEtc1 writes
// blue, green, red, alpha, while libETC1 writes RGB, so referenceDecode reorders the reference
// before the comparison. Where equal pixels would prove too little, prefilled buffers show which
// bytes the decoder left alone.
std::vector<std::uint8_t> randomBlocks(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    // An ETC1 block is 8 bytes for 4x4 pixels.
    std::vector<std::uint8_t> bytes(count * 8);
    for (std::uint8_t& byte : bytes)
        byte = std::uint8_t(random());
    return bytes;
}

// libETC1's RGB rows as blue, green, red, alpha 255.
std::vector<std::uint8_t> referenceDecode(const std::vector<std::uint8_t>& blocks, std::uint32_t width,
                                          std::uint32_t height)
{
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    // Zero is libETC1's success code. EXPECT is used because ASSERT cannot return from a function
    // that has a result.
    EXPECT_EQ(etc1_decode_image(blocks.data(), rgb.data(), width, height, 3, width * 3), 0);
    std::vector<std::uint8_t> bgra;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        bgra.insert(bgra.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 255});
    return bgra;
}

TEST(Etc1Decoder, MatchesLibEtc1OnRandomBlocks)
{
    // Random blocks cover both modes and both flips; odd sizes cover the partial blocks.
    for (const auto& [width, height] : {std::pair{64u, 64u}, {13u, 7u}, {1u, 1u}, {6u, 6u}}) {
        // libETC1 reads whole blocks, so 13x7 takes 4x2 of them: 64 bytes, 8 blocks.
        const std::vector<std::uint8_t> blocks = randomBlocks(Etc1DataSize(width, height) / 8, width * 31 + height);
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
        ASSERT_TRUE(DecodeEtc1(blocks.data(), blocks.size(), pixels.data(), width, height, false));
        EXPECT_EQ(pixels, referenceDecode(blocks, width, height)) << width << "x" << height;
    }
}

TEST(Etc1Decoder, DifferentialDeltaWrapsModulo32BeforeExpansion)
{
    // Differential mode, red base 2 with delta -4, table 0, every pixel index 0 (+2).
    const std::vector<std::uint8_t> block = {2 << 3 | 4, 0, 0, 0x02, 0, 0, 0, 0};
    std::vector<std::uint8_t> pixels(16 * 4);
    ASSERT_TRUE(DecodeEtc1(block.data(), block.size(), pixels.data(), 4, 4, false));
    // Byte 2 of a pixel is red. Five bits expand as 2 << 3 | 2 >> 2 = 16.
    EXPECT_EQ(pixels[2], 16 + 2);          // left half: 2 expanded to 16, plus 2
    // 2 - 4 = -2 wraps to 30, and 30 << 3 | 30 >> 2 = 247. Clamping the sum to 0 would give 2 here
    // instead of 249.
    EXPECT_EQ(pixels[3 * 4 + 2], 247 + 2);  // right half: 30 expanded to 247, plus 2
    EXPECT_EQ(pixels, referenceDecode(block, 4, 4));
}

TEST(Etc1Decoder, SixBySixWritesExactly36Pixels)
{
    const std::vector<std::uint8_t> blocks = randomBlocks(4, 7);
    // The image takes 144 bytes, but its 2x2 blocks hold 64 pixels. The 64 guard bytes behind it
    // catch pixels written past the end.
    std::vector<std::uint8_t> pixels(36 * 4 + 64, 0xAB);
    ASSERT_TRUE(DecodeEtc1(blocks.data(), blocks.size(), pixels.data(), 6, 6, false));
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 36 * 4, pixels.end()), std::vector<std::uint8_t>(64, 0xAB));
}

TEST(Etc1Decoder, AlphaPlaneWritesGreenIntoAlphaOnly)
{
    const std::vector<std::uint8_t> colour = randomBlocks(16, 1);
    const std::vector<std::uint8_t> alpha = randomBlocks(16, 2);
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    ASSERT_TRUE(DecodeEtc1(colour.data(), colour.size(), pixels.data(), 16, 16, false));
    const std::vector<std::uint8_t> colourOnly = pixels;
    // The second pass runs over the finished colour image, so a stray write to blue, green or red
    // shows against colourOnly.
    ASSERT_TRUE(DecodeEtc1(alpha.data(), alpha.size(), pixels.data(), 16, 16, true));
    const std::vector<std::uint8_t> alphaImage = referenceDecode(alpha, 16, 16);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + i, pixels.begin() + i + 3),
                  std::vector<std::uint8_t>(colourOnly.begin() + i, colourOnly.begin() + i + 3));
        // Green is byte 1 of the reference pixel.
        EXPECT_EQ(pixels[i + 3], alphaImage[i + 1]);
    }
}

TEST(Etc1Decoder, ShortDataIsRefusedUntouched)
{
    const std::vector<std::uint8_t> blocks = randomBlocks(3, 3);  // 8x8 needs four
    std::vector<std::uint8_t> pixels(64 * 4, 0x5A);
    // 24 bytes arrive where 32 are needed. The size has to be checked before the first pixel is
    // written for the buffer to stay 0x5A.
    EXPECT_FALSE(DecodeEtc1(blocks.data(), blocks.size(), pixels.data(), 8, 8, false));
    EXPECT_EQ(pixels, std::vector<std::uint8_t>(64 * 4, 0x5A));
    EXPECT_EQ(Etc1DataSize(8192, 8192), 8192ull * 8192 / 2);
}

}
}
