// Memory of large images kept for reuse: the same block again for the same size, told apart from fresh memory.
#include "platform/d3d9/ImageMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace d3d9sw {
namespace {

TEST(ImageMemory, ABlockGivenBackServesTheNextImageOfItsSizeAsStale)
{
    constexpr std::uint64_t kBytes = 3 << 20;
    const ImageBlock first = takeImageBlock(kBytes);
    ASSERT_NE(first.bits, nullptr);
    EXPECT_FALSE(first.stale);
    EXPECT_TRUE(std::all_of(first.bits, first.bits + kBytes, [](std::uint8_t byte) { return byte == 0; }));
    std::memset(first.bits, 0xAB, kBytes);
    giveImageMemory(first.bits, kBytes);
    const ImageBlock other = takeImageBlock(kBytes + 16);  // another size: another block
    const ImageBlock again = takeImageBlock(kBytes);
    EXPECT_FALSE(other.stale);
    EXPECT_EQ(again.bits, first.bits);
    EXPECT_TRUE(again.stale);
    zeroImageMemory(again.bits, kBytes);
    EXPECT_TRUE(std::all_of(again.bits, again.bits + kBytes, [](std::uint8_t byte) { return byte == 0; }));
    giveImageMemory(again.bits, kBytes);
    giveImageMemory(other.bits, kBytes + 16);
}

}
}
