// The call-tree query: the cache, the walk over the range's top-level nodes and the finishing transforms.
#include "telemetry/queries/CallTreeCopy.h"

#include "telemetry/database/ForestRegrouping.h"
#include "telemetry/database/ForestTransforms.h"
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/database/TelemetryDataBase.h"
#include "telemetry/queries/CallTreeCache.h"
#include "telemetry/queries/MergedTreeCopy.h"
#include "telemetry/queries/SequenceTreeCopy.h"
#include "telemetry/queries/StatisticsWalkCounts.h"

#include <algorithm>

namespace telemetry {

namespace {

// Answers a call-tree query by copying the range's top-level nodes below a single root and
// transforming the result. copyCallTree chooses between extending the cached tree and building a
// fresh one, copyFrames fills the tree through a merged or a sequence copy, and walkFrames feeds
// that copy the nodes of the range. Totals, folding and inversion are applied only to the caller's
// tree, so that the cached one can still take later frames.
std::unique_ptr<AggregateMetricForest> newTree(TelemetryDataBase& database, int32_t first)
{
    auto tree = std::make_unique<AggregateMetricForest>(database);
    const uint64_t start = database.getFrameStartTime(first);
    tree->openSpan(start, internString(database.strings, "root"), false);
    tree->closeSpan(start);
    return tree;
}

// The first incomplete frame at or after from decides: with 3 and 9 incomplete, the range 4 to 8
// finds 9, which is past last, and the answer is false.
bool hasIncompleteFrame(const MetricForest& forest, int32_t from, int32_t last)
{
    const auto found = forest.incompleteFrames.lower_bound(from);
    return found != forest.incompleteFrames.end() && *found <= last;
}

// Leaves the tree as it is when no range is found.
template <typename Copy>
void walkFrames(Copy& copy, TelemetryDataBase& database, int32_t from, int32_t last)
{
    const std::optional<FrameRangeWalk> walk = findFrameRange(database, from, last);
    if (!walk)
        return;
    forEachTopLevelInRange(database.forest, *walk, [&](uint32_t index, const FrameTimeRange* clip) {
        ++statisticsWalkCounts().callTreeTopLevelNodes;
        copy.copy(index, clip);
    });
}

// What each part of one call-tree query copies from and by.
struct CopySource {
    TelemetryDataBase& database;
    const CallTreeOptions& options;
    NameRules& rules;
};

// Adds frames from to last to the tree's root; `continuing` when the tree holds the frames before.
void copyFrames(AggregateMetricForest& tree, const CopySource& source, int32_t from, int32_t last, bool continuing)
{
    TelemetryDataBase& database = source.database;
    const CallTreeOptions& options = source.options;
    // newTree opens the root before anything else, so it is top-level node 0.
    AggregateMetric& root = tree.node(tree.getTopLevelNode(0));
    if (options.sequence && from != last) {
        root.count = 0;
        root.cumulativeTime = 0;
        root.ownTime = 0;
        return;
    }
    if (options.sequence) {
        SequenceTreeCopy copy(tree, database, source.rules, options.hideDetailedMetrics);
        walkFrames(copy, database, from, last);
    } else {
        MergedTreeCopy copy(tree, database, source.rules, options.hideDetailedMetrics, continuing);
        walkFrames(copy, database, from, last);
    }
    // Set, not added to, so that extending a tree by more frames leaves the root's count at 1.
    root.count = 1;
    // The flag is only ever raised here; a tree extended by complete frames keeps it from earlier
    // ones.
    if (hasIncompleteFrame(database.forest, from, last))
        tree.incompleteData = true;
}

}

// The cache holds the frames from 0 that are complete; a copy of it takes the later ones.
std::unique_ptr<AggregateMetricForest> copyCallTree(TelemetryDataBase& database, int32_t first, int32_t last,
                                                    const CallTreeOptions& options)
{
    if (database.forest.findTopLevelIndexForFrame(first) == MetricForest::none)
        return nullptr;
    // With last 12 and frame 10 the last complete one, the cache is brought up to 10, and 11 and
    // 12 go only into the caller's copy.
    const int32_t complete = std::min(last, lastCompleteFrame(database));
    // An entry holds merged frames from 0 on, so a sequence, another first frame or a run without
    // a complete frame cannot use it.
    CallTreeCache::Entry* cached = options.sequence || first != 0 || complete < 0
                                       ? nullptr
                                       : &callTreeCacheOf(database).entry(options.hideDetailedMetrics);
    NameRules rules(database);
    const CopySource source{database, options, rules};
    std::unique_ptr<AggregateMetricForest> tree;
    // Frames cannot be taken out of a merged tree. If the cache reaches frame 20 and only 10 is
    // asked for, a fresh tree is built and the entry stays as it is.
    if (cached && (!cached->tree || complete >= cached->lastFrame)) {
        if (!cached->tree) {
            cached->tree = newTree(database, 0);
            copyFrames(*cached->tree, source, 0, complete, false);
        } else if (complete > cached->lastFrame) {
            // Starts after the last cached frame, as copying a frame twice would count its times
            // twice.
            copyFrames(*cached->tree, source, cached->lastFrame + 1, complete, true);
        }
        cached->lastFrame = complete;
        // The cache keeps the tree with its index of children; the caller gets a copy.
        tree = std::make_unique<AggregateMetricForest>(*cached->tree);
        if (last > complete)
            copyFrames(*tree, source, complete + 1, last, true);
    } else {
        tree = newTree(database, first);
        copyFrames(*tree, source, first, last, false);
    }
    // The cached tree has cumulative times only, so the totals are summed anew for each result.
    sumSubtreeTotals(*tree, false);
    if (options.hideDetailedMetrics)
        foldNamedNodes(internString(database.strings, ".exit"), *tree);
    if (!options.inverted)
        return tree;
    RegroupScratch scratch;
    return mergeForestByName(scratch, database, *tree, options.withCallers, false);
}

}
