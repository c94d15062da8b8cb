// Collecting a string metric's values over the top-level nodes of a frame range, and the trace cache.
#include "telemetry/queries/TraceCollection.h"

#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/PreorderWalk.h"
#include "telemetry/queries/RangeNodes.h"
#include "telemetry/queries/StatisticsWalkCounts.h"
#include "telemetry/queries/ValueMetrics.h"

#include <algorithm>

namespace telemetry {

namespace {

void collectSubtree(const RangeNodes& nodes, uint32_t top, uint32_t nameId, std::vector<TraceEntry>& entries)
{
    const MetricForest& forest = nodes.forest;
    walkPreorder(forest, top, [&](uint32_t index) {
        // A node outside the range is dropped together with its whole subtree.
        if (nodes.outside(index))
            return WalkStep::skipChildren;
        const Metric& node = forest.node(index);
        // The kind is tested first because the stored value is read as a 32-bit number, which fits
        // string metrics only. A metric of another kind under the same name is passed over.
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

// The database's slot owns the list and frees it through the first callback; the second reports
// its memory use. The returned reference is valid until the slot is reset.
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

// The cache holds the values of the frames from 0 that are complete; the later ones are added to a copy.
std::optional<std::vector<TraceEntry>> collectTraces(TelemetryDataBase& database, uint32_t nameId, int32_t first,
                                                     int32_t last)
{
    // No value means that no top-level node was found for the first frame; an empty list means
    // that the walk found no matching metric.
    if (database.forest.findTopLevelIndexForFrame(first) == MetricForest::none)
        return std::nullopt;
    const int32_t complete = std::min(last, lastCompleteFrame(database));
    TraceList* cached = database.traceList.get();
    // The cache serves only requests from frame 0, for its own name, that reach at least as far as
    // it does. With frames 0 to 7 cached, a request up to 5 is walked directly, and so is another
    // name, which leaves the cached list in place.
    const bool fromCache = first == 0 && complete >= 0
                           && (!cached || (cached->nameId == nameId && complete >= cached->lastFrame));
    if (!fromCache) {
        std::vector<TraceEntry> entries;
        collectFrames(database, nameId, first, last, entries);
        return entries;
    }
    // A last frame of -1 makes the first fill below start at frame 0.
    if (!cached)
        cached = &installTraceList(database, nameId, -1);
    // Only the missing frames are walked: with 4 cached last and 7 complete, frames 5 to 7 are
    // appended.
    if (complete > cached->lastFrame) {
        collectFrames(database, nameId, cached->lastFrame + 1, complete, cached->entries);
        cached->lastFrame = complete;
    }
    // Copied so that values of unfinished frames stay out of the cache. With last 9 and complete
    // 7, frames 8 and 9 are walked again on each call, as they may still grow.
    std::vector<TraceEntry> entries = cached->entries;
    if (last > complete)
        collectFrames(database, nameId, complete + 1, last, entries);
    return entries;
}

}
