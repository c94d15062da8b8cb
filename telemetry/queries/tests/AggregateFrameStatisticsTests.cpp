// Aggregate records: one frame gives that frame's figures; several frames are scaled to the busiest.
#include "telemetry/queries/AggregateFrameStatistics.h"
#include "telemetry/queries/tests/support/FiveFrameRun.h"
#include "telemetry/queries/tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace telemetry;
using telemetry::testing::FiveFrameRun;

namespace {

// Copies the elements into a standard vector, so that EXPECT_EQ compares them one by one and
// prints both lists when they differ.
template <typename Element>
std::vector<Element> valuesOf(const GrowableArray<Element>& array)
{
    return std::vector<Element>(array.begin(), array.end());
}

}

TEST(AggregateFrameStatistics, OneFrameHasThatFramesTotalsAndShares)
{
    FiveFrameRun run;
    const FrameStatisticsRecord aggregate = computeAggregateFrameStatistics(run.db, 1, 1, &run.translator);
    ASSERT_TRUE(aggregate);
    // The expected figures come from the run's own record of frame 1 instead of literals, so a
    // change to the test run's data moves both sides together.
    const FrameStatisticsRecord frame = run.record(1, 1, ValueSummary::current, ValueSummary::current, true);
    EXPECT_EQ(aggregate->totalTime, frame->totalTime);
    EXPECT_EQ(aggregate->totalMemory, frame->totalMemory);
    EXPECT_EQ(aggregate->totalGPUMemory, frame->totalGPUMemory);
    EXPECT_EQ(aggregate->peakCPUUsage, frame->peakCPUUsage);
    EXPECT_EQ(valuesOf(aggregate->time), valuesOf(frame->time));
    EXPECT_EQ(valuesOf(aggregate->memory), valuesOf(frame->memory));
    EXPECT_EQ(valuesOf(aggregate->gpuMemory), valuesOf(frame->gpuMemory));
    std::vector<int32_t> eventCounts;
    for (const FrameEvent& event : aggregate->events)
        eventCounts.push_back(event.count);
    // Events are compared by position, so the zeros at 0 and 2 check that those kinds stay in the
    // list with no count.
    EXPECT_EQ(eventCounts, (std::vector<int32_t>{0, 2, 0, 1})) << "mouse events at index 1, the trace at 3";
}

// Frame sums of time 630, 550, 450 and 200: each category is its share of 1830 scaled to 630.
TEST(AggregateFrameStatistics, SeveralFramesMatchTheirGoldenText)
{
    FiveFrameRun run;
    const FrameStatisticsRecord aggregate = computeAggregateFrameStatistics(run.db, 0, 3, &run.translator);
    ASSERT_TRUE(aggregate);
    // A category that sums to 183 over the four frames, for instance, comes to 183 * 630 / 1830 =
    // 63.
    telemetry::testing::expectGolden(FiveFrameRun::dump(*aggregate), "aggregate_0_3.txt");
    // A range whose last frame is before its first gives an empty record, not a record of zeros.
    EXPECT_FALSE(computeAggregateFrameStatistics(run.db, 3, 2));
    EXPECT_FALSE(computeAggregateFrameStatistics(run.db, INT32_MIN, INT32_MAX)) << "more than 2^31 - 1 frames";
    // Frames 0 to INT32_MAX - 1 are 2^31 - 1 frames, the largest count that still fits a signed
    // 32-bit integer, so this range is accepted where the one above is refused.
    const FrameStatisticsRecord wide = computeAggregateFrameStatistics(run.db, 0, INT32_MAX - 1);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->totalTime, 0u) << "4000 us over 2^31 - 1 frames";
}
