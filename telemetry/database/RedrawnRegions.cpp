// The rendering passes of one frame as aggregated trees, shaped by the redrawn-regions rules.
#include "telemetry/database/RedrawnRegions.h"

#include "telemetry/database/ForestChildren.h"
#include "telemetry/database/ForestTransforms.h"
#include "telemetry/database/FrameRangeWalk.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace telemetry {

namespace {

constexpr int32_t notSet = -1;

class RegionWalk {
public:
    RegionWalk(RedrawnRegionsState& state, TelemetryDataBase& database)
        : state_(state), database_(database), run_(database.forest)
    {
    }

    RenderPassForests build(const FrameRangeWalk& range)
    {
        startPass();
        forEachTopLevelInRange(run_, range,
                               [&](uint32_t index, const FrameTimeRange* clip) { walk(lastRoot(), index, clip); });
        for (const auto& pass : passes_)
            sumCumulativeFromOwn(*pass);
        if (isEmpty(lastRoot()))
            passes_.pop_back();
        state_.clear();
        return std::move(passes_);
    }

private:
    void startPass()
    {
        passes_.push_back(std::make_unique<AggregateMetricForest>(database_));
        passes_.back()->openSpan(0, database_.optimizeRenderPassNameId, false);
        state_.clear();
    }

    PassNode lastRoot() const
    {
        AggregateMetricForest* forest = passes_.back().get();
        return {forest, forest->getTopLevelNode(0)};
    }

    static AggregateMetric& at(PassNode node) { return node.forest->node(node.index); }
    static bool isEmpty(PassNode node) { return at(node).lastChild == 0; }

    PassNode append(PassNode parent, uint32_t name, MetricKind kind)
    {
        AggregateMetricForest& forest = *parent.forest;
        const uint32_t index = forest.newNode(name, kind);
        forest.appendChildNode(parent.index, forest.node(parent.index), index, forest.node(index));
        return {parent.forest, index};
    }

    // The value a run-forest value node holds.
    ValueCell runValue(uint32_t index) const { return run_.valueOf(run_.node(index)); }

    // The rectangle index a rule with an auxiliary value finds in N, 0 when it finds none.
    uint32_t rectangleOf(PassNode parent, uint32_t index) const
    {
        const Metric& node = run_.node(index);
        if (kindOf(node) == MetricKind::SpanWithValue) {
            const uint32_t first = firstChild(run_, index);
            return first != 0 && isValueKind(kindOf(run_.node(first))) ? runValue(first).read<uint32_t>() : 0;
        }
        if (kindOf(node) != MetricKind::Rectangle)
            return 0;
        const AggregateMetric& parentNode = at(parent);
        if (kindOf(parentNode) == MetricKind::SpanWithValue && nameIdOf(parentNode) == nameIdOf(node))
            return 0;
        return runValue(index).read<uint32_t>();
    }

    bool isRectangle(uint32_t index) const { return index != 0 && index < database_.rectangles.size(); }

    // The pass's node for the bitmap that rectangle drew, made with its collection when new.
    PassNode bitmapNode(uint32_t rectangle)
    {
        if (!state_.collection.forest)
            state_.collection = append(lastRoot(), database_.optimizeBitmapDataCollectionNameId, MetricKind::Span);
        const uint32_t key = database_.rectangles.at(rectangle).id;
        const auto found = state_.bitmaps.find(key);
        if (found != state_.bitmaps.end())
            return found->second;
        const uint32_t name = database_.optimizeBitmapDataNameId;
        const PassNode bitmap = append(state_.collection, name, MetricKind::SpanWithValue);
        const PassNode value = append(bitmap, name, MetricKind::Rectangle);
        const auto drawn = database_.bitmapDataMap.find(key);
        const uint32_t drawnRectangle =
            drawn != database_.bitmapDataMap.end() && isRectangle(drawn->second) ? drawn->second : 0;
        value.forest->getValueSlot(value.index, at(value))->write(drawnRectangle);
        state_.bitmaps.emplace(key, bitmap);
        return bitmap;
    }

    PassNode convertObjectsGroup(PassNode parent)
    {
        const uint32_t name = database_.optimizeConvertObjectsNameId;
        const uint32_t found = parent.forest->findChildNamed(parent.index, name);
        return found != 0 ? PassNode{parent.forest, found} : append(parent, name, MetricKind::Span);
    }

