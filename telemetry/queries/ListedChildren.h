// The nodes of an aggregated tree as its tree object lists them: valid ids, and children without the value child.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/ForestChildren.h"

#include <cstdint>

namespace telemetry {

// Node 0 is the forest's reserved node; ids beyond its nodes name none.
inline bool isListedNode(const AggregateMetricForest& forest, double id)
{
    return id >= 1 && id < double(forest.nodes.size());
}

// Calls visit(child) for the children of a span in their order, the value child of a span with value
// left out; a value node has none. Copies of a span with value may lack its value child: their first
// child is a span and is listed.
template <typename Visit>
void forEachListedChild(const AggregateMetricForest& forest, uint32_t node, Visit visit)
{
    const AggregateMetric& parent = forest.node(node);
    if (!isSpanKind(kindOf(parent)))
        return;
    ChildCursor children = ChildCursor::of(forest, node);
    if (kindOf(parent) == MetricKind::SpanWithValue && !children.done()
        && !isSpanKind(kindOf(forest.node(children.next))))
        children.take(forest);
    while (!children.done())
        visit(children.take(forest));
}

}
