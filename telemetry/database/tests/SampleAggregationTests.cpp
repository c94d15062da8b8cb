// Tests of sample aggregation over frames and time windows, the whole-run cache, filters and inverted views.
#include "telemetry/database/AggregateForestCache.h"
#include "telemetry/database/FrameRangeAggregation.h"
#include "telemetry/database/SampleAggregation.h"
#include "telemetry/database/tests/support/AggregationRun.h"
#include "telemetry/database/tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace telemetry;
using telemetry::testing::AggregationRun;
using telemetry::testing::readFixture;

namespace {

// Frames start at 0, 1000, 2000 and 3000; the sampling interval is 1000 µs, 500 µs from 1500 on.
// Frame 0 runs ".player.enterframe" [100, 900) with ".rend.update" [300, 500) inside.
class SampledRun : public AggregationRun {
public:
    // Frame 0 needs no call, as it starts at 0. Frame 3 has no successor and stays open, which the
    // tests of the cache depend on.
    SampledRun()
    {
        for (const uint64_t start : {1000, 2000, 3000})
            frameStartsAt(start);
        db.addMedianInterval(1500, 500);
        // The returned node is given to samples as their context. The aggregation goes on from it
        // to the spans inside that are open at the sample's time, so the sample at 400 also meets
        // ".rend.update".
        enterFrame = forest.openSpan(100, name(".player.enterframe"), false);
        forest.openSpan(300, name(".rend.update"), false);
        forest.closeSpan(500);
        forest.closeSpan(900);
        // This span runs over the border between frames 1 and 2.
        const uint32_t later = forest.openSpan(1100, name(".player.timer"), false);
        forest.closeSpan(2900);
        sample(200, {"Main/run", "Game/tick"}, enterFrame);
        sample(400, {"Main/run", "Game/draw"}, enterFrame);
        // A stack made up of timer functions only. It is left out of the counts, so the totals in
        // the tests are one lower than the number of samples.
        sample(600, {"vintar.utils::Timer/tick", "vintar.utils::Timer/_timerDispatch"});
        // Given no context node, this sample counts as outside every metric although the timer
        // span covers its time.
        sample(1200, {"Main/run", "Game/tick"});
        // The function f occurs twice in one stack, for the inverted trees that group by function.
        sample(2200, {"Main/run", "f", "g", "f"}, later);
        sample(2700, {"Main/run", "Game/draw"}, later);
        sample(3200, {"Main/run"});
    }

    // Both frames are included in the range. The context is shared by the queries of one run, so
    // its intervals are those of the latest query.
    std::unique_ptr<AggregateMetricForest> query(int32_t first, int32_t last, bool inverted = false,
                                                 bool withCallers = false)
    {
        AggregationRequest request;
        request.firstFrame = first;
        request.lastFrame = last;
        return aggregateSamplesForFrames(context, db, request, inverted, withCallers, false, false,
                                         AllocationMode::allocations);
    }

    uint32_t enterFrame = 0;
    AggregationContext context{db};
};

}

TEST(SampleAggregation, FramesGiveWeightedPathsWithTheMetricsOpenAtEachSample)
{
    SampledRun run;
    std::unique_ptr<AggregateMetricForest> forest = run.query(0, 2);
    ASSERT_TRUE(forest);
    EXPECT_EQ(AggregationRun::dump(*forest), readFixture("samples_frames_0_2.txt"));
    const IntervalState& intervals = run.context.intervals;
    // The three frames cover 3000 µs, and the expected sum is 3000 * 500 = 1,500,000, written here
    // as 1500 * 1000. The largest interval is 500 too, so the time before the record at 1500 is
    // weighed with 500 like the time after it.
    EXPECT_EQ(intervals.integratedSum, 1500u * 1000);
    EXPECT_EQ(intervals.coveredTime, 3000u);
    EXPECT_EQ(intervals.largestInterval, 500u);
    EXPECT_EQ(intervals.currentInterval, 500u);
}