    // The node below which N's own node goes (step by step of the rule), and the group node made.
    PassNode chooseTarget(PassNode parent, uint32_t index, const MetricRuleResult& rule,
                          const MetricRuleResult* parentRule, PassNode& group)
    {
        if (rule.auxValue == notSet) {
            if (rule.value >= 0 && parentRule && parentRule->parentValue >= 1 && isSpanKind(kindOf(run_.node(index))))
                return group = convertObjectsGroup(parent);
            return parent;
        }
        const uint32_t rectangle = rectangleOf(parent, index);
        return isRectangle(rectangle) ? bitmapNode(rectangle) : parent;
    }

    // A node being walked: where its node went and what its children leave of its duration.
    struct Visit {
        uint32_t index;
        PassNode current;  // the parent of the nodes of its children
        PassNode group;
        std::optional<MetricRuleResult> rule;
        int64_t duration;
        int64_t own;
        ChildCursor children;
    };

    // Walks N and its descendants within the clip, with a stack of its own, so that the deepest
    // nesting costs no native stack.
    void walk(PassNode parent, uint32_t top, const FrameTimeRange* clip)
    {
        passBreak_.reset();
        std::vector<Visit> visits;
        visits.push_back(enter(parent, top, clip, std::nullopt));
        for (;;) {
            Visit& visit = visits.back();
            if (!visit.children.done()) {
                const uint32_t child = visit.children.take(run_);
                if (!clip || clip->overlaps(run_, child)) {
                    if (passBreak_)
                        reopenInNewPass(visits, clip);
                    visits.push_back(enter(visits.back().current, child, clip, visits.back().rule));
                }
                continue;
            }
            const size_t passCount = passes_.size();
            const int64_t duration = leave(visit);
            const uint32_t index = visit.index;
            visits.pop_back();
            if (visits.empty())
                return;
            visits.back().own -= duration;
            // The pass ends with the screen, or with a span around it that closes before anything more is walked.
            if (passes_.size() != passCount || passBreak_)
                passBreak_ = clippedEnd(index, clip);
        }
    }

    // N's end within the clip.
    uint64_t clippedEnd(uint32_t index, const FrameTimeRange* clip) const
    {
        const uint64_t end = nodeEndTime(run_, index);
        return clip ? std::min(end, clip->end) : end;
    }

    // The time of a node walked after the end of a pass.
    int64_t timeAfter(uint32_t index, uint64_t passEnd, const FrameTimeRange* clip) const
    {
        const uint64_t end = clippedEnd(index, clip);
        return end > passEnd ? int64_t(end - passEnd) : 0;
    }

    // N's duration within the clip, and N's node below parent as its rule asks.
    Visit enter(PassNode parent, uint32_t index, const FrameTimeRange* clip,
                const std::optional<MetricRuleResult>& parentRule)
    {
        if (nameIdOf(at(parent)) == database_.optimizeRenderPassNameId)
            parent = lastRoot();
        const Metric& node = run_.node(index);
        const uint32_t name = nameIdOf(node);
        const int64_t duration =
            !isSpanKind(kindOf(node)) ? 0 : int64_t(clip ? clip->overlapDuration(run_, index) : nodeDuration(node));
        Visit visit{index, parent, {}, name != 0 ? database_.redrawnRegionsStore.lookup(name) : std::nullopt,
                    duration, duration, ChildCursor::of(run_, index)};
        place(visit, parent, parentRule);
        return visit;
    }

    // N's node below parent as its rule asks (none without a rule): where its children's nodes go.
    void place(Visit& visit, PassNode parent, const std::optional<MetricRuleResult>& parentRule)
    {
        visit.current = parent;
        visit.group = {};
        if (visit.rule) {
            const PassNode target =
                chooseTarget(parent, visit.index, *visit.rule, parentRule ? &*parentRule : nullptr, visit.group);
            visit.current = addOwnNode(target, visit.index, *visit.rule, visit.duration);
        }
    }

    // Once its children are walked: N's own time and counts; a screen ends the pass. Returns N's duration.
    int64_t leave(const Visit& visit)
    {
        const Metric& node = run_.node(visit.index);
        if (visit.rule && isSpanKind(kindOf(node)))
            closeOwnNode(visit, visit.own);
        if (nameIdOf(node) == database_.screenNameId && !isEmpty(lastRoot()))
            startPass();
        return visit.duration;
    }

