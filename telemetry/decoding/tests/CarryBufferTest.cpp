// CarryBufferTest.cpp: the carried bytes kept across growth from the heap into large-page regions.
#include "telemetry/decoding/CarryBuffer.h"

#include "platform/largepages/LargePages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace telemetry {
namespace {

using platform::largePageBytes;

// Grows one buffer step by step and checks that the kept bytes survive each move and that the
// capacity comes out as expected. The steps depend on each other: each starts from the storage the
// one before it left.
TEST(CarryBuffer, GrowthKeepsTheFirstBytesOnTheHeapAndInRegions)
{
    struct Step {
        const char* what;
        size_t capacity;
        size_t kept;
        size_t expectedCapacity;
    };
    // Small capacities are taken as asked, while one byte over a large page is rounded up to two
    // pages. Asking for the present capacity changes nothing.
    const Step steps[] = {
        {"heap to heap", 5000, 1000, 5000},
        {"heap to a region", largePageBytes + 1, 5000, 2 * largePageBytes},
        {"room enough", 2 * largePageBytes, 2 * largePageBytes, 2 * largePageBytes},
        {"region to region", 5 * largePageBytes, 2 * largePageBytes, 5 * largePageBytes},
    };
    CarryBuffer buffer(1000);
    ASSERT_EQ(buffer.capacity(), 1000u);
    for (const Step& step : steps) {
        std::vector<uint8_t> kept(step.kept);
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i] = uint8_t(i * 31 + kept.size());
        std::memcpy(buffer.data(), kept.data(), kept.size());
        buffer.grow(step.capacity, kept.size());
        EXPECT_EQ(buffer.capacity(), step.expectedCapacity) << step.what;
        EXPECT_EQ(std::memcmp(buffer.data(), kept.data(), kept.size()), 0) << step.what;
        // Writing the last byte shows that the full reported capacity can be used, beyond the part
        // just copied.
        buffer.data()[buffer.capacity() - 1] = 1;
    }
}

}
}
