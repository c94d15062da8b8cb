// Tests of the process memory counters and of handing free memory back.
#include "platform/processmemory/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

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

// Freed small blocks among some still held, as closing a run leaves the heap: the allocator keeps their pages (the
// sanitizer build holds the blocks aside besides) until they are handed back.
TEST(ProcessMemory, FreedMemoryIsHandedBackToTheSystem)
{
    constexpr std::size_t blockSize = 200;
    constexpr std::size_t total = 96u << 20;
    constexpr std::size_t heldEvery = 512;  // one block in about 100 kB stays
    std::vector<std::unique_ptr<char[]>> blocks(total / blockSize);
    for (auto& block : blocks) {
        block.reset(new char[blockSize]);
        std::memset(block.get(), 1, blockSize);
    }
    const std::uint64_t withBlocks = platform::processWorkingSetSize();
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (i % heldEvery != 0)
            blocks[i].reset();

    platform::releaseFreeMemory();
    EXPECT_LT(platform::processWorkingSetSize(), withBlocks - total / 2)
        << "resident " << withBlocks << " bytes with the blocks";
}

}
