// The metric sequence of one frame: each run-forest node a new copy in time order, with its clipped times.
#pragma once

#include "telemetry/database/ForestChildren.h"
#include "telemetry/queries/NameRules.h"
#include "telemetry/queries/RangeNodes.h"

#include <cstdint>
#include <vector>

namespace telemetry {

class AggregateMetricForest;

// Copies top-level run-forest nodes under the root of `tree`, values included. With hide, the
// time of spans whose category is left out is taken off the root, filtered nodes below top level
// (and filtered values anywhere) are dropped with their children taking their place, and plain
// spans or nodes with a summary parent are entered under their metric-summary name, merged into
// their parent when named like it or into the parent's last child when named like that.
class SequenceTreeCopy {
public:
    SequenceTreeCopy(AggregateMetricForest& tree, TelemetryDataBase& database, NameRules& rules, bool hide);

    void copy(uint32_t topLevel, const FrameTimeRange* clip);

private:
    struct Level {
        ChildCursor children;
        uint32_t target;  // the copy the children go under
        bool insideLeftOut;
    };

    void visit(uint32_t index, const RangeNodes& source);
    // Visits the node's children under target; a span with value's value child is copied first, or left out.
    void pushLevel(uint32_t index, uint32_t target, bool insideLeftOut, bool withValue);
    uint32_t newCopy(uint32_t parent, uint32_t index, uint32_t name, MetricKind kind, const RangeNodes& source);
    bool enterUnderSummaryName(uint32_t index, uint32_t name, uint32_t target, bool insideLeftOut,
                               const RangeNodes& source);

    AggregateMetricForest& tree_;
    const MetricForest& run_;
    NameRules& rules_;
    bool hide_;
    uint32_t root_;
    std::vector<Level> levels_;
};

}
