// Float render-target pixels narrowed to the canvas's 8-bit blue, green, red, alpha.
#include "quelt3d/context3d/TargetPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace quelt3d::Context3D {
namespace {

using Bgra = std::array<std::uint8_t, 4>;

// Rows of render-target pixels are converted and compared byte by byte with the expected blue,
// green, red, alpha. This helper converts a single pixel from a buffer of exactly the given size,
// into an output preset to 1, 2, 3, 4 so that a conversion that writes nothing can be recognised.
// The opaque variant is tested on whole rows, against the plain result with each alpha set to 255.
Bgra convert(D3DFORMAT format, const void* pixel, std::size_t bytes)
{
    std::vector<std::uint8_t> source(bytes);
    std::memcpy(source.data(), pixel, bytes);
    Bgra out{1, 2, 3, 4};
    ConvertTargetRow(format, source.data(), 1, out.data());
    return out;
}

TEST(TargetPixels, HalfFloatChannelsSaturateWithNanAndMissingChannelsAsZero)
{
    // Red, green, blue, alpha as half floats.
    struct Case {
        std::array<std::uint16_t, 4> rgba;
        Bgra expected;
    };
    // Channels are clamped to 0 to 1, multiplied by 255 and rounded: 0.5 gives 127.5 and becomes
    // 128, 1/16 gives 15.9 and becomes 16, 0.75 gives 191.25 and becomes 191. The source starts
    // with red and the result with blue, so the first value lands in the third byte.
    const Case cases[] = {
        {{0x3C00, 0x3800, 0x3555, 0x0000}, {85, 128, 255, 0}},      // 1, 0.5, 1/3, 0
        {{0x7E00, 0xFE00, 0x7C00, 0xFC00}, {255, 0, 0, 0}},         // NaN, -NaN, +inf, -inf
        {{0x0001, 0x83FF, 0x4000, 0xBC00}, {255, 0, 0, 0}},         // denormals, 2, -1
        {{0x3BFF, 0x1C00, 0x2C00, 0x3A00}, {16, 1, 255, 191}},      // just below 1, 1/256, 1/16, 0.75 (red to alpha)
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convert(D3DFMT_A16B16G16R16F, c.rgba.data(), 8), c.expected) << c.rgba[0];
        // The two-channel format has only red and green, so the first 4 bytes of the same data are
        // enough, and blue and alpha must come out as 0.
        const Bgra twoChannels{0, c.expected[1], c.expected[2], 0};
        EXPECT_EQ(convert(D3DFMT_G16R16F, c.rgba.data(), 4), twoChannels) << c.rgba[0];
    }
}

TEST(TargetPixels, FloatChannelsAndEightBitPixels)
{
    const float rgba[4] = {0.25f, -3.0f, 7.0f, 1.0f / 255.0f};
    // 0.25 * 255 is 63.75 and rounds to 64, -3 clamps to 0, 7 clamps to 255, and 1/255 gives
    // exactly 1.
    EXPECT_EQ(convert(D3DFMT_A32B32G32R32F, rgba, 16), (Bgra{255, 0, 64, 1}));
    EXPECT_EQ(convert(D3DFMT_G32R32F, rgba, 8), (Bgra{0, 0, 64, 0}));
    EXPECT_EQ(convert(D3DFMT_R32F, rgba, 4), (Bgra{0, 0, 64, 0}));
    const std::uint8_t bgra[4] = {9, 8, 7, 6};
    EXPECT_EQ(convert(D3DFMT_A8R8G8B8, bgra, 4), (Bgra{9, 8, 7, 6}));
    EXPECT_EQ(convert(D3DFMT_DXT1, bgra, 4), (Bgra{1, 2, 3, 4}));  // not a target format: nothing written
}

// Widths below, at and past four pixels reach both the four-pixel steps and the last pixels.
TEST(TargetPixels, OpaqueRowsKeepColoursAndSetEveryAlpha)
{
    // Widths 1 to 3 use only the single-pixel tail, 4 and 8 only full steps, and the others both.
    for (std::uint32_t count = 1; count <= 9; ++count) {
        std::vector<std::uint8_t> bgra(count * 4);
        // None of the bytes made here is 255, so an alpha that was not set would show.
        for (std::size_t i = 0; i < bgra.size(); ++i)
            bgra[i] = std::uint8_t(i * 37 + 5);
        std::vector<float> rgba(count * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = float(i % 7) / 6.0f;
        std::vector<std::uint8_t> floats(rgba.size() * 4);
        std::memcpy(floats.data(), rgba.data(), floats.size());

        std::vector<std::uint8_t> expected(count * 4), out(count * 4, 0x5A);
        ConvertTargetRowOpaque(D3DFMT_A8R8G8B8, bgra.data(), count, out.data());
        expected = bgra;
        for (std::uint32_t x = 0; x < count; ++x)
            expected[x * 4 + 3] = 255;
        EXPECT_EQ(out, expected) << count << " eight-bit pixels";

        // The plain conversion supplies the expected colours, so both routines must round alike.
        ConvertTargetRow(D3DFMT_A32B32G32R32F, floats.data(), count, expected.data());
        for (std::uint32_t x = 0; x < count; ++x)
            expected[x * 4 + 3] = 255;
        ConvertTargetRowOpaque(D3DFMT_A32B32G32R32F, floats.data(), count, out.data());
        EXPECT_EQ(out, expected) << count << " float pixels";

        // The output still holds the float row. Unlike the plain conversion, which leaves its
        // output alone for such a format, this one must overwrite it with opaque black.
        ConvertTargetRowOpaque(D3DFMT_DXT1, bgra.data(), count, out.data());
        for (std::uint32_t x = 0; x < count; ++x)
            EXPECT_EQ((Bgra{out[x * 4], out[x * 4 + 1], out[x * 4 + 2], out[x * 4 + 3]}), (Bgra{0, 0, 0, 255}))
                << count << " pixels of a format that is no target's";
    }
}

}
}
