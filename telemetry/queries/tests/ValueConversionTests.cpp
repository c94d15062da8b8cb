// Stream doubles turned into integers (CPU usage, GPU memory) on both walks, and one slot per value metric.
#include "telemetry/queries/tests/support/StatisticsRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

using namespace telemetry;
using telemetry::testing::StatisticsRun;

namespace {

// Frame 0 sets both values; frame 1 takes them from the value state.
void feedDoubles(StatisticsRun& run, double value)
{
    run.enter(0);
    run.real(".player.cpu", value);
    run.real(".3d.resource.mem.vertexbuffer", value);
    run.span(".rend.draw", 100, 200);
    run.enter(1000);
    run.frame(1);
    run.span(".rend.draw", 1100, 1200);
    run.enter(2000);
    run.frame(2);
    run.finish();
}

}

TEST(StatisticsValueConversions, DoublesSaturateAndNaNCountsAsZero)
{
    // CPU usage is kept in ten-thousandths, so 0.37 becomes 3700, while GPU memory takes whole
    // numbers only and 0.37 becomes 0. Negative values end at 0, and 1e300 at the largest value of
    // each type.
    const struct {
        double value;
        uint32_t cpuUsage;
        uint64_t gpuMemory;
    } cases[] = {
        {0.37, 3700, 0},
        {-1.0, 0, 0},
        {std::nan(""), 0, 0},
        {1e300, std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint64_t>::max()},
    };
    for (const auto& conversion : cases) {
        SCOPED_TRACE(conversion.value);
        StatisticsRun run;
        feedDoubles(run, conversion.value);
        // Frame 0 reads the values from its own nodes, frame 1 from the state carried into it, and
        // both must convert alike.
        for (int32_t frame : {0, 1}) {
            const FrameStatisticsRecord record = run.record(frame, frame);
            ASSERT_TRUE(record);
            EXPECT_EQ(record->peakCPUUsage, conversion.cpuUsage) << "frame " << frame;
            EXPECT_EQ(record->gpuMemory.begin()[0], conversion.gpuMemory) << "frame " << frame;
        }
    }
}

TEST(StatisticsValueSlots, ThreeHundredValueMetricsKeepTheirOwnSlots)
{
    StatisticsRun run;
    // One prefix rule covers all 300 names, yet the slots go by name, not by rule.
    telemetry::testing::fillRules(run.db.gpuStore, {{".gpu.test.", telemetry::testing::RuleLiteral::prefix, 1}});
    run.enter(0);
    for (int32_t i = 0; i < 300; ++i)
        run.value(".gpu.test." + std::to_string(i), i);
    run.span(".rend.draw", 100, 200);
    run.enter(1000);
    run.frame(1);
    run.finish();

    const FrameStatisticsRecord record = run.record(0, 0);
    ASSERT_TRUE(record);
    const GrowableArray<MemoryValueSlot>& slots = record->memoryStatistics->slots;
    ASSERT_EQ(slots.size(), 300u);
    std::set<uint32_t> names;
    for (const MemoryValueSlot& slot : slots) {
        names.insert(slot.nameId);
        // The 10 skips ".gpu.test.", so ".gpu.test.42" gives 42, the value fed under that name.
        EXPECT_EQ(slot.current, uint64_t(std::stoi(run.db.strings.getString(slot.nameId) + 10)));
    }
    // Two slots sharing a name would make the set smaller than the slot count.
    EXPECT_EQ(names.size(), 300u);
    // The total adds up the slots: 0 + 1 + ... + 299 = 44850.
    EXPECT_EQ(record->totalGPUMemory, 299u * 300 / 2);
}
