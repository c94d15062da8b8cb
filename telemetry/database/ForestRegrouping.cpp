// Bottom-up views of an aggregated tree: grouped by function name, or by allocation site.
#include "telemetry/database/ForestRegrouping.h"

#include "telemetry/database/AggregateForestWalk.h"
#include "telemetry/database/ForestChildren.h"

namespace telemetry {

namespace {

// Turns a top-down tree of calls into a new forest in which the nodes of one name share a group
// under a copy of the source root. Regrouping walks the source and keeps the path of open callers;
// each of the two public functions supplies the visit that books a node into its group. The path
// gives the callers to hang below a group, and its name counts show recursion, so that time
// already counted in an outer call is not added again. The scratch object only lends its
// containers, so one scratch must not serve two regroupings at once.
void addOwnValues(AggregateMetric& target, const AggregateMetric& source)
{
    target.ownTime += source.ownTime;
    target.ownAllocations += source.ownAllocations;
    target.ownBytes += source.ownBytes;
}

// Overwrites the cumulative values, so it has to follow addOwnValues, not precede it.
void cumulativeFromOwnValues(AggregateMetric& target)
{
    target.cumulativeTime = target.ownTime;
    target.cumulativeAllocations = target.ownAllocations;
    target.cumulativeBytes = target.ownBytes;
}

void addCumulativeValues(AggregateMetric& target, const AggregateMetric& source)
{
    target.cumulativeTime += source.cumulativeTime;
    target.cumulativeAllocations += source.cumulativeAllocations;
    target.cumulativeBytes += source.cumulativeBytes;
}

void addFlags(AggregateMetric& target, const AggregateMetric& source)
{
    // Flags are joined by or: once one source node has set a flag, later ones cannot clear it.
    target.isZQFunction |= source.isZQFunction;
    target.isZQObject |= source.isZQObject;
}

// The walk over the source tree with its path, and the result forest under a copy of the source root.
class Regrouping {
public:
    Regrouping(RegroupScratch& scratch, TelemetryDataBase& database, AggregateMetricForest& source)
        : scratch_(scratch), source_(source), result_(std::make_unique<AggregateMetricForest>(database))
    {
        // The scratch may still hold entries of an earlier run, whose node indices mean nothing in
        // the new result.
        scratch_.groups.clear();
        scratch_.path.clear();
        scratch_.namesOnPath.clear();
        sourceRoot_ = source.getTopLevelNode(0);
        // An empty source leaves both roots at 0, and run() then returns the empty result.
        if (sourceRoot_ == 0)
            return;
        const AggregateMetric& from = source.node(sourceRoot_);
        root_ = result_->openSpan(0, nameIdOf(from), false);
        AggregateMetric& copy = result_->node(root_);
        // The root's totals are copied here because the walk visits only nodes below it.
        copy.cumulativeTime = from.cumulativeTime;
        copy.count = from.count;
        copy.ownTime = from.ownTime;
        copy.cumulativeAllocations = from.cumulativeAllocations;
        copy.ownAllocations = from.ownAllocations;
        copy.cumulativeBytes = from.cumulativeBytes;
        copy.ownBytes = from.ownBytes;
    }

    // Calls visit(node) for every span node below the source root, keeping the path.
    template <typename Visit>
    std::unique_ptr<AggregateMetricForest> run(Visit visit)
    {
        if (sourceRoot_ == 0)
            return std::move(result_);
        walkSpanDescendants(
            source_, sourceRoot_,
            [&](uint32_t index) {
                const AggregateMetric& visited = source_.node(index);
                // The visit comes before the node joins the path, so the path then holds its
                // callers only, and a name found on it means a recursive call.
                visit(visited);
                scratch_.path.push_back(index);
                // A count rather than a flag, because a name can be open more than once: in A > B
                // > A, leaving the inner A must still leave A on the path.
                ++scratch_.namesOnPath[nameIdOf(visited)];
                return true;
            },
            [&](uint32_t index) {
                scratch_.path.pop_back();
                --scratch_.namesOnPath[nameIdOf(source_.node(index))];
            });
        result_->closeSpan(0);
        return std::move(result_);
    }

    AggregateMetricForest& result() { return *result_; }
    uint32_t root() const { return root_; }
    const AggregateMetricForest& source() const { return source_; }
    const std::vector<uint32_t>& path() const { return scratch_.path; }

    bool isOnPath(uint32_t name) const
    {
        const auto found = scratch_.namesOnPath.find(name);
        // Names that were left stay in the map with a count of 0, so finding the entry is not
        // enough.
        return found != scratch_.namesOnPath.end() && found->second != 0;
    }

    // The group node of name under the root; made by make() when new.
    template <typename Make>
    uint32_t group(uint32_t name, Make make)
    {
        const auto found = scratch_.groups.find(name);
        if (found != scratch_.groups.end())
            return found->second;
        const uint32_t index = make();
        // A new group is attached to the root here, so make() must return a node that is not yet
        // linked.
        result_->appendChildNode(root_, result_->node(root_), index, result_->node(index));
        scratch_.groups.emplace(name, index);
        return index;
    }

