// The merged call tree: each run-forest span entered under its parent's copy by name, times summed.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/RangeNodes.h"

#include <cstdint>
#include <vector>

namespace telemetry {

class AggregateMetricForest;

// Copies top-level run-forest nodes under the root of `tree`, which may hold earlier frames.
// Value nodes are not copied. With hide, a span whose category is left out is dropped and its own
// time taken out of every ancestor, a filtered span below top level is dropped (its children take
// its place, its time stays with the ancestors), and a span with a metric-summary name is entered
// under that name. A copy that continues the tree's earlier frames enters the spans that started
// before its window, and so were entered by the earlier walk, without counting them again.
class MergedTreeCopy {
public:
    MergedTreeCopy(AggregateMetricForest& tree, TelemetryDataBase& database, NameRules& rules, bool hide,
                   bool continuing);

    void copy(uint32_t topLevel, const FrameTimeRange* clip);

private:
    struct Level {
        ChildCursor children;
        uint32_t target;  // the copy the children are entered under
        uint32_t owner;   // the level whose copy the left-out time beneath is taken from
        uint64_t leftOut;
    };

    void visit(uint32_t index, const RangeNodes& source);
    void pushLevel(uint32_t index, uint32_t target, uint32_t owner);
    void popLevel();
    uint64_t ownTime(uint32_t index, const RangeNodes& source) const;

    AggregateMetricForest& tree_;
    const MetricForest& run_;
    NameRules& rules_;
    bool hide_;
    bool continuing_;
    uint32_t root_;
    std::vector<Level> levels_;
};

}
