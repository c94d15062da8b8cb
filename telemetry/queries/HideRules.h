// The classification rules that decide what a call tree shows when detailed metrics are hidden.
#pragma once

#include "telemetry/database/RunNames.h"
#include "telemetry/database/TelemetryDataBase.h"

#include <cstdint>
#include <optional>

namespace telemetry {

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
