// DXT1 and DXT5 decoding, bit for bit as libsquish decodes, blocks and whole images.
#include "platform/d3d9/DxtDecoding.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <random>
#include <vector>

namespace d3d9sw {
namespace {

// Feeds the same pseudo-random compressed bytes to this decoder and to libsquish and requires
// identical RGBA output, first block by block and then for an image whose edges cut through
// blocks. The generator here takes the low byte of each mt19937 output; the standard fixes that
// sequence, so a given seed yields the same data on each run and a failing block offset can be
// reproduced.
std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = std::uint8_t(random());
    return bytes;
}

TEST(DxtDecoding, BlocksMatchLibsquish)
{
    // Random endpoints give DXT1 both colour modes and DXT5 both alpha modes; the first block of each
    // kind repeats its endpoints, the edge between the modes.
    for (const auto& [format, flags, blockBytes] :
         {std::tuple{D3DFMT_DXT1, int(squish::kDxt1), 8}, std::tuple{D3DFMT_DXT5, int(squish::kDxt5), 16}}) {
        std::vector<std::uint8_t> data = randomBytes(std::size_t(blockBytes) * 2000, std::uint32_t(blockBytes));
        // A DXT5 block opens with 8 bytes of alpha, so its colour endpoints start at byte 8; in
        // DXT1 they start at 0.
        const int colour = blockBytes - 8;
        data[colour + 2] = data[colour];
        data[colour + 3] = data[colour + 1];
        data[1] = data[0];
        for (std::size_t offset = 0; offset < data.size(); offset += std::size_t(blockBytes)) {
            std::uint8_t ours[16][4];
            std::uint8_t theirs[64];
            if (format == D3DFMT_DXT1)
                decodeDxt1Block(data.data() + offset, ours);
            else
                decodeDxt5Block(data.data() + offset, ours);
            squish::Decompress(theirs, data.data() + offset, flags);
            // Vectors are compared so that a failure prints all 64 bytes, 16 texels of four
            // channels.
            ASSERT_EQ(std::vector<std::uint8_t>(&ours[0][0], &ours[0][0] + 64),
                      std::vector<std::uint8_t>(theirs, theirs + 64))
                << "block at " << offset;
        }
    }
}

TEST(DxtDecoding, ImagesWithPartialBlocksMatchLibsquishAndShortDataIsRefused)
{
    for (const auto& [format, flags] : {std::pair{D3DFMT_DXT1, int(squish::kDxt1)}, {D3DFMT_DXT5, int(squish::kDxt5)}}) {
        // 13 x 6 texels round up to 4 x 2 blocks, so DXT1 takes 64 bytes and DXT5 128. The output
        // has room for 13 x 6 texels only, so the decoder must drop the three extra columns and
        // two extra rows.
        const std::uint32_t width = 13;
        const std::uint32_t height = 6;
        const std::vector<std::uint8_t> data = randomBytes(dxtImageBytes(format, width, height), 9);
        EXPECT_EQ(data.size(), format == D3DFMT_DXT1 ? 4u * 2 * 8 : 4u * 2 * 16);
        std::vector<std::uint8_t> ours(width * height * 4);
        std::vector<std::uint8_t> theirs(width * height * 4);
        ASSERT_TRUE(decodeDxtImage(format, data.data(), data.size(), width, height, ours.data()));
        squish::DecompressImage(theirs.data(), int(width), int(height), data.data(), flags);
        EXPECT_EQ(ours, theirs);
        EXPECT_FALSE(decodeDxtImage(format, data.data(), data.size() - 1, width, height, ours.data()));
    }
}

}
}
