// Tests of large-page regions.
#include "platform/largepages/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Maps, checks, dirties and unmaps a region of three large pages, three times over, so that a
// later round would notice bytes left by an earlier one.
TEST(LargePages, RegionsAreAlignedZeroedAndWritable)
{
    constexpr std::size_t bytes = 3 * platform::largePageBytes;
    for (int round = 0; round < 3; ++round) {
        auto* region = static_cast<unsigned char*>(platform::mapLargePageRegion(bytes));
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(region) % platform::largePageBytes, 0u);
        // Samples the first and last byte of each 4096-byte step, 1536 steps in all.
        for (std::size_t at = 0; at < bytes; at += 4096)
            ASSERT_EQ(region[at] | region[at + 4095], 0) << "at " << at;
        std::memset(region, 0xA5, bytes);
        EXPECT_EQ(region[bytes - 1], 0xA5);
        platform::unmapLargePageRegion(region, bytes);
    }
}

}
