// Texels of every uncompressed format stored and fetched as float4, and the half-float conversions.
#include "platform/d3d9/Formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace d3d9sw {
namespace {

// Checks texel storage by round trips and the half-float conversion by known bit patterns. For
// each format one channel at a time is set to 1, stored and fetched again, so a channel stored in
// another's place shows up.
TEST(Formats, EachChannelLandsWhereTheFormatKeepsItAndAbsentOnesReadAsOne)
{
    const struct {
        D3DFORMAT format;
        bool has[4];  // r, g, b, a
    } formats[] = {
        {D3DFMT_A8R8G8B8, {true, true, true, true}},        {D3DFMT_R5G6B5, {true, true, true, false}},
        {D3DFMT_A4R4G4B4, {true, true, true, true}},        {D3DFMT_R32F, {true, false, false, false}},
        {D3DFMT_G32R32F, {true, true, false, false}},       {D3DFMT_A32B32G32R32F, {true, true, true, true}},
        {D3DFMT_G16R16F, {true, true, false, false}},       {D3DFMT_A16B16G16R16F, {true, true, true, true}},
    };
    for (const auto& f : formats) {
        for (int channel = 0; channel < 4; ++channel) {
            Float4 value = {0, 0, 0, 0};
            value[channel] = 1.0f;
            std::uint8_t texel[16] = {};
            storeTexel(f.format, texel, value);
            const Float4 fetched = fetchTexel(f.format, texel, 16, 0, 0);
            for (int c = 0; c < 4; ++c) {
                // A channel the format lacks reads 1 whatever was stored. Setting g in R32F
                // therefore gives r = 0 and g, b, a = 1.
                const float expected = !f.has[c] ? 1.0f : c == channel ? 1.0f : 0.0f;
                EXPECT_EQ(fetched[c], expected) << "format " << f.format << " set " << channel << " read " << c;
            }
        }
    }
}

TEST(Formats, HalfFloatsRoundToNearestEven)
{
    // The ties decide the rule: 1 + 2^-11 lies halfway between 0x3C00 and 0x3C01 and goes to the
    // even 0x3C00, while 1 + 3 * 2^-11 goes up to 0x3C02. 65520 is halfway past the largest half,
    // 65504, and becomes infinity.
    const struct {
        float value;
        std::uint16_t half;
    } cases[] = {
        {1.0f, 0x3C00},  {-2.0f, 0xC000}, {65504.0f, 0x7BFF}, {65520.0f, 0x7C00},
        {std::ldexp(1.0f, -24), 0x0001},  {std::ldexp(1.0f, -25), 0x0000},  {std::ldexp(3.0f, -25), 0x0002},
        {1.0f + std::ldexp(1.0f, -11), 0x3C00},  {1.0f + std::ldexp(3.0f, -11), 0x3C02},
        {std::numeric_limits<float>::infinity(), 0x7C00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
    // NaN compares unequal to itself, so the round trip is tested with isnan.
    EXPECT_TRUE(std::isnan(halfToFloat(floatToHalf(std::numeric_limits<float>::quiet_NaN()))));
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0f, -24));
}

}
}
