// Sampled call stacks weighted by the sampling interval, with the metrics open at each sample below them.
#include "telemetry/database/SampleAggregation.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/FrameTimeRange.h"
#include "telemetry/database/RunNames.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <atomic>

namespace telemetry {

namespace {

std::atomic<bool> notInsideMetricFlagged{false};

void addProduct(uint64_t& sum, uint64_t interval, uint64_t duration)
{
    uint64_t product;
    if (__builtin_mul_overflow(interval, duration, &product))
        product = UINT64_MAX;
    sum = saturatingAdd(sum, product);
}

// Enters the path of one sample under the open root, each node entered one interval before the
// sample and left at it; deeper paths are cut so that the forest's walks stay within the stack. A
// path met again is counted on the memo, which settles it into the forest later.
class SamplePathBuilder {
public:
    SamplePathBuilder(AggregationContext& context, uint64_t time)
        : forest_(*context.forest), memo_(context.framePaths), interval_(context.intervals.currentInterval),
          entryTime_(saturatingSubtract(time, interval_))
    {
    }

    // Leaving at entry + interval adds exactly the interval, also to a sample within the first
    // interval of the run, whose entry time is held at 0. The nodes entered again are left by the memo.
    ~SamplePathBuilder()
    {
        leave(opened_ - reenteredFrom_ - reentered_);
        forest_.openSpans.resize(forest_.openSpans.size() - reentered_);
        leave(reenteredFrom_);
    }

    // A node with entries still counted on the memo takes them before this one, which is the latest.
    bool enter(uint32_t name)
    {
        if (forest_.openSpans.size() >= AggregateMetricForest::maxSpanDepth)
            return false;
        lastEntered_ = forest_.openSpan(entryTime_, name, false);
        ++opened_;
        if (memo_.holdsUnsettled(lastEntered_)) {
            memo_.settle();
            forest_.node(lastEntered_).timeStamp = entryTime_;
        }
        return true;
    }

    // Enters nodes that the same frames were entered as before under the same open node.
    void reenter(const FramePathMemo::Path& path)
    {
        if (path.length == 0)
            return;
        forest_.openSpans.insert(forest_.openSpans.end(), path.nodes, path.nodes + path.length);
        memo_.countEntry(path, entryTime_, interval_);
        lastEntered_ = path.nodes[path.length - 1];
        reenteredFrom_ = opened_;
        reentered_ = path.length;
        opened_ += path.length;
    }

    void markFunction(bool isFunction) { forest_.node(lastEntered_).isZQFunction = isFunction; }
    uint32_t opened() const { return opened_; }
    uint32_t lastEntered() const { return lastEntered_; }

private:
    void leave(uint32_t spans)
    {
        for (; spans > 0; --spans)
            forest_.closeSpan(entryTime_ + interval_);
    }

