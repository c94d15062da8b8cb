// Tests of the process memory counters.
#include "platform/processmemory/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(ProcessMemory, CountersFollowMemoryTheProcessTouches)
{
    const std::uint64_t residentBefore = platform::processWorkingSetSize();
    const std::uint64_t privateBefore = platform::processPrivateBytes();
    ASSERT_GT(residentBefore, 0u);
    ASSERT_GT(privateBefore, 0u);

    constexpr std::size_t size = 64u << 20;
    std::unique_ptr<char[]> block(new char[size]);
    std::memset(block.get(), 1, size);

    EXPECT_GE(platform::processWorkingSetSize(), residentBefore + size / 2);
    EXPECT_GE(platform::processPrivateBytes(), privateBefore + size / 2);
    EXPECT_GE(platform::processPeakWorkingSetSize(), platform::processWorkingSetSize());
    EXPECT_EQ(block[size - 1], 1);
}

}
