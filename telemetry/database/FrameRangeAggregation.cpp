// Choosing the stretches of time to aggregate for a request, the whole-run cache and the query's post-processing.
#include "telemetry/database/FrameRangeAggregation.h"

#include "telemetry/database/AggregateForestCache.h"
#include "telemetry/database/AggregateForestWalk.h"
#include "telemetry/database/AllocationAggregation.h"
#include "telemetry/database/ForestRegrouping.h"
#include "telemetry/database/ForestTransforms.h"
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/database/RunNames.h"
#include "telemetry/database/SampleAggregation.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <limits>

namespace telemetry {

namespace {

// The database's holder takes ownership. The returned pointer is for immediate use and dangles
// once the holder is reset.
AggregateForestCache* installForestCache(TelemetryDataBase& database, std::unique_ptr<AggregateMetricForest> forest)
{
    auto* cache = new AggregateForestCache;
    cache->forest = std::move(forest);
    // The holder gets a deleter and a size function, and the latter counts a cache without a tree
    // as 0.
    database.aggregateForestCache.reset(
        cache, [](AggregateForestCache* dropped) { delete dropped; },
        [](const AggregateForestCache* kept) { return kept->forest ? kept->forest->memoryUse() : 0; });
    return cache;
}

// Created on first use and then kept in the database, so its lastFrame carries over from one
// memory request to the next.
FunctionStatisticsTable& cachedStatisticsTable(TelemetryDataBase& database)
{
    if (!database.functionStatisticsTable)
        database.functionStatisticsTable.reset(
            new FunctionStatisticsTable, [](FunctionStatisticsTable* dropped) { delete dropped; },
            [](const FunctionStatisticsTable* kept) { return kept->memoryUse(); });
    return *database.functionStatisticsTable.get();
}

uint32_t rootOf(const AggregateMetricForest& forest)
{
    return forest.getTopLevelNode(0);
}

// The root's values come from the totals gathered during aggregation, not from adding up its
// children. Its own values are not touched here.
void writeTotals(AggregateMetricForest& forest, const RootTotals& totals)
{
    AggregateMetric& root = forest.node(rootOf(forest));
    root.cumulativeTime = totals.cumulativeTime;
    root.count = totals.count;
    root.cumulativeBytes = totals.cumulativeBytes;
    root.cumulativeAllocations = totals.cumulativeAllocations;
}

// Serves one request. Its working state lives in the context, so run and extendCache both reset
// that first, and the context, the request and the database must outlive this object.
class RangeAggregation {
public:
    RangeAggregation(AggregationContext& context, const AggregationRequest& request)
        : context_(context), request_(request), database_(*context.database), run_(database_.forest)
    {
    }

    bool run()
    {
        // Must come before the tests below, because walksFrames and fromFrameZero read the filter
        // from the context, where this puts it.
        resetContext();
        // A request whose first frame is not in the run fails here, before a tree is made.
        if (walksFrames() && run_.findTopLevelIndexForFrame(request_.firstFrame) == MetricForest::none)
            return false;
        if (context_.memoryMode)
            aggregateMemory();
        else if (fromFrameZero())
            aggregateWholeRunSamples();
        else
            aggregateInto(newForest(), [&] { aggregateRequest(); });
        // Closes the root span opened in newForest. For whole-run samples this closes the copy,
        // while the cached tree keeps its root open for later frames.
        context_.forest->closeSpan(0);
        return true;
    }

    // Adds at most `frames` complete frames of the request to the whole-run tree; true while complete
    // frames of the request remain outside it.
    bool extendCache(int32_t frames)
    {
        resetContext();
        if (frames <= 0 || !fromFrameZero() || run_.findTopLevelIndexForFrame(0) == MetricForest::none)
            return false;
        const int32_t complete = lastCompleteFrame();
        // With the cache ending at frame 99 and 50 frames allowed, complete frames up to 400
        // extend it to 149 and the result is true; up to 120 they extend it to 120 and the result
        // is false. The sum is taken in 64 bits so that a large allowance cannot overflow.
        AggregateForestCache& cache = extendedCache(int32_t(std::min<int64_t>(complete, int64_t(cachedLastFrame()) + frames)));
        // The context was pointed at the database's tree, which it does not own, so the pointer is
        // dropped.
        context_.forest = nullptr;
        return cache.lastFrame < complete;
    }

private:
    void resetContext()
    {
        context_.exitNameId = database_.exitNameId;
        context_.gcNameId = database_.gcNameId;
        context_.intervals = IntervalState{};
        context_.rangeEnd = 0;
        context_.filter = request_.filterMetric;
        context_.totals = RootTotals{};
        context_.statistics = &context_.ownStatistics;
        context_.collectBothRecordKinds = false;
        context_.forest = nullptr;
        // Forgetting writes counted entries into the tree their paths were recorded in, so it must
        // happen before the owned tree is freed on the next line.
        context_.framePaths.forget();
        context_.ownedForest.reset();
    }

