// The metric and missing-samples searches, frame by frame from a start frame.
#include "telemetry/queries/FrameSearches.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/CallTreeCopy.h"
#include "telemetry/queries/FrameStatistics.h"
#include "telemetry/queries/FrameStatisticsQuery.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/PreorderWalk.h"
#include "telemetry/queries/RangeNodes.h"

#include <limits>
#include <optional>

namespace telemetry {

namespace {

// The time category whose time the samples should cover (the scripts' category 8).
constexpr uint32_t scriptTimeCategory = 8;
// Frames with this much script time or less are passed over by findFrameWithMissingSamples.
constexpr int64_t minimumScriptMilliseconds = 5;

// The start time of the first node named nameId in the subtree, in preorder; none outside the range.
std::optional<uint64_t> firstNamed(const RangeNodes& nodes, uint32_t top, uint32_t nameId)
{
    std::optional<uint64_t> found;
    walkPreorder(nodes.forest, top, [&](uint32_t index) {
        // A node outside the range is dropped with its whole subtree, so its children are not
        // tested.
        if (nodes.outside(index))
            return WalkStep::skipChildren;
        if (nameIdOf(nodes.forest.node(index)) != nameId)
            return WalkStep::descend;
        found = nodes.start(index);
        return WalkStep::stop;
    });
    return found;
}

// Samples from start up to end that no span encloses.
int64_t samplesOutsideSpans(const TelemetryDataBase& database, uint64_t start, uint64_t end)
{
    int64_t count = 0;
    const uint32_t size = database.samples.size();
    // Index 0 means that no sample was found, and the loop then counts nothing. Stopping at the
    // first sample at or past end relies on the samples being in time order.
    for (uint32_t i = database.findSampleAtTime(start); i != 0 && i < size; ++i) {
        const Sample& sample = database.samples.at(i);
        if (sample.time >= end)
            break;
        if (sample.contextNode == 0)
            ++count;
    }
    return count;
}

int64_t scriptMilliseconds(TelemetryDataBase& database, int32_t frame, FrameStatistics& scratch, NameRules& rules)
{
    // A frame whose times cannot be computed, or that has no entry for the category, counts as
    // having no script time.
    if (!computeFrameTimes(scratch, database, frame, rules) || scratch.time.size() < scriptTimeCategory)
        return 0;
    // Category 8 sits at index 7. The division drops the remainder: 5999 gives 5.
    return int64_t(scratch.time.begin()[scriptTimeCategory - 1] / 1000);
}

// The own time of ".zq.doactions" in the frame's inverted call tree, in whole milliseconds.
int64_t actionMilliseconds(TelemetryDataBase& database, int32_t frame)
{
    // Inverted, the tree has the names themselves below its root, so looking at the root's
    // children is enough.
    CallTreeOptions inverted;
    inverted.inverted = true;
    const std::unique_ptr<AggregateMetricForest> tree = copyCallTree(database, frame, frame, inverted);
    if (!tree)
        return 0;
    const uint32_t actions = internString(database.strings, ".zq.doactions");
    int64_t milliseconds = 0;
    forEachChild(*tree, tree->getTopLevelNode(0), [&](uint32_t child) {
        const AggregateMetric& node = tree->node(child);
        if (nameIdOf(node) == actions)
            milliseconds += int64_t(node.ownTime / 1000);
    });
    return milliseconds;
}

}

int32_t findFrameContainingMetric(TelemetryDataBase& database, int32_t frame, uint32_t nameId)
{
    MetricForest& forest = database.forest;
    const uint32_t first = forest.findTopLevelIndexForFrame(frame);
    if (first == MetricForest::none)
        return -1;
    // The top-level node found for the frame may begin before it, so only that first node is
    // limited to times from the frame's start on; the later ones are searched whole.
    const FrameTimeRange fromFrame{database.getFrameStartTime(frame), std::numeric_limits<uint64_t>::max()};
    const uint32_t count = forest.getTopLevelCount();
    for (uint32_t position = first; position < count; ++position) {
        const RangeNodes nodes{forest, position == first ? &fromFrame : nullptr};
        if (const std::optional<uint64_t> start = firstNamed(nodes, forest.getTopLevelNode(position), nameId))
            return database.getFrameAtTime(*start);
    }
    return -1;
}

// Compares script time with what explains it, the time of the actions plus the samples outside
// spans, each sample counting as one millisecond. Returns the first frame from the given one on
// where too much is left over, or -1.
int32_t findFrameWithMissingSamples(TelemetryDataBase& database, int32_t frame)
{
    FrameStatistics scratch(database, 0);
    NameRules rules(database);
    // Stopping short of the largest int32_t keeps i + 1 below from overflowing.
    for (int32_t i = frame; i < std::numeric_limits<int32_t>::max(); ++i) {
        const uint64_t start = database.getFrameStartTime(i);
        // The search ends at the first frame that has no start time or for whose start no sample
        // is found.
        if (start == std::numeric_limits<uint64_t>::max() || database.findSampleAtTime(start) == 0)
            return -1;
        const int64_t script = scriptMilliseconds(database, i, scratch, rules);
        // Also spares short frames the cost of building a call tree.
        if (script <= minimumScriptMilliseconds)
            continue;
        const uint64_t next = database.getFrameStartTime(i + 1);
        // Without a next frame the range shrinks to the start time alone.
        const int64_t samples =
            samplesOutsideSpans(database, start, next == std::numeric_limits<uint64_t>::max() ? start + 1 : next);
        const int64_t uncovered = script - actionMilliseconds(database, i) - samples;
        // True when more than a quarter of the script time is uncovered, without rounding. With 20
        // ms of script and 4 ms of actions, 10 samples leave 6 and 24 > 20 reports the frame; 11
        // samples leave 5, and 20 > 20 does not.
        if (4 * uncovered > script)
            return i;
    }
    return -1;
}

}