    // Below `under`, the callers of the visited node from its parent upward, each given its values.
    void addCallerChain(uint32_t under, const AggregateMetric& visited, bool ownOnly)
    {
        uint32_t current = under;
        // Going backwards over the path turns it around: for C called through A > B, the group of
        // C gets B below it and A below B, each with the values of C.
        for (auto caller = scratch_.path.rbegin(); caller != scratch_.path.rend(); ++caller) {
            const AggregateMetric& callerNode = source_.node(*caller);
            current = result_->addChild(current, result_->node(current), nameIdOf(callerNode), 0, false);
            AggregateMetric& chained = result_->node(current);
            addOwnValues(chained, visited);
            if (ownOnly)
                cumulativeFromOwnValues(chained);
            else
                addCumulativeValues(chained, visited);
            // The flags come from the caller, as they describe the function the node names, while
            // the values come from the visited node.
            addFlags(chained, callerNode);
        }
    }

private:
    RegroupScratch& scratch_;
    AggregateMetricForest& source_;
    std::unique_ptr<AggregateMetricForest> result_;
    // 0 when the source forest has no top-level node.
    uint32_t sourceRoot_ = 0;
    uint32_t root_ = 0;
};

}

std::unique_ptr<AggregateMetricForest> mergeForestByName(RegroupScratch& scratch, TelemetryDataBase& database,
                                                         AggregateMetricForest& forest, bool withCallers,
                                                         bool ownOnly)
{
    Regrouping regrouping(scratch, database, forest);
    AggregateMetricForest& result = regrouping.result();
    return regrouping.run([&](const AggregateMetric& visited) {
        const uint32_t name = nameIdOf(visited);
        const uint32_t group = regrouping.group(name, [&] {
            const uint32_t index = result.newNode(name, kindOf(visited));
            AggregateMetric& made = result.node(index);
            made.isZQFunction = visited.isZQFunction;
            made.isZQObject = visited.isZQObject;
            return index;
        });
        AggregateMetric& grouped = result.node(group);
        grouped.count += visited.count;
        addOwnValues(grouped, visited);
        // Done before the recursion test, so the own values of recursive calls reach the
        // cumulative ones too.
        if (ownOnly)
            cumulativeFromOwnValues(grouped);
        // The outer call's cumulative values already include this one. If A has 10 in all and 4 of
        // its own, and calls A with 6 of its own, the group ends with 10 own and 10 cumulative,
        // not 16.
        if (regrouping.isOnPath(name))
            return;
        if (!ownOnly)
            addCumulativeValues(grouped, visited);
        if (withCallers)
            regrouping.addCallerChain(group, visited, ownOnly);
    });
}

std::unique_ptr<AggregateMetricForest> AggregateForestBuilder::build(RegroupScratch& scratch,
                                                                     TelemetryDataBase& database,
                                                                     AggregateMetricForest& forest,
                                                                     uint32_t objectsNameId, uint32_t functionsNameId)
{
    Regrouping regrouping(scratch, database, forest);
    AggregateMetricForest& result = regrouping.result();
    const auto addPart = [&](uint32_t group, uint32_t name, bool isObject) {
        const uint32_t index = result.newNode(name, MetricKind::Span);
        result.node(index).isZQObject = isObject;
        result.appendChildNode(group, result.node(group), index, result.node(index));
        return index;
    };
    return regrouping.run([&](const AggregateMetric& visited) {
        const bool isLeaf = visited.lastChild == 0;
        const std::vector<uint32_t>& path = regrouping.path();
        // A leaf goes to the group of its direct caller, the last entry on the path; a leaf right
        // below the root has no caller there and is grouped by its own name. A caller is visited
        // before its leaves and is itself no leaf, so its group already exists.
        const uint32_t key = isLeaf && !path.empty() ? nameIdOf(forest.node(path.back())) : nameIdOf(visited);
        const uint32_t group = regrouping.group(key, [&] {
            const uint32_t made = result.newNode(key, MetricKind::Span);
            AggregateMetric& node = result.node(made);
            node.isZQFunction = visited.isZQFunction;
            node.isZQObject = visited.isZQObject;
            // The order matters: objects first and functions last, with nothing added to the group
            // afterwards, since the two are found again by position below.
            addPart(made, objectsNameId, true);
            addPart(made, functionsNameId, false);
            return made;
        });
        const uint32_t objects = firstChild(result, group);
        const uint32_t functions = result.getLastChild(group, result.node(group));
        if (isLeaf) {
            // A leaf is counted only under the objects part and returns early, so the totals of
            // the group and its two parts come from the nodes that are not leaves.
            const uint32_t object = result.addChild(objects, result.node(objects), nameIdOf(visited), 0, false);
            AggregateMetric& counted = result.node(object);
            addOwnValues(counted, visited);
            cumulativeFromOwnValues(counted);
            addFlags(counted, visited);
            return;
        }
        // The group and both parts receive the same own values, so either part shows the full
        // total of the group.
        for (const uint32_t part : {group, objects, functions}) {
            AggregateMetric& counted = result.node(part);
            counted.count += visited.count;
            addOwnValues(counted, visited);
            cumulativeFromOwnValues(counted);
        }
        // A recursive call adds to the totals above but gets no caller chain; only the outermost
        // call of a name does.
        if (!regrouping.isOnPath(nameIdOf(visited)))
            regrouping.addCallerChain(functions, visited, true);
    });
}

}
