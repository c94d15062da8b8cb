// The merged call-tree copy, walked with an explicit stack of levels.
#include "telemetry/queries/MergedTreeCopy.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/ForestChildren.h"

namespace telemetry {

MergedTreeCopy::MergedTreeCopy(AggregateMetricForest& tree, TelemetryDataBase& database, NameRules& rules, bool hide,
                               bool continuing)
    : tree_(tree), run_(database.forest), rules_(rules), hide_(hide), continuing_(continuing),
      root_(tree.getTopLevelNode(0))
{
}

// The root is the bottom level: it takes every top-level span's time and gives back what is left out.
void MergedTreeCopy::copy(uint32_t topLevel, const FrameTimeRange* clip)
{
    const RangeNodes source{run_, clip};
    if (!isSpanKind(kindOf(run_.node(topLevel))) || source.outside(topLevel))
        return;
    AggregateMetric& root = tree_.node(root_);
    root.cumulativeTime += source.spanTime(topLevel);
    levels_.assign(1, Level{{}, root_, 0, 0});
    visit(topLevel, source);
    while (levels_.size() > 1) {
        Level& top = levels_.back();
        if (top.children.done())
            popLevel();
        else
            visit(top.children.take(run_), source);
    }
    root.cumulativeTime = saturatingSubtract(root.cumulativeTime, levels_.back().leftOut);
}

void MergedTreeCopy::visit(uint32_t index, const RangeNodes& source)
{
    const Metric& node = run_.node(index);
    if (!isSpanKind(kindOf(node)) || source.outside(index))
        return;
    const size_t parent = levels_.size() - 1;
    const uint32_t target = levels_[parent].target;
    const uint32_t owner = levels_[parent].owner;
    uint32_t name = nameIdOf(node);
    if (hide_) {
        const NameRules::HiddenTreeClass hidden = rules_.hiddenTreeClass(name);
        if (hidden.timeAuxiliary) {
            levels_[owner].leftOut += ownTime(index, source);
            return pushLevel(index, target, owner);
        }
        if (target != root_ && hidden.treeFiltered)
            return pushLevel(index, target, owner);
        name = hidden.summaryName;
    }
    const uint64_t start = source.start(index);
    const bool hasValue = kindOf(node) == MetricKind::SpanWithValue;
    const uint32_t copy = tree_.addChild(target, tree_.node(target), name, 0, hasValue);
    AggregateMetric& entered = tree_.node(copy);
    entered.cumulativeTime += source.spanTime(index);
    if (continuing_ && source.leftTruncated(index) && entered.count > 1)
        --entered.count;
    else
        entered.timeStamp = start;
    pushLevel(index, copy, uint32_t(levels_.size()));
}

// Fields are stored one by one: a level built aside and copied in stalls on the copy.
void MergedTreeCopy::pushLevel(uint32_t index, uint32_t target, uint32_t owner)
{
    Level& level = levels_.emplace_back();
    level.children = ChildCursor::of(run_, index);
    level.target = target;
    level.owner = owner;
}

// A level that entered a copy takes its left-out time from it and passes it on to its own owner.
void MergedTreeCopy::popLevel()
{
    const Level& done = levels_.back();
    const size_t self = levels_.size() - 1;
    if (done.owner == self && done.leftOut != 0) {
        AggregateMetric& copy = tree_.node(done.target);
        copy.cumulativeTime = saturatingSubtract(copy.cumulativeTime, done.leftOut);
        levels_[levels_[self - 1].owner].leftOut += done.leftOut;
    }
    levels_.pop_back();
}

// Its time less the time of its span children.
uint64_t MergedTreeCopy::ownTime(uint32_t index, const RangeNodes& source) const
{
    uint64_t children = 0;
    forEachChild(run_, index, [&](uint32_t child) {
        if (isSpanKind(kindOf(run_.node(child))))
            children += source.spanTime(child);
    });
    return saturatingSubtract(source.spanTime(index), children);
}

}