TEST(SampleAggregation, InvertedTreesGroupByFunctionWithOrWithoutCallers)
{
    SampledRun run;
    std::unique_ptr<AggregateMetricForest> callers = run.query(0, 2, true, true);
    ASSERT_TRUE(callers);
    EXPECT_EQ(AggregationRun::dump(*callers), readFixture("samples_inverted_callers_0_2.txt"));

    std::unique_ptr<AggregateMetricForest> flat = run.query(0, 2, true, false);
    const uint32_t root = flat->getTopLevelNode(0);
    uint32_t groups = 0;
    // Without callers each group directly under the root is a leaf; a lastChild of 0 means no
    // children.
    forEachChild(*flat, root, [&](uint32_t group) {
        ++groups;
        EXPECT_EQ(flat->node(group).lastChild, 0);
    });
    // Five functions (Main/run, Game/tick, Game/draw, f and g) and three metrics
    // (.player.enterframe, .rend.update and .player.timer). The recursive f forms one group, and
    // the timer functions form none.
    EXPECT_EQ(groups, 8u);
}

// The cached tree from frame 0 grows by new frames only; a frame still open when a query ran is
// aggregated again once it is complete.
TEST(SampleAggregation, CachedExtensionGivesTheTreeOfAFreshAggregation)
{
    // The first sample falls into frame 3 while it is open, the start at 4000 completes that
    // frame, and the last sample lies in the new open frame 4.
    const auto addFrameFour = [](SampledRun& run) {
        run.sample(3300, {"Main/run", "Game/draw"});
        run.frameStartsAt(4000);
        run.sample(4100, {"Main/run", "Game/tick"});
    };
    SampledRun cached;
    ASSERT_TRUE(cached.query(0, 1));
    // Frame 3 is part of the answer but still open, so the cache stops at frame 2. If it kept
    // frame 3, the sample at 3300 would be missing from later answers.
    ASSERT_TRUE(cached.query(0, 3));
    EXPECT_EQ(cached.db.aggregateForestCache.get()->lastFrame, 2);
    addFrameFour(cached);
    std::unique_ptr<AggregateMetricForest> extended = cached.query(0, 4);

    // The same run without earlier queries, so its tree is built in one go and serves as the
    // measure.
    SampledRun fresh;
    addFrameFour(fresh);
    std::unique_ptr<AggregateMetricForest> whole = fresh.query(0, 4);
    ASSERT_TRUE(extended && whole);
    EXPECT_EQ(AggregationRun::dump(*extended), AggregationRun::dump(*whole));
    EXPECT_EQ(cached.context.intervals.integratedSum, fresh.context.intervals.integratedSum);
    EXPECT_EQ(cached.context.intervals.coveredTime, fresh.context.intervals.coveredTime);
    // Seven samples from the constructor less the timer-only one, and two added later: 7 - 1 + 2 =
    // 8.
    EXPECT_EQ(extended->node(extended->getTopLevelNode(0)).count, 8u);

    // Asked again, the open frame 4 must not be counted twice, which would happen if its sample
    // had gone into the cached tree.
    std::unique_ptr<AggregateMetricForest> again = cached.query(0, 4);
    EXPECT_EQ(AggregationRun::dump(*again), AggregationRun::dump(*whole));
}

