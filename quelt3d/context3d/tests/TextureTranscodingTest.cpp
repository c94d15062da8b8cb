// Transcoding recorded ETC1 and PVRTC uploads: what they decode to and the sizes and lengths they refuse.
#include "quelt3d/context3d/Etc1Decoder.h"
#include "quelt3d/context3d/TextureTranscoding.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quelt3d::context3d {
namespace {

std::vector<std::uint8_t> randomBytes(std::size_t count)
{
    // The fixed seed gives the same bytes on every run, so a failure can be reproduced.
    std::mt19937 random(9);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& byte : bytes)
        byte = std::uint8_t(random());
    return bytes;
}

TEST(TranscodeTexture, DecodesWhatTheDecodersDecode)
{
    // Neither side is a multiple of 4, so blocks at the right and bottom edges are partly used: 3
    // x 2 blocks of 8 bytes, 48 in all, decode to 10 x 6 pixels of 4 bytes.
    const std::vector<std::uint8_t> data = randomBytes(Etc1DataSize(10, 6));
    std::vector<std::uint8_t> expected(10 * 6 * 4);
    ASSERT_TRUE(DecodeEtc1(data.data(), data.size(), expected.data(), 10, 6, false));
    // Starts empty, so the transcoder has to size it; the comparison below checks the length along
    // with the contents.
    std::vector<std::uint8_t> pixels;
    ASSERT_EQ(TranscodeTexture(CompressedData::etc1, data.data(), std::int64_t(data.size()), 10, 6, false, pixels), 0);
    EXPECT_EQ(pixels, expected);
}

TEST(TranscodeTexture, RefusesBadSizesShortDataAndUnknownFormats)
{
    // ETC1 needs ceil(w / 4) * ceil(h / 4) * 8 bytes, PVRTC max(w / 4, 2) * max(h / 4, 2) * 8.
    const std::vector<std::uint8_t> data = randomBytes(16384);
    struct Case {
        CompressedData format;
        std::int64_t length, width, height;
        int code;
    };
    // Lengths come in pairs around the exact need. ETC1 at 5 x 5 takes 2 x 2 blocks, so 32 bytes
    // pass and 31 fail; PVRTC at 1 x 1 still needs the minimum of 2 x 2 blocks, also 32. The
    // widest accepted side, 8192, needs 2048 blocks, which is the whole 16384-byte buffer.
    const Case cases[] = {
        {CompressedData::etc1, 8, 4, 4, 0},
        {CompressedData::etc1, 7, 4, 4, transcodingFailed},
        {CompressedData::etc1, 32, 5, 5, 0},
        {CompressedData::etc1, 31, 5, 5, transcodingFailed},
        {CompressedData::pvrtc4, 32, 1, 1, 0},
        {CompressedData::pvrtc4, 31, 4, 4, transcodingFailed},
        {CompressedData::pvrtc4, 48, 12, 8, 0},
        {CompressedData::pvrtc4, 47, 12, 8, transcodingFailed},
        {CompressedData::etc1, 4096, 0, 4, transcodingFailed},
        {CompressedData::etc1, 4096, 4, -4, transcodingFailed},
        {CompressedData::etc1, 4096, 8193, 1, transcodingFailed},
        {CompressedData::pvrtc4, 4096, 1, 0x100000004, transcodingFailed},  // 4 in 32 bits
        {CompressedData::etc1, -1, 4, 4, transcodingFailed},
        {CompressedData::none, 4096, 4, 4, transcodingFailed},
        {CompressedData(7), 4096, 4, 4, transcodingFailed},
        {CompressedData::etc1, 16384, 8192, 4, 0},
        {CompressedData::etc1, 16383, 8192, 4, transcodingFailed},
    };
    for (const Case& c : cases) {
        // A recognisable old value: a refused call must leave the caller's vector as it was,
        // neither resized nor cleared.
        std::vector<std::uint8_t> pixels(4, 0xEE);
        EXPECT_EQ(TranscodeTexture(c.format, data.data(), c.length, c.width, c.height, false, pixels), c.code)
            << int(c.format) << " " << c.length << " " << c.width << "x" << c.height;
        if (c.code != 0) {
            EXPECT_EQ(pixels, std::vector<std::uint8_t>(4, 0xEE));
        }
    }
}

}
}
