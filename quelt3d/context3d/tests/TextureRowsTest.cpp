// Pixel rows copied into device memory: strides, the red and blue swap, padding and trailing zero rows.
#include "quelt3d/context3d/TextureRows.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace quelt3d::context3d {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CopyTextureRows, CopiesRowsWithPaddingAndZeroRows)
{
    // Each source byte holds its offset plus one, 1 to 40, so an expected value tells which byte
    // it came from and cannot be confused with a written 0 or an untouched 0xEE.
    Bytes source(40);
    std::iota(source.begin(), source.end(), 1);
    struct Case {
        const char* name;
        TextureRowsCopy copy;
        Bytes expected;  // the destination, which starts as 0xEE
    };
    // The last row ends with its padding rather than at the pitch. In the padding case two pixels
    // and one of padding at 2 bytes make 6, so two rows at pitch 8 span 8 + 6 = 14 bytes.
    const Case cases[] = {
        {"2 x 2 of 4 bytes, packed", {4, 8, 8, 2, 2, 0, 0, false}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"source stride wider than a row",
         {4, 12, 8, 2, 2, 0, 0, false},
         {1, 2, 3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"red and blue swapped",
         {4, 8, 8, 2, 1, 0, 0, true},
         {3, 2, 1, 4, 7, 6, 5, 8}},
        {"one pixel of padding, pitch beyond it",
         {2, 4, 8, 2, 2, 1, 0, false},
         {1, 2, 3, 4, 0, 0, 0xEE, 0xEE, 5, 6, 7, 8, 0, 0}},
        {"zero rows after",
         {2, 2, 4, 1, 1, 1, 2, false},
         {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the swap needs 32-bit pixels", {2, 4, 4, 2, 1, 0, 0, true}, {1, 2, 3, 4}},
        {"nothing", {4, 0, 0, 0, 0, 0, 0, false}, {}},
    };
    for (const Case& c : cases) {
        // Asserted, because the destination is sized from the expected bytes: with a larger extent
        // the copy could run beyond the eight guard bytes as well.
        ASSERT_EQ(TextureRowsExtent(c.copy), c.expected.size()) << c.name;
        Bytes destination(c.expected.size() + 8, 0xEE);
        CopyTextureRows(source.data(), c.copy, destination.data());
        EXPECT_EQ(Bytes(destination.begin(), destination.begin() + c.expected.size()), c.expected) << c.name;
        EXPECT_EQ(Bytes(destination.end() - 8, destination.end()), Bytes(8, 0xEE)) << c.name << ": wrote past its extent";
    }
}

}
}
