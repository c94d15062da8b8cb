// Walking the run forest over a frame range into a statistics record, and the running record from frame 0.
#include "telemetry/queries/FrameStatisticsQuery.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/queries/StatisticsArithmetic.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/ValueState.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace telemetry {

namespace {

// Feeds one record from any number of top-level nodes: spans give time, points give values and
// clock ticks, and both can count as events. The record, database, rules and window are borrowed
// and must outlive the walk.
class StatisticsWalk {
public:
    StatisticsWalk(FrameStatistics& record, TelemetryDataBase& database, NameRules& rules, bool countEvents,
                   const TimeWindow* window, bool timesOnly = false)
        : record_(record), database_(database), forest_(database.forest), rules_(rules), countEvents_(countEvents),
          timesOnly_(timesOnly), window_(window)
    {
    }

    // Depth first with a stack of open spans, so that any nesting the forest holds is walked; a
    // span's event is counted after those of its descendants.
    void accumulate(uint32_t index, int32_t parentCategory, bool topLevel)
    {
        // A point leaves the stack empty, so the loop is skipped. The stack is empty again at the
        // end, which lets one walk serve many nodes.
        enter(index, parentCategory, topLevel);
        while (!open_.empty()) {
            OpenSpan& top = open_.back();
            if (top.children.done()) {
                // Copied because top refers into the vector and is gone after pop_back.
                const OpenSpan done = top;
                open_.pop_back();
                countEvent(done.eventName, forest_.node(done.index));
                continue;
            }
            // The cursor is advanced before enter, which may push onto open_ and move its
            // elements, leaving top dangling.
            const uint32_t child = top.children.take(forest_);
            if (!window_ || window_->overlaps(forest_, child))
                enter(child, top.category, false);
        }
    }

private:
    // category is the one children inherit: the span's own, or its parent's when it has none.
    // eventName is the name after the rules, kept until the children are done.
    struct OpenSpan {
        uint32_t index;
        ChildCursor children;
        int32_t category;
        uint32_t eventName;
    };

    // A point is accumulated at once; a span inside the window is opened for its children.
    void enter(uint32_t index, int32_t parentCategory, bool topLevel)
    {
        ++statisticsWalkCounts().statisticsNodes;
        const Metric& node = forest_.node(index);
        if (!isSpanKind(kindOf(node))) {
            if (timesOnly_)
                return;
            accumulatePoint(index, node);
            countEvent(nameIdOf(node), node);
            return;
        }
        // Starts as the parent's category, so a span without a time category passes it through to
        // its children.
        int32_t category = parentCategory;
        const std::optional<uint32_t> name = accumulateSpan(index, node, parentCategory, topLevel, category);
        // A span outside the window is not opened, so neither its descendants nor its event are
        // counted.
        if (!name)
            return;
        open_.push_back({index, ChildCursor::of(forest_, index), category, *name});
    }

    // The first matching branch wins, so a name that is both a memory and a GPU metric is set
    // once, as memory. The kind is part of the test: a memory name on a non-integer node goes on
    // to the later branches.
    void accumulatePoint(uint32_t index, const Metric& node)
    {
        const uint32_t name = nameIdOf(node);
        const MetricKind kind = kindOf(node);
        MemoryStatistics& values = *record_.memoryStatistics;
        if (kind == MetricKind::Integer && rules_.isMemoryMetric(name)) {
            // Widened without sign, as a 32-bit pattern: -1 would go in as 4294967295. The GPU
            // branch below extends the sign to 64 bits instead.
            values.setValue(name, uint32_t(storedValue(forest_, node).read<int32_t>()));
        } else if (isChosenMetric(database_.drawCallMetricId, name) || rules_.isGPUMetric(name)) {
            if (kind == MetricKind::Integer)
                values.setValue(name, uint64_t(int64_t(storedValue(forest_, node).read<int32_t>())));
            else if (kind == MetricKind::Double)
                values.setValue(name, saturatingUnsigned<uint64_t>(storedValue(forest_, node).read<double>()));
        } else if (kind == MetricKind::Double && isChosenMetric(database_.cpuUsageMetricId, name)) {
            values.setValue(name, cpuUsageUnits(storedValue(forest_, node).read<double>()));
        } else if (name == database_.enterNameId) {
            // Entering and presenting both move the value clock to the node's start; only the
            // present metric passes true.
            values.tick(forest_.getNodeStartTime(index, node), false, rules_);
        } else if (isChosenMetric(database_.presentMetricId, name)) {
            values.tick(forest_.getNodeStartTime(index, node), true, rules_);
        }
    }

