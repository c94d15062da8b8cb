// The statistics records themselves: recycling through the run's cache and the value clock.
#include "telemetry/queries/FrameStatisticsCache.h"
#include "telemetry/queries/tests/support/StatisticsRun.h"

#include <gtest/gtest.h>

using namespace telemetry;
using telemetry::testing::StatisticsRun;

TEST(FrameStatisticsCache, RecyclesOneRecordPerKindWhileItIsFree)
{
    StatisticsRun run;
    FrameStatisticsCache& cache = frameStatisticsCacheOf(run.db);
    FrameStatistics* kept = cache.acquire(10, FrameStatisticsCache::rangeRecord);
    kept->time[3] = 7;
    FrameStatistics* extra = cache.acquire(20, FrameStatisticsCache::rangeRecord);
    EXPECT_NE(extra, kept);
    cache.release(extra);
    cache.release(kept);
    EXPECT_EQ(cache.acquire(30, FrameStatisticsCache::rangeRecord), kept);
    EXPECT_EQ(kept->startTime, 30u);
    EXPECT_EQ(kept->time.size(), 0u);
    FrameStatistics* aggregate = cache.acquire(40, FrameStatisticsCache::aggregateRecord);
    EXPECT_NE(aggregate, kept);
    FrameStatistics* fresh = cache.acquire(50, FrameStatisticsCache::newRecord);
    cache.release(fresh);
    cache.release(aggregate);
    cache.release(kept);
    EXPECT_EQ(cache.acquire(60, FrameStatisticsCache::aggregateRecord), aggregate);
}

// A tick before the last one weighs nothing and does not move the clock back.
TEST(MemoryStatistics, ClockOnlyMovesForward)
{
    StatisticsRun run;
    MemoryStatistics values(run.db, 100);
    NameRules rules(run.db);
    values.setValue(run.id(".mem.used"), 10);
    values.tick(50, false, rules);
    EXPECT_EQ(values.lastTickTime, 100u);
    values.tick(200, false, rules);
    EXPECT_EQ(values.slots.begin()[0].weightedSum, 1000u);
    EXPECT_EQ(values.lastTickTime, 200u);
}

// Category values the scripts may give that name no array index (0, other negatives) are none, and
// a parent chain that loops ends where it comes back.
TEST(FrameStatistics, OddCategoryRulesStayInBounds)
{
    StatisticsRun run;
    using R = telemetry::testing::RuleLiteral;
    telemetry::testing::fillRules(run.db.categoryStore,
                                  {{".a", R::exact, 2, 3}, {".b", R::exact, 3, 2}, {".c", R::exact, 0, -7}});
    run.enter(0);
    run.span(".c", 50, 60);
    run.span(".a", 100, 200);
    run.span(".b", 300, 350);
    run.enter(1000);
    run.frame(1);
    run.finish();
    const FrameStatisticsRecord record = run.record(0, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sumTime, 150u);
    EXPECT_EQ(record->time.begin()[1], 150u);
    EXPECT_EQ(record->time.begin()[2], 150u);
}
