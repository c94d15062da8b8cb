// Walking the run forest over a frame range into a statistics record, and the running record from frame 0.
#include "telemetry/queries/FrameStatisticsQuery.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/queries/StatisticsArithmetic.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/ValueState.h"

#include <optional>
#include <vector>

namespace telemetry {

namespace {

class StatisticsWalk {
public:
    StatisticsWalk(FrameStatistics& record, TelemetryDataBase& database, NameRules& rules, bool countEvents,
                   const TimeWindow* window)
        : record_(record), database_(database), forest_(database.forest), rules_(rules), countEvents_(countEvents),
          window_(window)
    {
    }

    // Depth first with a stack of open spans, so that any nesting the forest holds is walked; a
    // span's event is counted after those of its descendants.
    void accumulate(uint32_t index, int32_t parentCategory, bool topLevel)
    {
        enter(index, parentCategory, topLevel);
        while (!open_.empty()) {
            OpenSpan& top = open_.back();
            if (top.next == 0) {
                const OpenSpan done = top;
                open_.pop_back();
                countEvent(done.eventName, forest_.node(done.index));
                continue;
            }
            const uint32_t child = top.next;
            top.next = child == top.last ? 0 : forest_.getNextSibling(child, forest_.node(child));
            if (!window_ || window_->overlaps(forest_, child))
                enter(child, top.category, false);
        }
    }

private:
    struct OpenSpan {
        uint32_t index;
        uint32_t last;
        uint32_t next;  // the next child to walk, 0 when done
        int32_t category;
        uint32_t eventName;
    };

    // A point is accumulated at once; a span inside the window is opened for its children.
    void enter(uint32_t index, int32_t parentCategory, bool topLevel)
    {
        ++statisticsWalkCounts().statisticsNodes;
        const Metric& node = forest_.node(index);
        if (!isSpanKind(kindOf(node))) {
            accumulatePoint(index, node);
            countEvent(nameIdOf(node), node);
            return;
        }
        int32_t category = parentCategory;
        const std::optional<uint32_t> name = accumulateSpan(index, node, parentCategory, topLevel, category);
        if (!name)
            return;
        const uint32_t last = forest_.getLastChild(index, node);
        open_.push_back({index, last, firstChild(forest_, index), category, *name});
    }

    void accumulatePoint(uint32_t index, const Metric& node)
    {
        const uint32_t name = nameIdOf(node);
        const MetricKind kind = kindOf(node);
        MemoryStatistics& values = *record_.memoryStatistics;
        if (kind == MetricKind::Integer && rules_.isMemoryMetric(name)) {
            values.setValue(name, uint32_t(storedValue(forest_, node).read<int32_t>()));
        } else if (isChosenMetric(database_.drawCallMetricId, name) || rules_.isGPUMetric(name)) {
            if (kind == MetricKind::Integer)
                values.setValue(name, uint64_t(int64_t(storedValue(forest_, node).read<int32_t>())));
            else if (kind == MetricKind::Double)
                values.setValue(name, saturatingUnsigned<uint64_t>(storedValue(forest_, node).read<double>()));
        } else if (kind == MetricKind::Double && isChosenMetric(database_.cpuUsageMetricId, name)) {
            values.setValue(name, cpuUsageUnits(storedValue(forest_, node).read<double>()));
        } else if (name == database_.enterNameId) {
            values.tick(forest_.getNodeStartTime(index, node), false);
        } else if (isChosenMetric(database_.presentMetricId, name)) {
            values.tick(forest_.getNodeStartTime(index, node), true);
        }
    }