// Extending the whole-run tree a frame at a time, as a query does between holds of the run's lock, gives
// the tree and intervals of one query; the query then adds nothing but its open frame.
TEST(SampleAggregation, BlockByBlockExtensionGivesTheTreeOfOneQuery)
{
    SampledRun blocks;
    // The last argument limits how many frames one call may add. With 0 nothing is done, and not
    // even an empty cache is made.
    EXPECT_FALSE(extendWholeRunSampleCache(blocks.db, 3, 0));
    EXPECT_FALSE(blocks.db.aggregateForestCache);
    int remaining = 0;
    // The call returns true while complete frames remain. Adding frames 0 and 1 gives true, adding
    // frame 2 gives false because frame 3 is still open, so the loop body runs twice.
    while (extendWholeRunSampleCache(blocks.db, 3, 1))
        ++remaining;
    EXPECT_EQ(remaining, 2);
    EXPECT_EQ(blocks.db.aggregateForestCache.get()->lastFrame, 2);
    // Once the cache has caught up, further calls change nothing and return false, so a caller may
    // repeat them.
    EXPECT_FALSE(extendWholeRunSampleCache(blocks.db, 3, 1));
    std::unique_ptr<AggregateMetricForest> extended = blocks.query(0, 3, true, true);

    SampledRun fresh;
    std::unique_ptr<AggregateMetricForest> whole = fresh.query(0, 3, true, true);
    ASSERT_TRUE(extended && whole);
    EXPECT_EQ(AggregationRun::dump(*extended), AggregationRun::dump(*whole));
    EXPECT_EQ(blocks.context.intervals.integratedSum, fresh.context.intervals.integratedSum);
    EXPECT_EQ(blocks.context.intervals.coveredTime, fresh.context.intervals.coveredTime);
    EXPECT_EQ(blocks.context.intervals.largestInterval, fresh.context.intervals.largestInterval);

    // Frame 2 is complete too, but the request ends at frame 1 and so does the cache.
    SampledRun shortRange;
    while (extendWholeRunSampleCache(shortRange.db, 1, 1)) {
    }
    EXPECT_EQ(shortRange.db.aggregateForestCache.get()->lastFrame, 1) << "never past the asked frame";
}

// The finishing half of a query works on the query's own forest: frames, samples and names that
// arrive after the aggregation, and queries that grow the whole-run tree meanwhile, change nothing.
TEST(SampleAggregation, FinishingAfterTheRunGrewGivesTheTreeOfTheAggregatedRun)
{
    SampleTreeForm inverted;
    inverted.inverted = inverted.withCallers = true;
    // One pass with the plain tree and one with the inverted tree with callers, as the finishing
    // step builds them differently.
    for (const SampleTreeForm& form : {SampleTreeForm{}, inverted}) {
        SampledRun fed;
        AggregationRequest request;
        request.lastFrame = 2;
        // The first half of a query. The forest it returns belongs to the test and is finished
        // only after the run has changed.
        std::unique_ptr<AggregateMetricForest> aggregated =
            aggregateSampleTree(fed.context, fed.db, request, false, AllocationMode::allocations);
        ASSERT_TRUE(aggregated);
        // The new name enlarges the string pool, the new frame completes frame 3, and the query
        // after them extends the cached tree. Had the forest still leaned on any of these, the
        // dumps would differ.
        fed.sample(3300, {"Main/run", "Late/arrival", "Game/draw"});
        fed.frameStartsAt(4000);
        fed.sample(4100, {"Main/run", "Game/tick"});
        ASSERT_TRUE(fed.query(0, 3, true, true));
        std::unique_ptr<AggregateMetricForest> finished = finishSampleTree(std::move(aggregated), form);

        // A run that did not grow, asked in one step for the same frames 0 to 2.
        SampledRun quiet;
        std::unique_ptr<AggregateMetricForest> whole = quiet.query(0, 2, form.inverted, form.withCallers);
        ASSERT_TRUE(finished && whole);
        EXPECT_EQ(AggregationRun::dump(*finished), AggregationRun::dump(*whole)) << form.inverted;
    }
}

