// In-place reshaping of an aggregated tree: own from cumulative values and back, rounding, folding.
#include "telemetry/database/ForestTransforms.h"

#include "telemetry/database/AggregateForestWalk.h"
#include "telemetry/database/AggregateMetricForest.h"

#include <vector>

namespace telemetry {

namespace {

// Clamped at zero because unsigned subtraction would wrap: 5 less 8 gives 0, not a number near the
// top of the 64-bit range.
uint64_t lessOrZero(uint64_t total, uint64_t part)
{
    return total > part ? total - part : 0;
}

// Halves round up, except where that would pass the largest number.
uint64_t roundToMilliseconds(uint64_t microseconds)
{
    // 1499 gives 1000 and 1500 gives 2000. The second test keeps down + 1000 from wrapping to a
    // small number.
    const uint64_t down = microseconds / 1000 * 1000;
    return microseconds % 1000 >= 500 && down <= UINT64_MAX - 1000 ? down + 1000 : down;
}

bool isSpan(const AggregateMetricForest& forest, uint32_t index)
{
    return isSpanKind(kindOf(forest.node(index)));
}

// Index 0 stands for no node, so a lastChild of 0 marks a leaf.
bool hasChildren(const AggregateMetricForest& forest, uint32_t index)
{
    return forest.node(index).lastChild != 0;
}

// Calls visit on the root and every span node below it.
template <typename Visit>
void forRootAndDescendants(AggregateMetricForest& forest, Visit visit)
{
    const uint32_t root = forest.getTopLevelNode(0);
    if (root == 0)
        return;
    visit(root);
    // The comma expression runs visit, which returns nothing, and then yields the true that the
    // walk expects. The root was visited above because the walk starts below it.
    walkSpanDescendants(
        forest, root, [&](uint32_t index) { return visit(index), true; }, [](uint32_t) {});
}

// Reads cumulative values and writes own ones, so nodes may be visited in any order.
void ownFromCumulative(AggregateMetricForest& forest, uint32_t index, bool leafRule)
{
    uint64_t time = 0, bytes = 0, allocations = 0;
    forEachChild(forest, index, [&](uint32_t child) {
        // A child left out here stays in the parent's own values. With 100 in the parent, a leaf
        // span of 30 and a span with children of 50, own is 20 without leafRule and 50 with it.
        if (!isSpan(forest, child) || (leafRule && !hasChildren(forest, child)))
            return;
        const AggregateMetric& counted = forest.node(child);
        time += counted.cumulativeTime;
        bytes += counted.cumulativeBytes;
        allocations += counted.cumulativeAllocations;
    });
    AggregateMetric& target = forest.node(index);
    target.ownTime = lessOrZero(target.cumulativeTime, time);
    target.ownBytes = lessOrZero(target.cumulativeBytes, bytes);
    target.ownAllocations = uint32_t(lessOrZero(target.cumulativeAllocations, allocations));
}

// The children's cumulative times must be final before this runs. Bytes and allocations stay as
// they are.
void cumulativeFromOwn(AggregateMetricForest& forest, uint32_t index)
{
    uint64_t time = 0;
    forEachChild(forest, index, [&](uint32_t child) {
        if (isSpan(forest, child))
            time += forest.node(child).cumulativeTime;
    });
    AggregateMetric& target = forest.node(index);
    target.cumulativeTime = target.ownTime + time;
}

// Links child's children into parent's list in its place after it; child keeps its own time only.
void dissolve(AggregateMetricForest& forest, uint32_t parent, uint32_t child)
{
    AggregateMetric& dissolved = forest.node(child);
    // The child must have children. Sibling lists are rings: the last child's next sibling is the
    // first, and the parent stores the last. All links are read before one is changed. A ring A,
    // X, B where X holds C, D becomes A, X, C, D, B.
    const uint32_t childLast = forest.getLastChild(child, dissolved);
    AggregateMetric& lastMoved = forest.node(childLast);
    const uint32_t firstMoved = forest.getNextSibling(childLast, lastMoved);
    const uint32_t successor = forest.getNextSibling(child, dissolved);
    AggregateMetric& parentNode = forest.node(parent);
    const bool wasLast = forest.getLastChild(parent, parentNode) == child;
    forest.setNextSibling(child, dissolved, firstMoved);
    forest.setNextSibling(childLast, lastMoved, successor);
    // If child closed the parent's ring, its last moved child closes it now. Otherwise the parent
    // would still name child as last, with the moved nodes behind it.
    if (wasLast)
        forest.setLastChild(parent, parentNode, childLast);
    // Being a leaf from now on, the node no longer matches the search in foldNamedNodes, which
    // lets that loop end.
    forest.setLastChild(child, dissolved, 0);
    dissolved.cumulativeTime = dissolved.ownTime;
}

}

void sumSubtreeTotals(AggregateMetricForest& forest, bool leafRule)
{
    forRootAndDescendants(forest, [&](uint32_t index) { ownFromCumulative(forest, index, leafRule); });
}

void roundForestTimesToMilliseconds(AggregateMetricForest& forest)
{
    // The two times are rounded separately, so they may stop adding up: own 600 and a child's 600
    // under a cumulative 1200 all become 1000.
    forRootAndDescendants(forest, [&](uint32_t index) {
        AggregateMetric& rounded = forest.node(index);
        rounded.cumulativeTime = roundToMilliseconds(rounded.cumulativeTime);
        rounded.ownTime = roundToMilliseconds(rounded.ownTime);
    });
}

void foldNamedNodes(uint32_t nameId, AggregateMetricForest& forest)
{
    const uint32_t root = forest.getTopLevelNode(0);
    if (root == 0)
        return;
    forest.childrenRelinked();
    std::vector<uint32_t> pending{root};
    while (!pending.empty()) {
        const uint32_t parent = pending.back();
        pending.pop_back();
        // The search starts again after each dissolving, since the links have changed and a child
        // just moved up may bear the same name.
        for (;;) {
            const uint32_t folded = findChild(forest, parent, [&](uint32_t child) {
                const AggregateMetric& candidate = forest.node(child);
                return isSpanKind(kindOf(candidate)) && nameIdOf(candidate) == nameId && candidate.lastChild != 0;
            });
            if (folded == 0)
                break;
            dissolve(forest, parent, folded);
        }
        // Queued after the level is fully folded, so that spans moved up are visited as children
        // of this parent.
        forEachChild(forest, parent, [&](uint32_t child) {
            if (isSpan(forest, child))
                pending.push_back(child);
        });
    }
}

void sumCumulativeFromOwn(AggregateMetricForest& forest)
{
    const uint32_t root = forest.getTopLevelNode(0);
    if (root == 0)
        return;
    // The work sits in the second callback, run when a node's descendants are done, so each sum
    // finds finished children. The root is outside the walk and comes last.
    walkSpanDescendants(
        forest, root, [](uint32_t) { return true; }, [&](uint32_t index) { cumulativeFromOwn(forest, index); });
    cumulativeFromOwn(forest, root);
}

}