    // The span's name after the metric-summary rules, its time added to its category; none when the
    // span lies outside the window.
    std::optional<uint32_t> accumulateSpan(uint32_t index, const Metric& node, int32_t parentCategory, bool topLevel,
                                           int32_t& category)
    {
        const uint64_t duration = nodeDuration(node);
        const uint64_t covered = window_ ? window_->overlapDuration(forest_, index) : duration;
        if (covered == 0 && duration != 0)
            return std::nullopt;
        const NameRules::SpanClass counted = rules_.spanClass(nameIdOf(node));
        if (categoryIndex(counted.timeCategory) != noCategory) {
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
        for (FrameEvent& event : record_.events) {
            if (event.nameId == name) {
                ++event.count;
                return;
            }
        }
        const uint32_t stringValue =
            kindOf(node) == MetricKind::String ? storedValue(forest_, node).read<uint32_t>() : 0;
        record_.events[record_.events.size()] = {category, name, 1, stringValue};
    }

    FrameStatistics& record_;
    TelemetryDataBase& database_;
    MetricForest& forest_;
    NameRules& rules_;
    bool countEvents_;
    const TimeWindow* window_;
    std::vector<OpenSpan> open_;
};

FrameStatistics* installRunningRecord(TelemetryDataBase& database, FrameStatistics* record, int32_t last)
{
    database.runningFrameStatistics.reset(record, [](FrameStatistics* dropped) { delete dropped; });
    database.runningFrameStatisticsLastFrame = last;
    return record;
}

// The frame after `last`; a last frame of INT32_MAX has none either way.
int32_t frameAfter(int32_t last)
{
    return last < INT32_MAX ? last + 1 : last;
}

// The last top-level position of a range: the first node of the next frame, else the forest's last.
uint32_t rangeEndNode(TelemetryDataBase& database, int32_t last)
{
    const uint32_t next = database.forest.findTopLevelIndexForFrame(frameAfter(last));
    return next != MetricForest::none ? next : database.forest.getTopLevelCount() - 1;
}

// The stream time a range ends at: the start of the frame after it, else the end of its last node.
uint64_t rangeEndTime(TelemetryDataBase& database, int32_t last)
{
    const uint64_t next = database.getFrameStartTime(frameAfter(last));
    if (next != UINT64_MAX)
        return next;
    return nodeEndTime(database.forest, database.forest.getTopLevelNode(rangeEndNode(database, last)));
}

// Adds frames `from` to `last` to the record: the top-level nodes from the first node of `from`
// through that of the next frame, the outer two clipped to the frames' time, and their samples.
void walkFrames(FrameStatistics& record, TelemetryDataBase& database, NameRules& rules, int32_t from, int32_t last,
                bool countEvents, IFriendlyNameTranslator* translator)
{
    MetricForest& forest = database.forest;
    const TimeWindow window{database.getFrameStartTime(from), database.getFrameStartTime(frameAfter(last))};
    if (window.end != UINT64_MAX)
        record.totalTime += saturatingSubtract(window.end, window.start);
    const uint32_t startNode = forest.findTopLevelIndexForFrame(from);
    const uint32_t endNode = rangeEndNode(database, last);
    const uint32_t count = forest.getTopLevelCount();
    StatisticsWalk clipped(record, database, rules, countEvents, &window);
    StatisticsWalk whole(record, database, rules, countEvents, nullptr);
    for (uint32_t i = startNode; i <= endNode && i < count; ++i)
        (i == startNode || i == endNode ? clipped : whole).accumulate(forest.getTopLevelNode(i), -1, true);
    record.packages.collect(window.start, window.end, rules, translator);
}

// Ticks the value clock to the range's end and finalises.
FrameStatisticsRecord finished(FrameStatisticsRecord record, TelemetryDataBase& database, int32_t last,
                               ValueSummary memorySummary, ValueSummary gpuSummary)
{
    record->memoryStatistics->tick(rangeEndTime(database, last), false);
    record->finalise(memorySummary, gpuSummary);
    return record;
}

}

void accumulateNode(FrameStatistics& record, uint32_t node, TelemetryDataBase& database, NameRules& rules,
                    int32_t parentCategory, bool topLevel, bool countEvents, const TimeWindow* window)
{
    StatisticsWalk(record, database, rules, countEvents, window).accumulate(node, parentCategory, topLevel);
}

FrameStatisticsRecord computeFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                             ValueSummary memorySummary, ValueSummary gpuSummary,
                                             bool noPeakTracking, IFriendlyNameTranslator* translator)
{
    NameRules rules(database);
    return computeFrameStatistics(database, first, last, memorySummary, gpuSummary, noPeakTracking, rules,
                                  translator);
}

// The running record itself is never finalised: each answer from it is a finished copy.
FrameStatisticsRecord computeFrameStatistics(TelemetryDataBase& database, int32_t first, int32_t last,
                                             ValueSummary memorySummary, ValueSummary gpuSummary,
                                             bool noPeakTracking, NameRules& rules,
                                             IFriendlyNameTranslator* translator)
{
    FrameStatisticsCache& cache = frameStatisticsCacheOf(database);
    const ReleaseToCache release{&cache};
    if (database.forest.findTopLevelIndexForFrame(first) == MetricForest::none)
        return FrameStatisticsRecord(nullptr, release);

    FrameStatistics* running = database.runningFrameStatistics.get();
    const int32_t runningLast = database.runningFrameStatisticsLastFrame;
    if (first == 0 && running && last >= runningLast) {
        running->memoryStatistics->forgetRules();
        if (last != 0)
            running->events.clear();
        if (last > runningLast) {
            walkFrames(*running, database, rules, runningLast + 1, last, false, translator);
            database.runningFrameStatisticsLastFrame = last;
        }
        return finished(FrameStatisticsRecord(new FrameStatistics(*running), release), database, last,
                        memorySummary, gpuSummary);
    }

    const bool becomesRunning = first == 0 && !running;
    FrameStatisticsRecord record(
        cache.acquire(database.getFrameStartTime(first),
                      becomesRunning ? FrameStatisticsCache::newRecord : FrameStatisticsCache::rangeRecord),
        release);
    for (const auto& [nameId, value] : *valueStateAtFrame(database, first, rules))
        record->memoryStatistics->setValue(nameId, value);
    if (noPeakTracking && !becomesRunning)
        record->memoryStatistics->setNoPeakTracking(true);
    walkFrames(*record, database, rules, first, last, first == last, translator);
    if (becomesRunning) {
        const FrameStatistics& kept = *installRunningRecord(database, record.release(), last);
        record.reset(new FrameStatistics(kept));
    }
    return finished(std::move(record), database, last, memorySummary, gpuSummary);
}

}