TEST(SampleAggregation, SamplesOutsideEveryMetricAreFlaggedOnlyWhenAsked)
{
    for (const bool flag : {false, true}) {
        SampledRun run;
        run.context.flagSamplesNotInsideMetric = flag;
        // Frame 1 holds one sample, that at 1200, which has no context node.
        std::unique_ptr<AggregateMetricForest> forest = run.query(1, 1);
        ASSERT_TRUE(forest);
        const uint32_t root = forest->getTopLevelNode(0);
        // The only child of the root. With the flag set it is the marker, otherwise the outermost
        // function of the stack; the sample is counted once either way.
        const uint32_t top = forest->getLastChild(root, forest->node(root));
        EXPECT_EQ(forest->getString(nameIdOf(forest->node(top))),
                  std::string(flag ? ".sampler.notInsideMetric" : "Main/run"));
        EXPECT_EQ(forest->node(root).count, 1u);
        EXPECT_EQ(forest->totalOmbrelTime, 1000u);
    }
}

TEST(SampleAggregation, TimerOnlyStacksAreNotCounted)
{
    SampledRun run;
    // Set to show that a timer-only stack does not end under the marker either, although it has no
    // metric.
    run.context.flagSamplesNotInsideMetric = true;
    AggregationRequest request;
    // The range is now taken from the two times and not from frames. Between 550 and 650 there is
    // just the sample at 600.
    request.useFrames = false;
    request.startTime = 550;
    request.endTime = 650;
    std::unique_ptr<AggregateMetricForest> forest =
        aggregateSamplesForFrames(run.context, run.db, request, false, false, false, false,
                                  AllocationMode::allocations);
    // A range without counted samples still gives a forest, with a bare root; a missing tree
    // stands for a range that does not exist.
    ASSERT_TRUE(forest);
    const uint32_t root = forest->getTopLevelNode(0);
    EXPECT_EQ(forest->node(root).count, 0u);
    EXPECT_EQ(forest->node(root).lastChild, 0);
}

// ".gc.Mark" inside ".gc.Collect" both summarise as ".gc"; ".tlm.overhead" summarises as ".exit".
TEST(SampleAggregation, MetricChainsKeepOneGcNodeAndNoExitNode)
{
    AggregationRun run;
    MetricRuleTable& rules = run.db.metricSummaryStore;
    const int32_t gc = int32_t(run.name(".gc"));
    const int32_t exit = int32_t(run.name(".exit"));
    // Both collector metrics lead to the same summary name, so the chain of the sample at 200
    // holds ".gc" twice in a row before it is shortened.
    rules.addRule(".gc.Collect", true, false, {gc, -1, -1});
    rules.addRule(".gc.Mark", true, false, {gc, -1, -1});
    rules.addRule(".tlm.overhead", true, false, {exit, -1, -1});
    // Completes frame 0, in which both samples lie.
    run.frameStartsAt(1000);
    const uint32_t collect = run.forest.openSpan(100, run.name(".gc.Collect"), false);
    run.forest.openSpan(150, run.name(".gc.Mark"), false);
    run.forest.closeSpan(300);
    run.forest.closeSpan(400);
    const uint32_t overhead = run.forest.openSpan(500, run.name(".tlm.overhead"), false);
    // Nested in the overhead span, this metric has to survive when its parent is dropped.
    run.forest.openSpan(550, run.name(".rend.update"), false);
    run.forest.closeSpan(700);
    run.forest.closeSpan(800);
    run.sample(200, {"Main/run"}, collect);
    run.sample(600, {"Main/run"}, overhead);

    AggregationContext context(run.db);
    AggregationRequest request;
    request.firstFrame = 0;
    request.lastFrame = 0;
    std::unique_ptr<AggregateMetricForest> forest = aggregateSamplesForFrames(
        context, run.db, request, false, false, false, false, AllocationMode::allocations);
    ASSERT_TRUE(forest);
    std::vector<std::string> paths;
    // Walks down from a node and keeps the path at each leaf. It is a std::function because it
    // calls itself.
    const std::function<void(uint32_t, std::string)> collectPaths = [&](uint32_t node, std::string path) {
        path += std::string("/") + forest->getString(nameIdOf(forest->node(node)));
        if (forest->node(node).lastChild == 0)
            paths.push_back(path);
        forEachChild(*forest, node, [&](uint32_t child) { collectPaths(child, path); });
    };
    collectPaths(forest->getTopLevelNode(0), "");
    // The sample at 200 has Collect and Mark open and gets one ".gc". For the sample at 600 the
    // ".exit" node is dropped, and ".rend.update" hangs directly under the function.
    EXPECT_EQ(paths, (std::vector<std::string>{"/root/Main/run/.gc", "/root/Main/run/.rend.update"}));
}

