// In-place reshaping of an aggregated tree: own from cumulative values and back, rounding, folding.
#pragma once

#include <cstdint>

namespace telemetry {

class AggregateMetricForest;

// Own time, allocations and bytes of every span node: its cumulative values less its span children's;
// with leafRule only children that have children of their own count.
void sumSubtreeTotals(AggregateMetricForest& forest, bool leafRule);
// Cumulative and own times rounded to whole milliseconds, halves up.
void roundForestTimesToMilliseconds(AggregateMetricForest& forest);
// Dissolves every span named nameId that has children into its parent's level; it keeps its own time.
void foldNamedNodes(uint32_t nameId, AggregateMetricForest& forest);
// Cumulative time of every node: its own time plus its span children's cumulative times.
void sumCumulativeFromOwn(AggregateMetricForest& forest);

}