    AggregateMetricForest& forest_;
    FramePathMemo& memo_;
    uint64_t interval_;
    uint64_t entryTime_;
    uint32_t opened_ = 0;
    uint32_t reenteredFrom_ = 0;  // the spans opened before the ones entered again
    uint32_t reentered_ = 0;
    uint32_t lastEntered_ = 0;
};

// The first span child of node whose time contains t, 0 when none.
uint32_t spanChildAt(const MetricForest& forest, uint32_t node, uint64_t t)
{
    return findChild(forest, node, [&](uint32_t child) {
        const Metric& candidate = forest.node(child);
        if (!isSpanKind(kindOf(candidate)))
            return false;
        const uint64_t start = forest.getNodeStartTime(child, candidate);
        return start <= t && t < nodeEndTime(forest, child);
    });
}

void addMetricChainFrom(AggregationContext& context, SamplePathBuilder& path, uint64_t time, uint32_t node,
                        bool insideGc)
{
    TelemetryDataBase& database = *context.database;
    const MetricForest& run = database.forest;
    for (; node != 0; node = spanChildAt(run, node, time)) {
        uint32_t name = nameIdOf(run.node(node));
        if (const std::optional<uint32_t> mapped = summaryRuleName(database, name)) {
            name = *mapped;
            if (name == context.gcNameId) {
                if (insideGc)
                    return;
                insideGc = true;
            }
        }
        if (name != context.exitNameId)
            path.enter(name);
    }
}

// Enters the frames that name ordinary functions, outermost first, each followed by the custom
// metrics recorded at its depth; `entered` gets the nodes the frames were entered as.
void enterFramesOneByOne(SamplePathBuilder& path, TelemetryDataBase& database, const Sample& sample,
                         const StoredStack& stack, std::vector<uint32_t>& entered)
{
    for (uint32_t k = 0; k < stack.length; ++k) {
        const uint32_t frame = stack.entries[k];
        if (!isKnownName(database, frame) || !database.isOrdinaryName(frame, true))
            continue;
        if (path.enter(frame)) {
            path.markFunction(true);
            entered.push_back(path.lastEntered());
        }
        if (!sample.customMetrics)
            continue;
        for (const CustomMetric& extra : *sample.customMetrics)
            if (extra.callDepth == k && isKnownName(database, extra.nameId) && path.enter(extra.nameId))
                path.markFunction(false);
    }
}

// A stack without custom metrics met again under the same node is entered as the nodes it met before.
void enterFrames(AggregationContext& context, SamplePathBuilder& path, const Sample& sample, const StoredStack& stack)
{
    TelemetryDataBase& database = *context.database;
    const uint32_t parent = context.forest->getOpenSpan();
    const bool memoised = !sample.customMetrics && parent != AggregateMetricForest::none;
    FramePathMemo& memo = context.framePaths;
    if (memoised) {
        memo.use(context.forest);
        if (const std::optional<FramePathMemo::Path> known = memo.find(parent, stack)) {
            path.reenter(*known);
            return;
        }
    }
    context.enteredFrames.clear();
    enterFramesOneByOne(path, database, sample, stack, context.enteredFrames);
    if (memoised)
        memo.add(parent, stack, context.enteredFrames);
}

void addSample(AggregationContext& context, uint32_t index)
{
    TelemetryDataBase& database = *context.database;
    const Sample& sample = database.samples.at(index);
    const StoredStack stack = database.sampleStack(index);
    const bool empty = stack.empty()
                       || (stack.length == 2 && stack.entries[0] == database.timerTickNameId
                           && stack.entries[1] == database.timerDispatchNameId);
    uint32_t metric = sample.contextNode;
    const bool notInside = !empty && metric == MetricForest::none;
    if (metric >= database.forest.nodes.size())
        metric = 0;

    AggregateMetricForest& forest = *context.forest;
    const uint32_t interval = context.intervals.currentInterval;
    SamplePathBuilder path(context, sample.time);
    if (context.flagSamplesNotInsideMetric && notInside)
        path.enter(database.notInsideMetricNameId);
    if (!empty)
        enterFrames(context, path, sample, stack);
    if (path.opened() == 0)
        return;
    const char* metricName = metric != 0 ? database.strings.getString(nameIdOf(database.forest.node(metric))) : nullptr;
    if (metricName && metricName[0] == '.')
        addMetricChainFrom(context, path, sample.time, metric, false);
    else
        forest.totalOmbrelTime += interval;
    ++context.totals.count;
    context.totals.cumulativeTime += interval;
}

void aggregateSamplesOf(AggregationContext& context, uint64_t start, uint64_t end)
{
    if (end < start)
        return;
    const TelemetryDataBase& database = *context.database;
    const uint32_t count = database.samples.size();
    for (uint32_t i = database.findSampleAtTime(start); i != 0 && i < count; ++i) {
        const Sample& sample = database.samples.at(i);
        if (sample.time >= end)
            break;
        if (sample.time >= start)
            addSample(context, i);
    }
}

// The entries counted on the memo reach the forest before the aggregation hands it back.
struct SettledOnExit {
    FramePathMemo& memo;
    ~SettledOnExit() { memo.settle(); }
};

}

void flagSamplesNotInsideAnZqMetric()
{
    notInsideMetricFlagged = true;
}

bool samplesNotInsideAnZqMetricFlagged()
{
    return notInsideMetricFlagged;
}

void updateIntervalAt(AggregationContext& context, uint64_t time)
{
    IntervalState& state = context.intervals;
    const auto& records = context.database->medianIntervals;
    if (records.size() <= 1) {
        state.nextRecordTime = IntervalState::noFurtherRecord;
        return;
    }
    state.lastRecordIndex = records.size() - 1;
    if (state.nextRecordTime != 0) {
        if (time < state.nextRecordTime)
            return;
        if (state.recordIndex < state.lastRecordIndex)
            ++state.recordIndex;
    } else {
        state.recordIndex = context.database->findMedianIntervalAtTime(time);
    }
    state.currentInterval = records.at(state.recordIndex).interval;
    state.nextRecordTime = state.recordIndex < state.lastRecordIndex ? records.at(state.recordIndex + 1).time
                                                                     : IntervalState::noFurtherRecord;
}

// A record weighs the period that ends at its time; one of 0 leaves the period to the next record.
void integrateIntervals(AggregationContext& context, uint64_t start, uint64_t end)
{
    TelemetryDataBase& database = *context.database;
    IntervalState& state = context.intervals;
    uint32_t record = database.findMedianIntervalAtTime(start);
    if (record == 0 || start >= end)
        return;
    const uint32_t last = database.medianIntervals.size() - 1;
    for (uint64_t e = start; e < end;) {
        const MedianInterval* current = &database.medianIntervals.at(record);
        if (record == last) {
            addProduct(state.integratedSum, current->interval, end - e);
            state.largestInterval = std::max(state.largestInterval, current->interval);
            break;
        }
        current = &database.medianIntervals.at(++record);
        state.largestInterval = std::max(state.largestInterval, current->interval);
        if (current->interval != 0) {
            addProduct(state.integratedSum, current->interval, std::min(end, current->time) - e);
            e = current->time;
        }
    }
    const uint32_t stats = database.intervalStats.size();
    for (uint32_t i = database.findIntervalStatAtTime(start); i != 0 && i < stats; ++i) {
        const IntervalStat& stat = database.intervalStats.at(i);
        state.largestInterval = std::max(state.largestInterval, stat.maximumInterval);
        if (stat.time >= end)
            break;
    }
    state.coveredTime = saturatingAdd(state.coveredTime, end - start);
}

void aggregateSamples(AggregationContext& context, uint64_t start, uint64_t end)
{
    const SettledOnExit settled{context.framePaths};
    aggregateSamplesOf(context, start, end);
}

void addMetricChain(AggregationContext& context, uint64_t time, uint32_t node, bool insideGc)
{
    SamplePathBuilder path(context, time);
    addMetricChainFrom(context, path, time, node, insideGc);
}

void beginIntervalRange(AggregationContext& context, uint64_t start, uint64_t end)
{
    const TelemetryDataBase& database = *context.database;
    context.intervals.nextRecordTime = 0;
    updateIntervalAt(context, start);
    const uint64_t latest = saturatingAdd(std::max(database.lastSampleTime, database.forest.lastTime), 1);
    integrateIntervals(context, start, end == UINT64_MAX ? std::max(start, latest) : end);
}

void aggregateSampleStretches(AggregationContext& context, uint64_t start, uint64_t end)
{
    const SettledOnExit settled{context.framePaths};
    for (uint64_t stretchStart = start; stretchStart < end;) {
        updateIntervalAt(context, stretchStart);
        const uint64_t stretchEnd = std::min(end, context.intervals.nextRecordTime);
        aggregateSamplesOf(context, stretchStart, stretchEnd);
        stretchStart = std::max(stretchStart, stretchEnd);
    }
}

}
