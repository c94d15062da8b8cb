// The 2 x 2 box filter over its three pixel kinds, its rectangle and its edges.
#include "quelt3d/context3d/BoxDownsample.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelt3d::context3d {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A 4 x 2 source reduced to 2 x 1, per kind.
TEST(BoxDownsample, AveragesEachQuadOfEveryKind)
{
    Bytes palette(256 * 4, 0);
    // Four entries of blue, green, red, alpha; the other 252 stay zero.
    const Bytes entries = {0, 0, 0, 0, 4, 8, 12, 16, 100, 101, 102, 103, 255, 255, 255, 255};
    std::copy(entries.begin(), entries.end(), palette.begin());
    struct Case {
        int kind;
        Bytes source;  // two rows
        std::size_t pitch;
        Bytes expected;
    };
    // Averages round down. In the palette case the second quad holds indices 2, 3, 3, 3, so blue
    // is (100 + 3 * 255) / 4 = 216.25, stored as 216, while alpha is 868 / 4 = 217. In the 32-bit
    // case 10, 11, 12 and 13 average to 11.5, stored as 11.
    const Case cases[] = {
        {boxPalette8, {0, 1, 2, 3, 1, 1, 3, 3}, 4, {3, 6, 9, 12, 216, 216, 216, 217}},
        // 1-5-5-5: blue 31 and 0 average to 127 after expansion; alpha 255 whatever bit 15 says.
        {boxPacked1555, {0x1F, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x00, 0x80, 0x1F, 0x00, 0x00, 0x00, 0xE0, 0x03, 0xE0, 0x03}, 8,
         {127, 0, 0, 255, 0, 127, 63, 255}},
        {boxPixel32,
         {0, 0, 0, 0, 4, 4, 4, 4, 10, 20, 30, 40, 11, 21, 31, 41, 8, 8, 8, 8, 3, 3, 3, 3, 12, 22, 32, 42, 13, 23, 33, 43},
         16, {3, 3, 3, 3, 11, 21, 31, 41}},
    };
    for (const Case& c : cases) {
        Bytes destination(8, 0xEE);
        BoxDownsample({c.source.data(), c.pitch, 4, 2, palette.data()}, c.kind, destination.data(), 8, {0, 0, 2, 1});
        EXPECT_EQ(destination, c.expected) << "kind " << c.kind;
    }
}

TEST(BoxDownsample, WritesOnlyInsideTheRectangleAndRepeatsTheLastRow)
{
    // A 4 x 1 source: the missing second row repeats the first.
    const Bytes source = {10, 10, 10, 10, 30, 30, 30, 30, 50, 50, 50, 50, 70, 70, 70, 70};
    Bytes destination(8, 0xEE);
    // The rectangle reads as left, top, right, bottom: {1, 0, 2, 1} covers pixel 1 alone. Its
    // value is (50 + 70 + 50 + 70) / 4 = 60, and pixel 0 must keep its 0xEE fill.
    BoxDownsample({source.data(), 16, 4, 1, nullptr}, boxPixel32, destination.data(), 8, {1, 0, 2, 1});
    EXPECT_EQ(destination, (Bytes{0xEE, 0xEE, 0xEE, 0xEE, 60, 60, 60, 60}));
}

TEST(BoxDownsample, UnknownKindsEmptySourcesAndMissingPalettesWriteNothing)
{
    const Bytes source(16, 9);
    // Three unknown kinds, then a zero width, then the palette kind with a null palette. Only the
    // first element names the tuple type; the others take it from there.
    for (const auto& [kind, width, palette] :
         {std::tuple{2, 4u, true}, {6, 4u, true}, {-1, 4u, true}, {boxPixel32, 0u, true}, {boxPalette8, 4u, false}}) {
        Bytes destination(8, 0xEE);
        // The source holds 9 and the palette 1, so a stray pixel taken from either would differ
        // from the 0xEE fill.
        const Bytes table(1024, 1);
        BoxDownsample({source.data(), 16, width, 1, palette ? table.data() : nullptr}, kind, destination.data(), 8,
                      {0, 0, 2, 1});
        EXPECT_EQ(destination, Bytes(8, 0xEE)) << "kind " << kind;
    }
}

}
}
