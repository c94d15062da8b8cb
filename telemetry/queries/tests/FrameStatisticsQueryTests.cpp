// Frame-statistics records of a run built through the builder: golden texts, the running record, category times.
#include "telemetry/queries/AggregateFrameStatistics.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/tests/support/FiveFrameRun.h"
#include "telemetry/queries/tests/support/Golden.h"
#include "telemetry/queries/tests/support/RuleLiterals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace telemetry;
using telemetry::testing::expectGolden;
using telemetry::testing::FiveFrameRun;

namespace {

uint64_t nodesWalkedBy(const std::function<void()>& query)
{
    const uint64_t before = statisticsWalkCounts().statisticsNodes;
    query();
    return statisticsWalkCounts().statisticsNodes - before;
}

template <typename Element>
std::vector<Element> valuesOf(const GrowableArray<Element>& array)
{
    return std::vector<Element>(array.begin(), array.end());
}

struct GoldenRecord {
    int32_t first;
    int32_t last;
    ValueSummary memory;
    bool withMemoryStatistics;
    const char* file;
};

}

// Frame 0: memory with parent and aux rules and the ".mem.bytearray.brisal" cap, GPU with a compressed
// kind, CPU 0.37, packages by context and by stack. Frame 1: events, and a span clipped at the
// range's end. Frame 2: that span clipped at the range's start, a child wholly before it skipped.
// Frames 1 to 3: no events. Frame 4: the run's last frame, its time not counted and its values
// ticked to the end of its last node.
TEST(FrameStatisticsRecords, MatchTheirGoldenTexts)
{
    const GoldenRecord cases[] = {
        {0, 0, ValueSummary::average, true, "frame_0_average.txt"},
        {0, 0, ValueSummary::peak, true, "frame_0_peak.txt"},
        {1, 1, ValueSummary::current, false, "frame_1.txt"},
        {2, 2, ValueSummary::current, false, "frame_2.txt"},
        {1, 3, ValueSummary::average, false, "frames_1_3.txt"},
        {4, 4, ValueSummary::current, true, "frame_4_last.txt"},
    };
    for (const GoldenRecord& golden : cases) {
        FiveFrameRun run;
        const FrameStatisticsRecord record = run.record(golden.first, golden.last, golden.memory, ValueSummary::average);
        ASSERT_TRUE(record) << golden.file;
        expectGolden(FiveFrameRun::dump(*record, golden.withMemoryStatistics), golden.file);
    }
}

// No record without a first node; a range may end past the run, at its last node.
TEST(FrameStatisticsRecords, RangesOutsideTheRun)
{
    telemetry::testing::StatisticsRun empty;
    EXPECT_FALSE(empty.record(0, 0));
    FiveFrameRun run;
    EXPECT_FALSE(run.record(5, 5));
    EXPECT_FALSE(run.record(-1, 2));
    const FrameStatisticsRecord toTheEnd = run.record(3, INT32_MAX);
    ASSERT_TRUE(toTheEnd);
    EXPECT_EQ(toTheEnd->time.begin()[3], 200u) << "frame 4's script span";
}

// Asked twice, frames 0 to 2 give equal records without a second walk; extended to frame 3 only
// frame 3 is walked, and the answer equals a record computed afresh.
TEST(FrameStatisticsRecords, RangesFromFrameZeroExtendTheRunningRecord)
{
    FiveFrameRun run;
    std::string first, second, extended;
    EXPECT_GT(nodesWalkedBy([&] { first = FiveFrameRun::dump(*run.record(0, 2)); }), 0u);
    expectGolden(first, "frames_0_2.txt");
    EXPECT_EQ(nodesWalkedBy([&] { second = FiveFrameRun::dump(*run.record(0, 2)); }), 0u);
    EXPECT_EQ(second, first);

    MetricForest& forest = run.db.forest;
    const uint32_t throughFrame4Start = forest.findTopLevelIndexForFrame(4) - forest.findTopLevelIndexForFrame(3) + 1;
    const uint64_t walked = nodesWalkedBy([&] { extended = FiveFrameRun::dump(*run.record(0, 3)); });
    EXPECT_EQ(walked, throughFrame4Start) << "frame 3's top-level nodes, which have no children, and frame 4's first";

    FiveFrameRun fresh;
    EXPECT_EQ(extended, FiveFrameRun::dump(*fresh.record(0, 3)));
}

// Category times are exclusive of categorised children while the record is built, inclusive of
// sub-categories once finalised; sumTime is the sum of the exclusive times.
TEST(FrameStatisticsRecords, CategoryTimesBecomeInclusiveWhenFinalised)
{
    FiveFrameRun run;
    FrameStatistics record(run.db, 0);
    MetricForest& forest = run.db.forest;
    NameRules rules(run.db);
    for (uint32_t i = 0; i < forest.findTopLevelIndexForFrame(1); ++i)
        accumulateNode(record, forest.getTopLevelNode(i), run.db, rules, -1, true, false, nullptr);
    EXPECT_EQ(valuesOf(record.time), (std::vector<uint64_t>{0, 250, 150, 200, 30}));
    record.finalise(ValueSummary::current, ValueSummary::current, rules);
    EXPECT_EQ(valuesOf(record.time), (std::vector<uint64_t>{0, 400, 150, 200, 30}));
    EXPECT_EQ(record.sumTime, 630u);
}

// The rule answers a run keeps between statistics queries follow new rules: after the time categories
// change, a range and an aggregate answer as they do on a run that had the new rules from the start.
TEST(FrameStatisticsRecords, KeptRuleAnswersFollowChangedRules)
{
    using telemetry::testing::fillRules;
    using telemetry::testing::RuleLiteral;
    const auto changeRules = [](TelemetryDataBase& db) {
        fillRules(db.categoryStore, {{".rend.text", RuleLiteral::prefix, 4}, {".", RuleLiteral::prefix, 1}});
    };
    const std::function<std::string(FiveFrameRun&)> queries[] = {
        [](FiveFrameRun& run) { return FiveFrameRun::dump(*run.record(1, 3)); },
        [](FiveFrameRun& run) {
            return FiveFrameRun::dump(*computeAggregateFrameStatistics(run.db, 1, 3, &run.translator));
        },
    };
    for (const auto& query : queries) {
        FiveFrameRun asked;
        const std::string before = query(asked);
        changeRules(asked.db);
        FiveFrameRun fresh;
        changeRules(fresh.db);
        const std::string after = query(asked);
        EXPECT_NE(after, before);
        EXPECT_EQ(after, query(fresh));
    }
}