    // A filter equal to the exit name selects nothing: no frame is looked up, and aggregateRequest
    // leaves the new tree with its root alone.
    bool walksFrames() const { return request_.useFrames && context_.filter != context_.exitNameId; }
    bool fromFrameZero() const { return request_.useFrames && context_.filter == 0 && request_.firstFrame == 0; }
    // The last frame of the request whose end is known and whose samples are named: a frame still
    // open may gain samples later, and stacks are named at the builder's next flush.
    int32_t lastCompleteFrame() const
    {
        // The newest frame has index count - 1 and is still open, so 10 frames give 8. With fewer
        // than two frames the result is negative, which aggregateFrames takes as an empty range.
        int32_t last = std::min(request_.lastFrame, database_.getFrameCount() - 2);
        // Zero means that no sample waits for its name. Otherwise the frame holding the first such
        // sample is left out too: a sample in frame 7 limits the result to 6.
        if (const uint32_t unresolved = database_.firstUnresolvedSample)
            last = std::min(last, database_.getFrameStartingAtOrBefore(database_.samples.at(unresolved).time) - 1);
        return last;
    }

    std::unique_ptr<AggregateMetricForest> newForest()
    {
        auto forest = std::make_unique<AggregateMetricForest>(database_);
        forest->openSpan(0, database_.rootNameId, false);
        return forest;
    }

    template <typename Aggregate>
    void aggregateInto(std::unique_ptr<AggregateMetricForest> forest, Aggregate aggregate)
    {
        // The memo may still hold paths of the previous tree, so it is emptied before the
        // assignment below can free that tree.
        context_.framePaths.forget();
        context_.ownedForest = std::move(forest);
        context_.forest = context_.ownedForest.get();
        aggregate();
        // The totals are complete only after aggregate has run.
        writeTotals(*context_.forest, context_.totals);
    }

    // Frames from 0 go through the cached tree: its frames are not aggregated again, complete new
    // frames are added to it, and a frame still open is added only to the copy handed out.
    void aggregateWholeRunSamples()
    {
        AggregateForestCache* cache = database_.aggregateForestCache.get();
        // Frames cannot be taken out of a tree again. With a cache up to frame 99, a request for 0
        // to 49 is therefore aggregated afresh and leaves the cache as it is.
        if (cache && request_.lastFrame < cache->lastFrame) {
            aggregateInto(newForest(), [&] { aggregateFrames(request_.firstFrame, request_.lastFrame); });
            return;
        }
        cache = &extendedCache(lastCompleteFrame());
        // The context's totals and interval state carry on from extendedCache without a reset, so
        // the copy's root counts the cached frames as well. If the request ends where the cache
        // does, the range is empty and the copy stays as it was.
        aggregateInto(std::make_unique<AggregateMetricForest>(*cache->forest),
                      [&] { aggregateFrames(cache->lastFrame + 1, request_.lastFrame); });
    }

    // Without a cache the answer is -1, so the next frame to add is 0.
    int32_t cachedLastFrame() const
    {
        const AggregateForestCache* cache = database_.aggregateForestCache.get();
        return cache ? cache->lastFrame : -1;
    }

