// What the call-tree copies read of a run-forest node: its time inside the walked window and the hide rules.
#pragma once

#include "telemetry/database/FrameTimeRange.h"
#include "telemetry/database/RunNames.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <cstdint>
#include <optional>

namespace telemetry {

// A node of the walk's first or last top-level subtree is clipped to the window; others are not.
struct CopySource {
    const MetricForest& forest;
    const FrameTimeRange* clip;

    uint64_t start(uint32_t index) const
    {
        const uint64_t at = forest.getNodeStartTime(index, forest.node(index));
        return clip ? std::max(at, clip->start) : at;
    }

    uint64_t spanTime(uint32_t index) const
    {
        return clip ? clip->overlapDuration(forest, index) : nodeDuration(forest.node(index));
    }

    // A span with no time inside the window, or a point outside it; either is left out with its subtree.
    bool outside(uint32_t index) const
    {
        if (!clip)
            return false;
        if (!clip->overlaps(forest, index))
            return true;
        const Metric& node = forest.node(index);
        return isSpanKind(kindOf(node)) && nodeDuration(node) != 0 && clip->overlapDuration(forest, index) == 0;
    }

    bool leftTruncated(uint32_t index) const
    {
        return clip && forest.getNodeStartTime(index, forest.node(index)) < clip->start;
    }

    bool rightTruncated(uint32_t index) const { return clip && nodeEndTime(forest, index) > clip->end; }
};

// The classification rules that hide detailed metrics.
class HideRules {
public:
    explicit HideRules(TelemetryDataBase& database) : database_(database) {}

    // A span whose time category has an auxiliary value: its own time is left out.
    bool isLeftOut(uint32_t name) { return ruleOf(database_.categoryStore, name).auxValue != -1; }
    bool isFiltered(uint32_t name) { return ruleOf(database_.treeFilterStore, name).value != -1; }
    // The name a metric-summary rule enters the node under, none without such a rule.
    std::optional<uint32_t> summaryName(uint32_t name) { return summaryRuleName(database_, name); }
    // Whether a metric-summary rule gives the name a parent value.
    bool hasSummaryParent(uint32_t name) { return ruleOf(database_.metricSummaryStore, name).parentValue != -1; }

private:
    static MetricRuleResult ruleOf(MetricRuleTable& store, uint32_t name)
    {
        return store.lookup(name).value_or(MetricRuleResult{-1, -1, -1});
    }

    TelemetryDataBase& database_;
};

}
