// Upload data converted to device formats: the packed 16-bit formats both ways, DXT compression, bad sources.
#include "quelt3d/context3d/DxtCompressor.h"
#include "quelt3d/context3d/TextureConversion.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelt3d::context3d {
namespace {

constexpr std::int32_t kBgra32 = 1, kDxt1 = 6, kDxt5 = 8, kBgr565 = 9, kBgra4444 = 10, kBgra32Srgb = 11,
                       kDxt1Srgb = 12, kFloat = 4;

using Bytes = std::vector<std::uint8_t>;

Bytes convertOne(std::int32_t from, std::int32_t to, const Bytes& pixel)
{
    const std::optional<ConvertedTexture> out = ConvertTextureData(pixel.data(), pixel.size(), from, pixel.size(), 1, 1, to);
    return out ? out->data : Bytes{};
}

TEST(TextureConversion, PackedSixteenBitPixelsConvertBothWays)
{
    struct Case {
        std::int32_t from, to;
        Bytes in, out;
    };
    const Case cases[] = {
        // 5-6-5: red 0x1F, green 0x20, blue 0x01 expand by repeating their high bits; alpha 255.
        {kBgr565, kBgra32, {0x01, 0xFC}, {0x08, 0x82, 0xFF, 0xFF}},
        {kBgr565, kBgra32, {0x00, 0x00}, {0x00, 0x00, 0x00, 0xFF}},
        {kBgr565, kBgra32, {0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}},
        // 4-4-4-4 (alpha high, blue low): each nibble becomes the high nibble, the low nibble 0.
        {kBgra4444, kBgra32, {0x21, 0xF3}, {0x10, 0x20, 0x30, 0xF0}},
        {kBgra4444, kBgra32, {0xFF, 0xFF}, {0xF0, 0xF0, 0xF0, 0xF0}},
        // Back to 16 bits by truncation.
        {kBgra32, kBgr565, {0x0F, 0x83, 0xFF, 0x00}, {0x01, 0xFC}},
        {kBgra32, kBgr565, {0x07, 0x03, 0x07, 0xFF}, {0x00, 0x00}},
        {kBgra32, kBgra4444, {0x1F, 0x2F, 0x3F, 0xFF}, {0x21, 0xF3}},
        {kBgra32Srgb, kBgra4444, {0x1F, 0x2F, 0x3F, 0xFF}, {0x21, 0xF3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertOne(c.from, c.to, c.in), c.out) << c.from << " -> " << c.to;
}

TEST(TextureConversion, OnlyTheTableFormatPairsConvert)
{
    struct Case {
        std::int32_t from, to;
        bool applies;
    };
    const Case cases[] = {
        {kBgra32, kDxt1, true},  {kBgra32, kDxt5, true},      {kBgra32Srgb, kDxt1Srgb, true},
        {kBgr565, kBgra32, true}, {kBgra4444, kBgra32, true}, {kBgra32, kBgr565, true},
        {kBgra32, kBgra4444, true}, {kBgra32, kBgra32, false}, {kDxt1, kBgra32, false},
        {kBgr565, kBgra4444, false}, {kFloat, kBgra32, false}, {0, kBgra32, false}, {kBgra32, 16, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextureConversionApplies(c.from, c.to), c.applies) << c.from << " -> " << c.to;
        const Bytes pixels(64, 0x55);
        EXPECT_EQ(ConvertTextureData(pixels.data(), pixels.size(), c.from, 16, 4, 4, c.to).has_value(), c.applies)
            << c.from << " -> " << c.to;
    }
}

TEST(TextureConversion, CompressionUsesBlockRowPitchAndTheSourceStride)
{
    // 6 x 5 pixels at a stride of 32 bytes (8 pixels): the two pixels past each row must not count.
    Bytes source(32 * 5, 0);
    for (std::size_t y = 0; y < 5; ++y)
        for (std::size_t x = 6; x < 8; ++x)
            source[y * 32 + x * 4 + 2] = 0xFF;
    Bytes packed;
    for (std::size_t y = 0; y < 5; ++y)
        packed.insert(packed.end(), source.begin() + y * 32, source.begin() + y * 32 + 24);
    for (const auto& [format, blockBytes] : {std::pair{kDxt1, 8u}, {kDxt5, 16u}}) {
        const std::optional<ConvertedTexture> out = ConvertTextureData(source.data(), source.size(), kBgra32, 32, 6, 5, format);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->pitch, 2 * blockBytes);
        const DxtFormat dxt = format == kDxt1 ? DxtFormat::dxt1 : DxtFormat::dxt5;
        Bytes expected(DxtImageSize(dxt, 6, 5));
        CompressDxtImage(dxt, packed.data(), 24, 6, 5, expected.data());
        EXPECT_EQ(out->data, expected);
    }
}

TEST(TextureConversion, SourcesThatDoNotHoldTheirRowsConvertNothing)
{
    const Bytes pixels(128, 0x55);
    struct Case {
        std::size_t length, stride;
        std::uint32_t width, height;
        bool converts;
    };
    const Case cases[] = {
        {64, 16, 4, 4, true},
        {63, 16, 4, 4, false},                 // the last row is one byte short
        {76, 20, 4, 4, true},                  // the last row needs no padding after it
        {75, 20, 4, 4, false},
        {64, 12, 4, 4, false},                 // a stride narrower than a row
        {64, 16, 0xFFFFFFFF, 4, false},        // a huge width
        {64, 16, 4, 0xFFFFFFFF, false},        // a huge height
        {64, SIZE_MAX / 2, 4, 4, false},       // rows beyond the address space
        {0, 0, 0, 0, true},                    // nothing to convert
        {0, 0, 0xFFFFFFFF, 0, true},
    };
    for (const Case& c : cases) {
        for (const std::int32_t to : {kBgr565, kDxt5}) {
            const std::optional<ConvertedTexture> out =
                ConvertTextureData(pixels.data(), c.length, kBgra32, c.stride, c.width, c.height, to);
            EXPECT_EQ(out.has_value(), c.converts) << c.length << " " << c.stride << " " << c.width << "x" << c.height;
        }
    }
}

}
}