    // The whole-run tree with the frames after its last one up to `last` added.
    AggregateForestCache& extendedCache(int32_t last)
    {
        AggregateForestCache* cache = database_.aggregateForestCache.get();
        // A new cache needs no restoring, since resetContext has just cleared the totals and
        // intervals.
        if (cache)
            restoreFrom(*cache);
        else
            cache = installForestCache(database_, newForest());
        AggregateMetricForest& cached = *cache->forest;
        context_.forest = &cached;
        aggregateFrames(cache->lastFrame + 1, last);
        // The limit may lie before the cache's end. Nothing is aggregated then, and the maximum
        // keeps the recorded end from moving back, which would count frames twice later.
        cache->lastFrame = std::max(cache->lastFrame, last);
        writeTotals(cached, context_.totals);
        saveTo(*cache);
        return *cache;
    }

    // The running totals are kept in the cached root itself and the interval state in the cache's
    // fields. Each field read here must be written by saveTo or by writeTotals, or the next
    // extension continues from wrong values.
    void restoreFrom(const AggregateForestCache& cache)
    {
        const AggregateMetric& root = cache.forest->node(rootOf(*cache.forest));
        context_.totals = {root.cumulativeTime, root.count, root.cumulativeBytes, root.cumulativeAllocations};
        context_.intervals.integratedSum = cache.integratedSum;
        context_.intervals.coveredTime = cache.coveredTime;
        context_.intervals.largestInterval = cache.largestInterval;
        context_.intervals.currentInterval = cache.currentInterval;
    }

    void saveTo(AggregateForestCache& cache) const
    {
        cache.integratedSum = context_.intervals.integratedSum;
        cache.coveredTime = context_.intervals.coveredTime;
        cache.largestInterval = context_.intervals.largestInterval;
        cache.currentInterval = context_.intervals.currentInterval;
    }

    // Frames from 0 extend the database's table with both record kinds over complete frames; a
    // frame still open is read into the context's own table, which then takes the cached totals,
    // so that the tree comes from one table over the whole range.
    void aggregateMemory()
    {
        aggregateInto(newForest(), [&] {
            if (fromFrameZero() && request_.lastFrame >= cachedStatisticsTable(database_).lastFrame) {
                FunctionStatisticsTable& cached = cachedStatisticsTable(database_);
                // The kept table must serve later requests of either record kind, whatever mode
                // this one has. The flag stays set for the open frame, so both tables hold the
                // same kinds.
                context_.collectBothRecordKinds = true;
                context_.statistics = &cached;
                const int32_t complete = lastCompleteFrame();
                aggregateFrames(cached.lastFrame + 1, complete);
                cached.lastFrame = std::max(cached.lastFrame, complete);
                // Switched back before the open part is read; otherwise its records would enter
                // the kept table and be counted again once the frame is complete.
                context_.statistics = &context_.ownStatistics;
                aggregateFrames(cached.lastFrame + 1, request_.lastFrame);
                context_.ownStatistics.add(cached);
            } else {
                aggregateRequest();
            }
        });
        AggregateMetricForest& forest = *context_.forest;
        // The mode picks what is shown from the table, which may hold both record kinds.
        context_.ownStatistics.collect(forest, rootOf(forest), context_.allocationMode);
    }

    void aggregateRequest()
    {
        if (request_.useFrames) {
            if (context_.filter == 0)
                aggregateFrames(request_.firstFrame, request_.lastFrame);
            else if (context_.filter != context_.exitNameId)
                aggregateFilteredFrames();
        } else if (context_.filter != context_.exitNameId) {
            aggregateWindow();
        }
    }

    // Both ends are inclusive: frames 0 to 9 cover the time from the start of frame 0 to the start
    // of frame 10. An empty range returns without touching the context.
    void aggregateFrames(int32_t first, int32_t last)
    {
        if (first < 0 || first > last)
            return;
        const uint64_t start = database_.getFrameStartTime(first);
        if (start == UINT64_MAX)
            return;
        // The largest frame number means no limit, and adding 1 to it would overflow.
        const uint64_t end =
            last < std::numeric_limits<int32_t>::max() ? database_.getFrameStartTime(last + 1) : UINT64_MAX;
        context_.rangeEnd = end;
        if (context_.memoryMode) {
            aggregateAllocationStretch(start, end);
            return;
        }
        beginIntervalRange(context_, start, end);
        aggregateSampleStretches(context_, start, end);
    }

