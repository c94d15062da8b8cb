// Comparing two nodes of a tree by a sort method.
#include "telemetry/queries/TreeNodeOrder.h"

#include "panels/VirtualizedTree.h"
#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/TreeSortKeys.h"

namespace telemetry {

namespace {

// Gives 1 when the first value is the smaller, so ascending(3, 5) is 1 and ascending(5, 3) is -1.
// Both tests use only the less-than operator, and values that are neither way smaller count as
// equal.
template <typename Value>
int32_t ascending(Value first, Value second)
{
    return first < second ? 1 : second < first ? -1 : 0;
}

int32_t byName(const TreeSortKeys& keys, uint32_t first, uint32_t second)
{
    // Keys that were never made are an empty vector, so the ranks may be read only after this
    // test.
    return keys.made() ? ascending(keys.nameRank(first), keys.nameRank(second)) : 0;
}

int32_t byCategory(const TreeSortKeys& keys, uint32_t first, uint32_t second)
{
    if (!keys.made())
        return 0;
    // The arguments are swapped to put the higher category first: for categories 4 and 2 this is
    // ascending(2, 4), which gives 1. Names without a category hold -1 and so come after those
    // with a category of 0 or more.
    const int32_t order = ascending(keys.category(second), keys.category(first));
    return order != 0 ? order : byName(keys, first, second);
}

}

bool sortsByKeys(int32_t method)
{
    // These are the two methods whose cases in compareNodes read the keys; the list and those
    // cases have to change together.
    return method == panels::kFunctionSort || method == panels::kFunctionCategorySort;
}

int32_t compareNodes(const AggregateMetricForest& forest, const TreeSortKeys& keys, int32_t method, uint32_t first,
                     uint32_t second)
{
    const AggregateMetric& a = forest.node(first);
    const AggregateMetric& b = forest.node(second);
    switch (method) {
    case panels::kFunctionSort:
        return byName(keys, first, second);
    case panels::kSelfTimeSort:
        return ascending(a.ownTime, b.ownTime);
    case panels::kTotalTimeSort:
        return ascending(a.cumulativeTime, b.cumulativeTime);
    case panels::kInvocationCountSort:
        return ascending(a.count, b.count);
    case panels::kStartTimeSort:
        return ascending(a.timeStamp, b.timeStamp);
    case panels::kFunctionCategorySort:
        return byCategory(keys, first, second);
    case panels::kTotalAllocationsSort:
        return ascending(a.cumulativeAllocations, b.cumulativeAllocations);
    case panels::kSelfAllocationsSort:
        return ascending(a.ownAllocations, b.ownAllocations);
    case panels::kTotalBytesSort:
        return ascending(a.cumulativeBytes, b.cumulativeBytes);
    case panels::kSelfBytesSort:
        return ascending(a.ownBytes, b.ownBytes);
    default:
        return -1;
    }
}

}