    // The span's name after the metric-summary rules, its time added to its category; none when the
    // span lies outside the window.
    std::optional<uint32_t> accumulateSpan(uint32_t index, const Metric& node, int32_t parentCategory, bool topLevel,
                                           int32_t& category)
    {
        const uint64_t duration = nodeDuration(node);
        // With a window, only the part inside it counts: a span from 10 to 30 in a window from 20
        // to 50 contributes 10.
        const uint64_t covered = window_ ? window_->overlapDuration(forest_, index) : duration;
        // A span of zero length also covers nothing, but it is kept so that its event is still
        // counted.
        if (covered == 0 && duration != 0)
            return std::nullopt;
        const NameRules::SpanClass counted = rules_.spanClass(nameIdOf(node));
        if (categoryIndex(counted.timeCategory) != noCategory) {
            // Keeps category times exclusive. A 10 ms span with a 4 ms child of another category
            // ends as 6 and 4; when both share a category, the subtraction and addition cancel out
            // and 10 remains. Spans without a category leave their time with the parent's.
            if (!topLevel && categoryIndex(parentCategory) != noCategory)
                record_.time[categoryIndex(parentCategory)] -= covered;
            record_.time[categoryIndex(counted.timeCategory)] += covered;
            category = counted.timeCategory;
        }
        return counted.name;
    }

    // One event entry per metric name, counted once per node.
    void countEvent(uint32_t name, const Metric& node)
    {
        if (!countEvents_)
            return;
        const int32_t category = rules_.eventCategory(name);
        if (category == -1)
            return;
        // Linear search by name: three nodes of one name make one entry with count 3, which keeps
        // the category and string value of the first node.
        for (FrameEvent& event : record_.events) {
            if (event.nameId == name) {
                ++event.count;
                return;
            }
        }
        const uint32_t stringValue =
            kindOf(node) == MetricKind::String ? storedValue(forest_, node).read<uint32_t>() : 0;
        // Writing at the index size() appends, as the array grows on access.
        record_.events[record_.events.size()] = {category, name, 1, stringValue};
    }