    void aggregateAllocationStretch(uint64_t start, uint64_t end)
    {
        if (context_.collectBothRecordKinds) {
            // One pass for each record kind, told apart by the last argument. Live objects are not
            // asked for here.
            aggregateAllocations(context_, start, end, false, false);
            aggregateAllocations(context_, start, end, false, true);
            return;
        }
        const AllocationMode mode = context_.allocationMode;
        aggregateAllocations(context_, start, end, mode == AllocationMode::liveObjects,
                             mode == AllocationMode::deallocations);
    }

    // Starts no interval range of its own: aggregateFilteredFrames updates the interval as it
    // goes, and aggregateWindow begins one range before its walk.
    void aggregateStretch(uint64_t start, uint64_t end)
    {
        if (context_.memoryMode)
            aggregateAllocationStretch(start, end);
        else
            aggregateSamples(context_, start, end);
    }

    void aggregateFilteredFrames()
    {
        const std::optional<FrameRangeWalk> walk =
            findFrameRange(database_, request_.firstFrame, request_.lastFrame);
        if (!walk)
            return;
        context_.rangeEnd = walk->range.end;
        context_.intervals.nextRecordTime = 0;
        // The interval is set for the start of the range and again at each top-level node, before
        // the samples inside it are read.
        updateIntervalAt(context_, walk->range.start);
        forEachTopLevelInRange(run_, *walk, [&](uint32_t index, const FrameTimeRange* clip) {
            updateIntervalAt(context_, run_.getNodeStartTime(index, run_.node(index)));
            filteredWalk(index, clip);
        });
    }

    // Aggregates the outermost spans gathered under the filter's name, clipped to the range.
    void filteredWalk(uint32_t top, const FrameTimeRange* clip)
    {
        walkPreorder(
            run_, top,
            [&](uint32_t index) {
                const Metric& node = run_.node(index);
                if (!isSpanKind(kindOf(node)))
                    return false;
                // A span of another name is searched further, since the filter's spans may lie
                // below it.
                if (summaryNameOf(database_, nameIdOf(node)) != context_.filter)
                    return true;
                // For a range starting at 200, a span from 100 to 300 counts as 200 to 300.
                // Without a clip the node's own start and duration are used.
                const uint64_t start = clip ? clip->clippedStart(run_, index) : run_.getNodeStartTime(index, node);
                const uint64_t duration = clip ? clip->overlapDuration(run_, index) : nodeDuration(node);
                if (duration != 0)
                    aggregateStretch(start, saturatingAdd(start, duration));
                // Going deeper would count time twice where a span of the same name is nested in
                // this one.
                return false;
            },
            [&](uint32_t child) { return !clip || clip->overlaps(run_, child); });
    }

    void aggregateWindow()
    {
        const uint64_t start = request_.startTime;
        const uint64_t end = request_.endTime;
        context_.rangeEnd = end;
        beginIntervalRange(context_, start, end);
        // Below 2 the window is one stretch from start to end. From 2 on, occurrenceWalk looks for
        // that many spans and does not compare them with the end time.
        if (request_.numAggregatedMetrics < 2) {
            if (end < start)
                return;
            if (context_.memoryMode)
                aggregateAllocationStretch(start, end);
            else
                aggregateSampleStretches(context_, start, end);
            return;
        }
        // Shared by reference across the top-level nodes: if 5 are wanted and the first node holds
        // 3, the later ones supply 2.
        int32_t budget = request_.numAggregatedMetrics;
        const uint32_t count = run_.getTopLevelCount();
        for (uint32_t position = run_.findTopLevelPositionAtTime(saturatingAdd(start, 1), 0, 0);
             position < count && budget > 0; ++position)
            occurrenceWalk(run_.getTopLevelNode(position), start, budget);
    }

    // Aggregates whole spans of the filter's name that start at or after time, budget of them.
    void occurrenceWalk(uint32_t top, uint64_t time, int32_t& budget)
    {
        walkPreorder(
            run_, top,
            [&](uint32_t index) {
                const Metric& node = run_.node(index);
                // Skips the whole subtree when the budget is spent, the node is no span, or it
                // ended before the given time.
                if (budget <= 0 || !isSpanKind(kindOf(node)) || nodeEndTime(run_, index) < time)
                    return false;
                const uint64_t start = run_.getNodeStartTime(index, node);
                // A span that began too early is not counted, but later ones may lie inside it:
                // for time 100, a span from 50 to 200 is passed over and its child starting at 120
                // can count.
                if (start < time || summaryNameOf(database_, nameIdOf(node)) != context_.filter)
                    return true;
                if (nodeDuration(node) != 0)
                    aggregateStretch(start, nodeEndTime(run_, index));
                // A span without duration uses up budget too, though nothing is aggregated for it.
                --budget;
                return false;
            },
            [](uint32_t) { return true; });
    }

