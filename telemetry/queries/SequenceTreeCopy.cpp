// The metric-sequence copy, walked with an explicit stack of levels.
#include "telemetry/queries/SequenceTreeCopy.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/database/ForestChildren.h"
#include "telemetry/queries/ValueMetrics.h"

namespace telemetry {

// Copies run-forest nodes into an aggregate tree, using a stack of levels instead of recursion.
// copy() starts from a base level that targets the root, visits the top-level node and then takes
// children from the last level until only the base is left. visit() decides whether a node is
// copied, merged or dropped, and pushLevel() queues its children under the target that results.
// Successive copy() calls add to the same root.
SequenceTreeCopy::SequenceTreeCopy(AggregateMetricForest& tree, TelemetryDataBase& database, NameRules& rules,
                                   bool hide)
    : tree_(tree), run_(database.forest), rules_(rules), hide_(hide), root_(tree.getTopLevelNode(0))
{
}

void SequenceTreeCopy::copy(uint32_t topLevel, const FrameTimeRange* clip)
{
    const RangeNodes source{run_, clip};
    if (source.outside(topLevel))
        return;
    // Added before the visit, which may take left-out spans off again: a top-level span of 100
    // with a left-out child of 30 leaves 70.
    if (isSpanKind(kindOf(run_.node(topLevel))))
        tree_.node(root_).cumulativeTime += source.spanTime(topLevel);
    // The base level has no children of its own; it gives visit() a target to read and marks the
    // end of the loop.
    levels_.assign(1, Level{{}, root_, false});
    visit(topLevel, source);
    while (levels_.size() > 1) {
        // visit() may push a level and so move the vector: top must not be used after that call.
        // The child is taken, and the cursor advanced, before visit() starts.
        Level& top = levels_.back();
        if (top.children.done())
            levels_.pop_back();
        else
            visit(top.children.take(run_), source);
    }
}

// Only the outermost left-out span is taken off the root: the time of those inside it is part of its own.
void SequenceTreeCopy::visit(uint32_t index, const RangeNodes& source)
{
    if (source.outside(index))
        return;
    const Metric& node = run_.node(index);
    const MetricKind kind = kindOf(node);
    const bool span = isSpanKind(kind);
    const uint32_t target = levels_.back().target;
    bool insideLeftOut = levels_.back().insideLeftOut;
    const uint32_t name = nameIdOf(node);
    if (!hide_) {
        pushLevel(index, newCopy(target, index, name, kind, source), false, true);
        return;
    }
    // The span itself is still copied or merged below; only its time leaves the root. With a
    // left-out span of 10 inside one of 30, the root loses 30, not 40.
    if (span && rules_.hasTimeAuxiliary(name)) {
        if (!insideLeftOut) {
            AggregateMetric& root = tree_.node(root_);
            root.cumulativeTime = saturatingSubtract(root.cumulativeTime, source.spanTime(index));
        }
        insideLeftOut = true;
    }
    // A span that would go directly under the root is never filtered, while a value is filtered
    // even there. Passing on the same target lets the children of a filtered span take its place.
    if ((target != root_ || !span) && rules_.isTreeFiltered(name)) {
        if (span)
            pushLevel(index, target, insideLeftOut, false);
        return;
    }
    if (kind == MetricKind::Span || rules_.hasSummaryParent(name)) {
        if (enterUnderSummaryName(index, rules_.summaryName(name), target, insideLeftOut, source))
            return;
    }
    pushLevel(index, newCopy(target, index, name, kind, source), insideLeftOut, true);
}

// Merged into the parent or its last child when named like them, else a new copy (a span with
// value becoming a plain span); the value child is left out.
bool SequenceTreeCopy::enterUnderSummaryName(uint32_t index, uint32_t name, uint32_t target, bool insideLeftOut,
                                             const RangeNodes& source)
{
    const bool span = isSpanKind(kindOf(run_.node(index)));
    AggregateMetric& parent = tree_.node(target);
    // The parent's count and time stay as they are, since this node is nested in it.
    if (nameIdOf(parent) == name) {
        if (span)
            pushLevel(index, target, insideLeftOut, false);
        return true;
    }
    // Comparing with the last child alone keeps the time order: A, A becomes one node with count
    // 2, but A, B, A stays three. Index 0 means there is no child.
    const uint32_t last = tree_.getLastChild(target, parent);
    if (last != 0 && nameIdOf(tree_.node(last)) == name) {
        AggregateMetric& merged = tree_.node(last);
        if (!span)
            return true;
        ++merged.count;
        // The earlier node may be a value entered under the same name, which has no time to
        // extend. The start and left truncation stay those of the first span, and the right
        // truncation becomes that of the latest.
        if (isSpanKind(kindOf(merged))) {
            merged.cumulativeTime += source.spanTime(index);
            merged.rightTruncated = source.rightTruncated(index);
        }
        pushLevel(index, last, insideLeftOut, false);
        return true;
    }
    // The value child is not copied on this path, so the copy must not claim to have one.
    const MetricKind kind = kindOf(run_.node(index)) == MetricKind::SpanWithValue ? MetricKind::Span
                                                                                   : kindOf(run_.node(index));
    pushLevel(index, newCopy(target, index, name, kind, source), insideLeftOut, false);
    return true;
}

void SequenceTreeCopy::pushLevel(uint32_t index, uint32_t target, bool insideLeftOut, bool withValue)
{
    const Metric& node = run_.node(index);
    if (!isSpanKind(kindOf(node)))
        return;
    ChildCursor children = ChildCursor::of(run_, index);
    // A leading child that is not a span is the value. It is taken off the cursor even when it is
    // not copied, so that visit() never meets it as an ordinary child. Its copy ignores the clip
    // range.
    if (!children.done() && kindOf(node) == MetricKind::SpanWithValue && !isSpanKind(kindOf(run_.node(children.next)))) {
        const uint32_t value = children.take(run_);
        if (withValue)
            newCopy(target, value, nameIdOf(run_.node(value)), kindOf(run_.node(value)), RangeNodes{run_, nullptr});
    }
    if (!children.done())
        levels_.push_back({children, target, insideLeftOut});
}

uint32_t SequenceTreeCopy::newCopy(uint32_t parent, uint32_t index, uint32_t name, MetricKind kind,
                                   const RangeNodes& source)
{
    const uint32_t copy = tree_.newNode(name, kind);
    AggregateMetric& made = tree_.node(copy);
    tree_.appendChildNode(parent, tree_.node(parent), copy, made);
    made.timeStamp = source.start(index);
    made.leftTruncated = source.leftTruncated(index);
    made.rightTruncated = source.rightTruncated(index);
    // The count starts at 1 so that each merge adds one occurrence. The kind tested is that of the
    // copy, which may differ from the source node's.
    if (isSpanKind(kind)) {
        made.count = 1;
        made.cumulativeTime = source.spanTime(index);
    } else if (isValueKind(kind)) {
        *tree_.getValueSlot(copy, made) = storedValue(run_, run_.node(index));
    }
    return copy;
}

}