TEST(SampleAggregation, AZeroIntervalRecordLeavesItsPeriodToTheNextRecord)
{
    AggregationRun run;
    run.db.addMedianInterval(100, 0);
    run.db.addMedianInterval(200, 400);
    AggregationContext context(run.db);
    integrateIntervals(context, 0, 300);
    // The record at 100 has no interval, so the time from 0 to 200 is weighed with the 400 of the
    // record at 200. The time after the last record keeps its 400: 80,000 + 40,000 = 120,000.
    EXPECT_EQ(context.intervals.integratedSum, 200u * 400 + 100u * 400);
    EXPECT_EQ(context.intervals.coveredTime, 300u);
    EXPECT_EQ(context.intervals.largestInterval, 400u);
}

namespace {

// Frames start at 0, 1000 and 2000. "work" spans: [500, 1500) with a nested "work" [600, 700), then
// [1600, 1700), [1800, 1900), [2100, 2200) and [2300, 2400). One sample every 50 µs from 0 to 2450.
class FilteredRun : public AggregationRun {
public:
    FilteredRun()
    {
        // Frame 2 has no successor and stays open.
        frameStartsAt(1000);
        frameStartsAt(2000);
        work = name("work");
        forest.openSpan(500, work, false);
        forest.openSpan(600, work, false);
        forest.closeSpan(700);
        forest.closeSpan(1500);
        for (const uint64_t start : {1600, 1800, 2100, 2300}) {
            forest.openSpan(start, work, false);
            forest.closeSpan(start + 100);
        }
        // Twenty samples for each full frame. They have no context node, so a filter can pick them
        // only by the times of the spans.
        for (uint64_t time = 0; time < 2500; time += 50)
            sample(time, {"Main/run"});
    }

    // Samples aggregated, or -1 for no tree.
    int64_t countSamples(const AggregationRequest& request)
    {
        AggregationContext context(db);
        std::unique_ptr<AggregateMetricForest> tree = aggregateSamplesForFrames(
            context, db, request, false, false, false, false, AllocationMode::allocations);
        return tree ? int64_t(tree->node(tree->getTopLevelNode(0)).count) : -1;
    }

    uint32_t work = 0;
};

// A filter of 0 means no filter.
AggregationRequest frames(int32_t first, int32_t last, uint32_t filter)
{
    AggregationRequest request;
    request.firstFrame = first;
    request.lastFrame = last;
    request.filterMetric = filter;
    return request;
}

}