    AggregationContext& context_;
    // Held by reference, so the request has to live as long as this object.
    const AggregationRequest& request_;
    TelemetryDataBase& database_;
    MetricForest& run_;
};

}

bool aggregateRange(AggregationContext& context, const AggregationRequest& request)
{
    return RangeAggregation(context, request).run();
}

// The request keeps its defaults apart from the last frame, and extendCache does nothing unless
// these describe an unfiltered range from frame 0. The local context is dropped; the result stays
// in the database's cache.
bool extendWholeRunSampleCache(TelemetryDataBase& database, int32_t lastFrame, int32_t frames)
{
    AggregationContext context(database);
    context.database = &database;
    context.memoryMode = false;
    AggregationRequest request;
    request.lastFrame = lastFrame;
    return RangeAggregation(context, request).extendCache(frames);
}

// Returns null when the request's first frame is not in the run. On success the caller owns the
// tree.
std::unique_ptr<AggregateMetricForest> aggregateSampleTree(AggregationContext& context, TelemetryDataBase& database,
                                                           const AggregationRequest& request, bool memoryMode,
                                                           AllocationMode mode)
{
    context.database = &database;
    context.memoryMode = memoryMode;
    context.allocationMode = mode;
    if (!aggregateRange(context, request))
        return nullptr;
    // The context lets go of the tree before handing it over: the memo writes its counted entries
    // while the tree is still held and then forgets it, so later use of the context cannot reach
    // it.
    context.forest = nullptr;
    context.framePaths.forget();
    return std::move(context.ownedForest);
}

std::unique_ptr<AggregateMetricForest> finishSampleTree(std::unique_ptr<AggregateMetricForest> forest,
                                                        const SampleTreeForm& form)
{
    if (!forest)
        return nullptr;
    // Deallocations are shown top-down, so both inversion flags are ignored for them.
    const bool deallocations = form.memoryMode && form.mode == AllocationMode::deallocations;
    const bool inverted = form.inverted && !deallocations;
    const bool invertedObjects = form.invertedObjects && !deallocations;
    // Only the view by allocation site uses the leaf rule, which leaves the amounts of childless
    // spans in their parent's own values.
    sumSubtreeTotals(*forest, inverted && form.memoryMode && !invertedObjects);
    // Set after the line above, which would overwrite it, and before the rounding, so that it is
    // rounded too.
    forest->node(rootOf(*forest)).ownTime = forest->totalOmbrelTime;
    // Rounded before regrouping, so groups add up rounded values: three nodes of 600 microseconds
    // give 3000, not the 2000 that rounding their sum would give.
    roundForestTimesToMilliseconds(*forest);
    if (!inverted)
        return forest;
    TelemetryDataBase& database = *forest->database;
    RegroupScratch scratch;
    // Both regroupings return a new tree, and the one passed in is freed when this function
    // returns.
    if (form.memoryMode && !invertedObjects)
        return AggregateForestBuilder::build(scratch, database, *forest, database.userStringObjectsNameId,
                                             database.userStringFunctionsNameId);
    std::unique_ptr<AggregateMetricForest> merged =
        mergeForestByName(scratch, database, *forest, form.withCallers, true);
    if (invertedObjects)
        merged->invertedObjects = true;
    return merged;
}

std::unique_ptr<AggregateMetricForest> aggregateSamplesForFrames(AggregationContext& context,
                                                                 TelemetryDataBase& database,
                                                                 const AggregationRequest& request, bool inverted,
                                                                 bool withCallers, bool memoryMode,
                                                                 bool invertedObjects, AllocationMode mode)
{
    // A null tree from a failed aggregation passes through finishSampleTree unchanged. The braces
    // fill SampleTreeForm by position, so their order must follow its members.
    return finishSampleTree(aggregateSampleTree(context, database, request, memoryMode, mode),
                            {inverted, withCallers, memoryMode, invertedObjects, mode});
}

}
