// Memory of large images kept for reuse: the same block again for the same size, zeroed.
#include "platform/d3d9/ImageMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace d3d9sw {
namespace {

TEST(ImageMemory, ABlockGivenBackServesTheNextImageOfItsSizeZeroed)
{
    constexpr std::uint64_t kBytes = 3 << 20;
    std::uint8_t* first = takeImageMemory(kBytes);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, kBytes);
    giveImageMemory(first, kBytes);
    std::uint8_t* other = takeImageMemory(kBytes + 16);  // another size: another block
    std::uint8_t* again = takeImageMemory(kBytes);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(std::all_of(again, again + kBytes, [](std::uint8_t byte) { return byte == 0; }));
    giveImageMemory(again, kBytes);
    giveImageMemory(other, kBytes + 16);
}

}
}