TEST(SampleAggregation, FiltersAggregateTheOutermostMatchingSpansWithinTheRange)
{
    FilteredRun run;
    // Starts at 1550, between two spans, so the next three are those at 1600, 1800 and 2100. The
    // one at 2300 also lies before the end time but is over the number.
    AggregationRequest occurrences;
    occurrences.useFrames = false;
    occurrences.startTime = 1550;
    occurrences.endTime = 5000;
    occurrences.numAggregatedMetrics = 3;
    occurrences.filterMetric = run.work;
    // With a sample every 50 µs, frame 0 has 10 in [500, 1000), and the nested span adds none.
    // Frame 1 has 10 in [1000, 1500) and 2 in each of its two short spans, so 14. Three short
    // occurrences give 6.
    const struct {
        const char* what;
        AggregationRequest request;
        int64_t samples;
    } cases[] = {
        {"nested spans count once", frames(0, 0, run.work), 10},
        {"a span from the previous frame is clipped", frames(1, 1, run.work), 14},
        {"no filter", frames(1, 1, 0), 20},
        {"the exit filter aggregates nothing", frames(0, 2, run.name(".exit")), 0},
        {"an unknown first frame gives no tree", frames(5, 5, run.work), -1},
        {"the next three occurrences", occurrences, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run.countSamples(c.request), c.samples) << c.what;
    // None of these requests may fill the cache: those from frame 0 have a filter, and the one
    // without a filter starts at frame 1.
    EXPECT_FALSE(run.db.aggregateForestCache);
}

TEST(SampleAggregation, QueriesFromFrameZeroShareTheCacheOnlyWithoutFilter)
{
    FilteredRun run;
    // The 10 and 14 samples of the two frames together. A filtered tree in the cache would give
    // wrong counts to the unfiltered queries that follow.
    EXPECT_EQ(run.countSamples(frames(0, 1, run.work)), 24);
    EXPECT_FALSE(run.db.aggregateForestCache);
    EXPECT_EQ(run.countSamples(frames(0, 1, 0)), 40);
    ASSERT_TRUE(run.db.aggregateForestCache);
    EXPECT_EQ(run.db.aggregateForestCache.get()->lastFrame, 1);
    // The cached tree reaches to frame 1 and cannot answer for frame 0 alone. The query gets its
    // own 20 samples and leaves the longer tree in place.
    EXPECT_EQ(run.countSamples(frames(0, 0, 0)), 20);
    EXPECT_EQ(run.db.aggregateForestCache.get()->lastFrame, 1);
}

// Stacks deeper than the forest nests, frame ids outside the pool and context nodes the forest does
// not hold come from the stream; they are cut or skipped.
TEST(SampleAggregation, DeepStacksUnknownNamesAndNodesAreCutOrSkipped)
{
    AggregationRun run;
    run.forest.openSpan(10, run.name("frame"), false);
    run.forest.closeSpan(20);
    // 500 more frames than the forest nests, and one more whose id the pool does not hold.
    std::vector<uint32_t> deep(AggregateMetricForest::maxSpanDepth + 500, run.name("recurse"));
    deep.push_back(0xFFFFF0);
    NoltUintArray stack = telemetry::testing::stackOf(deep);
    // The forest holds two small spans at most, so this context node does not exist. It has to be
    // checked before it is used as an index.
    run.db.addSample(100, stack)->contextNode = 123456789;
    AggregationContext context(run.db);
    AggregationRequest request;
    std::unique_ptr<AggregateMetricForest> forest = aggregateSamplesForFrames(
        context, run.db, request, false, false, false, false, AllocationMode::allocations);
    ASSERT_TRUE(forest);
    uint32_t depth = 0;
    // Goes down by the last child until there is none, which 0 stands for. The root is counted
    // too, so the limit includes it.
    for (uint32_t node = forest->getTopLevelNode(0); node != 0; node = forest->getLastChild(node, forest->node(node)))
        ++depth;
    EXPECT_EQ(depth, AggregateMetricForest::maxSpanDepth);
    EXPECT_EQ(forest->node(forest->getTopLevelNode(0)).count, 1u);
    EXPECT_EQ(forest->totalOmbrelTime, 1000u);
    // The inverted tree is built from the same cut stack and must cope with a chain of full depth.
    EXPECT_TRUE(aggregateSamplesForFrames(context, run.db, request, true, true, false, false,
                                          AllocationMode::allocations));
}

// A stack stored again after another one is entered as the nodes it met the first time: cut at the
// same depth, counted and stamped again, and kept apart from the paths it shares a prefix with.
TEST(SampleAggregation, AStackMetAgainCountsAgainAlongItsWholePath)
{
    AggregationRun run;
    run.forest.openSpan(10, run.name("frame"), false);
    run.forest.closeSpan(20);
    const uint32_t recurse = run.name("recurse");
    // Five frames more than fit, so the first and the repeated stack both have to be cut.
    const std::vector<uint32_t> frames(AggregateMetricForest::maxSpanDepth + 5, recurse);
    NoltUintArray deep = telemetry::testing::stackOf(frames);
    run.db.addSample(100, deep);
    // Comes between the two deep stacks and shares their first frame only, so that the repeated
    // stack does not directly follow itself.
    run.sample(200, {"recurse", "other"});
    run.db.addSample(300, deep);
    AggregationContext context(run.db);
    std::unique_ptr<AggregateMetricForest> forest = aggregateSamplesForFrames(
        context, run.db, AggregationRequest{}, false, false, false, false, AllocationMode::allocations);
    ASSERT_TRUE(forest);

    std::vector<uint32_t> counts;
    uint32_t leaf = 0;
    // Follows "recurse" by name and not by last child, because "other" hangs beside the second
    // level.
    for (uint32_t node = forest->getTopLevelNode(0); node != 0; node = forest->findChildNamed(node, recurse)) {
        counts.push_back(forest->node(node).count);
        leaf = node;
    }
    ASSERT_EQ(counts.size(), AggregateMetricForest::maxSpanDepth);
    // The root and the first "recurse" are met by three samples, the levels below by the two deep
    // ones.
    EXPECT_EQ(counts[0], 3u);
    EXPECT_EQ(counts[1], 3u);
    EXPECT_EQ(std::count(counts.begin() + 2, counts.end(), 2u), ptrdiff_t(counts.size() - 2));
    const uint32_t first = forest->findChildNamed(forest->getTopLevelNode(0), recurse);
    // The sample at 300 stamps its path down to the last node. If the repeat touched only the top,
    // the leaf would keep the time of the first sample.
    EXPECT_EQ(forest->node(leaf).timeStamp, forest->node(first).timeStamp);
    EXPECT_TRUE(forest->node(leaf).isZQFunction);
    const uint32_t other = forest->findChildNamed(first, run.name("other"));
    ASSERT_NE(other, 0u);
    EXPECT_EQ(forest->node(other).count, 1u);
}

// The last slot of the store's first block holds an empty stack, or a length that reaches into
// the next block; neither is read past its block.
TEST(SampleAggregation, AStackAtTheEndOfABlockIsReadOnlyInsideIt)
{
    // An empty stack, and one whose three frames would lie past the end of the block.
    for (const uint32_t length : {0u, 3u}) {
        AggregationRun run;
        run.forest.openSpan(10, run.name("frame"), false);
        run.forest.closeSpan(20);
        SegmentedArray<uint32_t, 16>& stacks = run.db.stacks;
        // The index of the first reserved slot plus blockSize - 2 is the last of the blockSize - 1
        // slots. The assertion after it makes sure that nothing follows yet.
        const uint32_t last = stacks.reserve(stacks.blockSize - 1) + stacks.blockSize - 2;
        ASSERT_EQ(last + 1, stacks.size());
        // This slot holds the length of a stack, with its frames expected in the slots after it.
        stacks.at(last) = length;
        // Makes the three slots exist in the store, so that a check against its total size alone
        // would accept the stack.
        if (length != 0)
            stacks.reserve(length);
        // The record is appended directly, as addSample() would store a proper stack of its own.
        run.db.samples.append() = {100, last, 0, nullptr};
        AggregationContext context(run.db);
        std::unique_ptr<AggregateMetricForest> forest = aggregateSamplesForFrames(
            context, run.db, AggregationRequest{}, false, false, false, false, AllocationMode::allocations);
        ASSERT_TRUE(forest);
        EXPECT_EQ(forest->node(forest->getTopLevelNode(0)).count, 0u) << length;
    }
}

// Readers run queries together under the shared run lock: the names a query uses are the
// database's, so no query adds to the pool that the others read.
TEST(SampleAggregation, QueriesRunTogetherAddNothingToThePool)
{
    SampledRun run;
    // Gives the two readers that ask for memory something to aggregate.
    run.allocate(150, 1, "Sprite", 16, run.allocationStack({"Main/run"}));
    // Taken after the setup, which adds names itself.
    const uint32_t strings = run.db.strings.count();
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader)
        readers.emplace_back([&run, reader] {
            AggregationContext context(run.db);
            AggregationRequest request;
            // The four readers combine a start at frame 0 or 1 with samples or memory, so the
            // queries differ in where they begin and in what they read.
            request.firstFrame = reader % 2;
            request.lastFrame = 2;
            const bool memory = reader >= 2;
            EXPECT_TRUE(aggregateSamplesForFrames(context, run.db, request, true, true, memory, false,
                                                  AllocationMode::allocations));
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(run.db.strings.count(), strings);
}

// Stacks met again reach the forest as if entered one by one: a node that two stacks share keeps
// the time of the later one, and a metric entered directly under a stack's node after that node's
// stack was met again keeps the metric's time.
TEST(SampleAggregation, StacksMetAgainKeepTheOrderOfEveryEntry)
{
    AggregationRun run;
    // Open from 5000 to 30000 and so around each of the nine samples, but entered only for those
    // that name it as their context.
    const uint32_t metric = run.forest.openSpan(5000, run.name(".a"), false);
    run.forest.closeSpan(30000);
    const auto at = [](uint64_t step) { return 10000 + 1000 * step; };
    // Here ".a" is a function in the stack; one step later it is the metric under F. Both lead to
    // the same node, which is thus entered in two ways.
    run.sample(at(1), {"F", ".a"});
    run.sample(at(2), {"F"}, metric);
    run.sample(at(3), {"K", "L"});
    run.sample(at(4), {"K", "M"});
    run.sample(at(5), {"F", ".a"});
    run.sample(at(6), {"F"}, metric);
    run.sample(at(7), {"K", "L"});
    run.sample(at(8), {"K", "M"});
    // An odd step at the end, so that L is later than M and the time of K has to follow L.
    run.sample(at(9), {"K", "L"});
    AggregationContext context(run.db);
    std::unique_ptr<AggregateMetricForest> forest = aggregateSamplesForFrames(
        context, run.db, AggregationRequest{}, false, false, false, false, AllocationMode::allocations);
    ASSERT_TRUE(forest);

    // Entered one interval of 1000 before each sample.
    const uint32_t root = forest->getTopLevelNode(0);
    const uint32_t f = forest->findChildNamed(root, run.name("F"));
    const uint32_t k = forest->findChildNamed(root, run.name("K"));
    // F and ".a" are entered at steps 1, 2, 5 and 6; K at 3, 4, 7, 8 and 9; L at 3, 7 and 9; M at
    // 4 and 8. The last number of each is the step whose time the node must keep.
    const struct {
        uint32_t node;
        uint32_t count;
        uint64_t lastStep;
    } expected[] = {
        {f, 4, 6},
        {forest->findChildNamed(f, run.name(".a")), 4, 6},
        {k, 5, 9},
        {forest->findChildNamed(k, run.name("L")), 3, 9},
        {forest->findChildNamed(k, run.name("M")), 2, 8},
    };
    for (const auto& node : expected) {
        ASSERT_NE(node.node, 0u);
        const AggregateMetric& aggregated = forest->node(node.node);
        EXPECT_EQ(aggregated.count, node.count) << node.node;
        EXPECT_EQ(aggregated.cumulativeTime, node.count * 1000u) << node.node;
        // For F this is at(6) - 1000 = 15000. Entering repeated stacks in one go at the end, out
        // of order, could leave an earlier time here.
        EXPECT_EQ(aggregated.timeStamp, at(node.lastStep) - 1000) << node.node;
        EXPECT_TRUE(aggregated.isZQFunction) << node.node;
    }
}