    // A span's own time into its node; a node of a category counts into the group it went to. The node it
    // entered keeps its own count: that is how often it ran, however many categorised nodes it holds.
    void closeOwnNode(const Visit& visit, int64_t own)
    {
        AggregateMetric& owner = at(visit.current);
        owner.ownTime += uint64_t(std::max<int64_t>(own, 0));
        if (visit.rule->value >= 0 && visit.group.forest)
            at(visit.group).count += owner.count;
    }

    // A screen inside spans ended the pass within them; the next node walked below them belongs to the new pass.
    // So the spans still open close their nodes in the old pass with the own time they spent before the pass's end,
    // and open again in the new pass, with their value, for the rest. A span's own time so far still holds the time
    // of its child that is open too, the next visit; only that child's part before the pass's end is not its own.
    void reopenInNewPass(std::vector<Visit>& visits, const FrameTimeRange* clip)
    {
        const uint64_t passEnd = *passBreak_;
        passBreak_.reset();
        PassNode parent = lastRoot();
        std::optional<MetricRuleResult> parentRule;
        for (size_t depth = 0; depth < visits.size(); ++depth) {
            Visit& visit = visits[depth];
            if (visit.rule && isSpanKind(kindOf(run_.node(visit.index)))) {
                const Visit* open = depth + 1 < visits.size() ? &visits[depth + 1] : nullptr;
                const int64_t openBefore = open ? open->duration - timeAfter(open->index, passEnd, clip) : 0;
                const int64_t before =
                    std::max<int64_t>(visit.own - timeAfter(visit.index, passEnd, clip) - openBefore, 0);
                closeOwnNode(visit, before);
                visit.own -= before;
            }
            place(visit, parent, parentRule);
            if (visit.rule && kindOf(run_.node(visit.index)) == MetricKind::SpanWithValue) {
                const uint32_t value = firstChild(run_, visit.index);
                if (value != 0 && isValueKind(kindOf(run_.node(value))))
                    enter(visit.current, value, clip, visit.rule);
            }
            parent = visit.current;
            parentRule = visit.rule;
        }
    }

    // N's node below target (a repeat of a childless span merges with the node before it); the
    // node later nodes go below.
    PassNode addOwnNode(PassNode target, uint32_t index, const MetricRuleResult& rule, int64_t duration)
    {
        const Metric& node = run_.node(index);
        const MetricKind kind = kindOf(node);
        const uint32_t name = nameIdOf(node);
        AggregateMetricForest& forest = *target.forest;
        const AggregateMetric& targetNode = at(target);
        const uint32_t targetLast = forest.getLastChild(target.index, targetNode);

        PassNode merged;
        if (kind == MetricKind::Span && rule.value <= 0 && targetLast != 0
            && nameIdOf(forest.node(targetLast)) == name && !run_.hasChildren(index, node)) {
            merged = {target.forest, targetLast};
            ++at(merged).count;
        }
        const bool takesNode = rule.value >= 0 || rule.parentValue >= 0 || rule.auxValue >= 0
                               || (isSpanKind(kind) && duration > 0)
                               || (kindOf(targetNode) == MetricKind::SpanWithValue && nameIdOf(targetNode) == name
                                   && targetLast == 0);
        if (!takesNode)
            return target;
        PassNode own = merged;
        if (!own.forest) {
            own = append(target, name, kind);
            at(own).count = 1;
            if (!isSpanKind(kind) && isValueKind(kind))
                *forest.getValueSlot(own.index, at(own)) = runValue(index);
        }
        return isSpanKind(kind) ? own : target;
    }

    RedrawnRegionsState& state_;
    TelemetryDataBase& database_;
    MetricForest& run_;
    RenderPassForests passes_;
    std::optional<uint64_t> passBreak_;  // where the pass ended that a screen inside spans still open ended
};

}

std::optional<RenderPassForests> buildRedrawnRegionsTree(RedrawnRegionsState& state, TelemetryDataBase& database,
                                                         int32_t first, int32_t last)
{
    if (first != last)
        return std::nullopt;
    const std::optional<FrameRangeWalk> range = findFrameRange(database, first, last);
    if (!range)
        return std::nullopt;
    state.clear();
    return RegionWalk(state, database).build(*range);
}

}
