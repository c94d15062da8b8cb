// The order of two nodes of a tree object under one of the sort methods of "optimize.VirtualizedTree".
#pragma once

#include <cstdint>

namespace telemetry {

class AggregateMetricForest;
class TreeSortKeys;

// Whether the method orders by names or categories, which the sort keys hold.
bool sortsByKeys(int32_t method);

// 1 when `first` sorts before `second`, -1 when after, 0 when they sort alike. Numeric fields compare
// unsigned, smaller first; names by rank; categories higher first, then by name. Without made keys
// names and categories sort alike; an unknown method gives -1. Both ids name nodes of the forest.
int32_t compareNodes(const AggregateMetricForest& forest, const TreeSortKeys& keys, int32_t method, uint32_t first,
                     uint32_t second);

}
