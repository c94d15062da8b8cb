// Collecting a string metric's values over the top-level nodes of a frame range, and the trace cache.
#include "telemetry/queries/TraceCollection.h"

#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/PreorderWalk.h"
#include "telemetry/queries/RangeNodes.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/ValueMetrics.h"

namespace telemetry {

namespace {

void collectSubtree(const RangeNodes& nodes, uint32_t top, uint32_t nameId, std::vector<TraceEntry>& entries)
{
    const MetricForest& forest = nodes.forest;
    walkPreorder(forest, top, [&](uint32_t index) {
        if (nodes.outside(index))
            return WalkStep::skipChildren;
        const Metric& node = forest.node(index);
        if (kindOf(node) == MetricKind::String && nameIdOf(node) == nameId)
            entries.push_back({forest.getNodeStartTime(index, node), storedValue(forest, node).read<uint32_t>()});
        return WalkStep::descend;
    });
}

// Appends the values of frames from to last.
void collectFrames(TelemetryDataBase& database, uint32_t nameId, int32_t from, int32_t last,
                   std::vector<TraceEntry>& entries)
{
    const std::optional<FrameRangeWalk> walk = findFrameRange(database, from, last);
    if (!walk)
        return;
    forEachTopLevelInRange(database.forest, *walk, [&](uint32_t index, const FrameTimeRange* clip) {
        ++statisticsWalkCounts().traceTopLevelNodes;
        collectSubtree(RangeNodes{database.forest, clip}, index, nameId, entries);
    });
}

TraceList& installTraceList(TelemetryDataBase& database, uint32_t nameId, int32_t last)
{
    auto* list = new TraceList;
    list->nameId = nameId;
    list->lastFrame = last;
    database.traceList.reset(
        list, [](TraceList* dropped) { delete dropped; }, [](const TraceList* kept) { return kept->memoryUse(); });
    return *list;
}

}

std::optional<std::vector<TraceEntry>> collectTraces(TelemetryDataBase& database, uint32_t nameId, int32_t first,
                                                     int32_t last)
{
    if (database.forest.findTopLevelIndexForFrame(first) == MetricForest::none)
        return std::nullopt;
    TraceList* cached = database.traceList.get();
    if (first == 0 && cached && cached->nameId == nameId && last >= cached->lastFrame) {
        if (last > cached->lastFrame) {
            collectFrames(database, nameId, cached->lastFrame + 1, last, cached->entries);
            cached->lastFrame = last;
        }
        return cached->entries;
    }
    std::vector<TraceEntry> entries;
    collectFrames(database, nameId, first, last, entries);
    if (first == 0 && !cached)
        installTraceList(database, nameId, last).entries = entries;
    return entries;
}

}