    FrameStatistics& record_;
    TelemetryDataBase& database_;
    MetricForest& forest_;
    NameRules& rules_;
    bool countEvents_;
    bool timesOnly_;  // spans' times alone: points, and so values and events, are passed over
    const TimeWindow* window_;
    std::vector<OpenSpan> open_;
};

// Hands the record to the database, which deletes it when it is replaced. It must therefore be a
// newRecord from the cache, not one of the kept slots. The last frame is set together with it,
// since extending the record starts from there.
FrameStatistics* installRunningRecord(TelemetryDataBase& database, FrameStatistics* record, int32_t last)
{
    database.runningFrameStatistics.reset(record, [](FrameStatistics* dropped) { delete dropped; });
    database.runningFrameStatisticsLastFrame = last;
    return record;
}

// The time of the walk's frames that have ended: a last frame without a successor adds none yet.
uint64_t endedFramesTime(const TelemetryDataBase& database, const FrameRangeWalk& walk)
{
    // An end at the maximum marks a last frame without successor, and that frame's start is used
    // instead: frames starting at 100, 120 and 140 give 40. A range of that frame alone gives 0.
    const uint64_t end = walk.range.end != std::numeric_limits<uint64_t>::max()
                             ? walk.range.end
                             : database.getFrameStartTime(database.getFrameCount() - 1);
    return saturatingSubtract(end, walk.range.start);
}

// Adds frames `from` to `last` to the record: the top-level nodes from the first node of `from`
// through that of the next frame, the outer two clipped to the frames' time, and their samples.
void walkFrames(FrameStatistics& record, TelemetryDataBase& database, NameRules& rules, int32_t from, int32_t last,
                bool countEvents, IFriendlyNameTranslator* translator)
{
    const std::optional<FrameRangeWalk> walk = findFrameRange(database, from, last);
    if (!walk)
        return;
    // Added, not assigned, because the running record and its copies are extended by several
    // calls. Each frame must be walked once only, or its time and values count twice.
    record.totalTime += endedFramesTime(database, *walk);
    // Both walks write to the same record; the callback picks the clipping one for nodes that come
    // with a clip range, so inner nodes skip the window arithmetic.
    StatisticsWalk clipped(record, database, rules, countEvents, &walk->range);
    StatisticsWalk whole(record, database, rules, countEvents, nullptr);
    forEachTopLevelPosition(database.forest, *walk, [&](uint32_t index, const FrameTimeRange* clip) {
        (clip ? clipped : whole).accumulate(index, -1, true);
    });
    record.packages.collect(walk->range.start, walk->range.end, rules, translator);
}

// Ticks the value clock to the range's end and finalises.
FrameStatisticsRecord finished(FrameStatisticsRecord record, TelemetryDataBase& database, NameRules& rules,
                               int32_t last, ValueSummary memorySummary, ValueSummary gpuSummary)
{
    // Must come before finalise: the averages run to the last tick, so without it the stretch
    // after the last tick in the range would be missing.
    record->memoryStatistics->tick(rangeEndTime(database, last), false, rules);
    record->finalise(memorySummary, gpuSummary, rules);
    return record;
}

// The running record of frames 0 to `complete`, made or extended; a record of frame 0 alone keeps
// its events.
FrameStatistics& runningRecordThrough(TelemetryDataBase& database, NameRules& rules, int32_t complete,
                                      IFriendlyNameTranslator* translator)
{
    FrameStatistics* running = database.runningFrameStatistics.get();
    if (!running) {
        FrameStatisticsCache& cache = frameStatisticsCacheOf(database);
        running = cache.acquire(database.getFrameStartTime(0), FrameStatisticsCache::newRecord);
        // Installed before it is filled, so the database already owns it during the walk.
        installRunningRecord(database, running, complete);
        // Values set before the range still hold at its start, so they go in before any node is
        // walked.
        for (const auto& [nameId, value] : *valueStateAtFrame(database, 0, rules))
            running->memoryStatistics->setValue(nameId, value);
        walkFrames(*running, database, rules, 0, complete, complete == 0, translator);
        return *running;
    }
    const int32_t runningLast = database.runningFrameStatisticsLastFrame;
    // Events describe a single frame, so those of frame 0 are dropped once the record is asked to
    // reach further.
    if (complete != 0)
        running->events.clear();
    // Only the new frames are walked: with 10 as the last frame and 14 complete, frames 11 to 14.
    // The record cannot shrink, so callers pass a complete frame no lower than the last one.
    if (complete > runningLast) {
        walkFrames(*running, database, rules, runningLast + 1, complete, false, translator);
        database.runningFrameStatisticsLastFrame = complete;
    }
    return *running;
}

}

// Fills the time fields alone; values, events, totals and packages stay as they were. Returns
// false, with the record untouched, when the frame has no top-level node.
bool computeFrameTimes(FrameStatistics& record, TelemetryDataBase& database, int32_t frame, NameRules& rules)
{
    if (database.forest.findTopLevelIndexForFrame(frame) == MetricForest::none)
        return false;
    // makeTimesInclusive reads the category rules through this pointer.
    record.database = &database;
    // Drops the inclusive times of an earlier call, which would otherwise be added to.
    record.time.clear();
    if (const std::optional<FrameRangeWalk> walk = findFrameRange(database, frame, frame)) {
        StatisticsWalk clipped(record, database, rules, false, &walk->range, true);
        StatisticsWalk whole(record, database, rules, false, nullptr, true);
        forEachTopLevelPosition(database.forest, *walk, [&](uint32_t index, const FrameTimeRange* clip) {
            (clip ? clipped : whole).accumulate(index, -1, true);
        });
    }
    record.makeTimesInclusive();
    return true;
}

// Adds a single node and its descendants to the caller's record and finalises nothing. A null
// window counts the node whole; parentCategory is the category that loses the node's time unless
// topLevel is set.
void accumulateNode(FrameStatistics& record, uint32_t node, TelemetryDataBase& database, NameRules& rules,
                    int32_t parentCategory, bool topLevel, bool countEvents, const TimeWindow* window)
{
    StatisticsWalk(record, database, rules, countEvents, window).accumulate(node, parentCategory, topLevel);
}

FrameStatisticsRecord computeFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                             ValueSummary memorySummary, ValueSummary gpuSummary,
                                             bool noPeakTracking, IFriendlyNameTranslator* translator)
{
    return computeFrameStatistics(database, first, last, memorySummary, gpuSummary, noPeakTracking,
                                  frameStatisticsCacheOf(database).rules(), translator);
}

// The running record holds complete frames only and is never finalised: each answer from it is a
// finished copy, to which the frames after the complete ones are added.
FrameStatisticsRecord computeFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                             ValueSummary memorySummary, ValueSummary gpuSummary,
                                             bool noPeakTracking, NameRules& rules,
                                             IFriendlyNameTranslator* translator)
{
    FrameStatisticsCache& cache = frameStatisticsCacheOf(database);
    const ReleaseToCache release{&cache};
    // An empty result for a frame without a top-level node; unique_ptr does not call its deleter
    // on null.
    if (database.forest.findTopLevelIndexForFrame(first) == MetricForest::none)
        return FrameStatisticsRecord(nullptr, release);

    // With last at 20 and frame 18 the last complete one, the running record goes to 18, and
    // frames 19 and 20 are added to the copy alone, as they may still grow.
    const int32_t complete = std::min(last, lastCompleteFrame(database));
    // A range that ends before the running record's last frame cannot be taken from it and is
    // walked afresh below.
    if (first == 0 && complete >= 0
        && (!database.runningFrameStatistics || complete >= database.runningFrameStatisticsLastFrame)) {
        // The copy is none of the cache's kept records, so releasing it deletes it.
        FrameStatisticsRecord record(new FrameStatistics(runningRecordThrough(database, rules, complete, translator)),
                                     release);
        // The running record may still hold frame 0's events when last lies beyond it, for example
        // with complete at 0 and last at 1.
        if (last != 0)
            record->events.clear();
        if (last > complete)
            walkFrames(*record, database, rules, complete + 1, last, false, translator);
        return finished(std::move(record), database, rules, last, memorySummary, gpuSummary);
    }

    // Reuses the kept range record if it is free; an earlier result that is still held makes this
    // a separate record.
    FrameStatisticsRecord record(cache.acquire(database.getFrameStartTime(first), FrameStatisticsCache::rangeRecord),
                                 release);
    for (const auto& [nameId, value] : *valueStateAtFrame(database, first, rules))
        record->memoryStatistics->setValue(nameId, value);
    if (noPeakTracking)
        record->memoryStatistics->setNoPeakTracking(true);
    // Events are counted only when the range is a single frame.
    walkFrames(*record, database, rules, first, last, first == last, translator);
    return finished(std::move(record), database, rules, last, memorySummary, gpuSummary);
}

}
