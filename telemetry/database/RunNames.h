// Checks of name ids read from a run's stores, and the name the metric-summary rules gather a metric under.
#pragma once

#include "telemetry/database/TelemetryDataBase.h"

#include <cstdint>
#include <optional>

namespace telemetry {

// Whether the id names a string of the run's pool that a node can carry.
inline bool isKnownName(const TelemetryDataBase& database, uint32_t nameId)
{
    return nameId < database.strings.count() && nameId <= maxNameId;
}

// The rule's value when it is a metric-summary rule's with a value that names a string of the run;
// none otherwise.
inline std::optional<uint32_t> summaryRuleName(const TelemetryDataBase& database,
                                               const std::optional<MetricRuleResult>& rule)
{
    if (!rule || rule->value < 0 || !isKnownName(database, uint32_t(rule->value)))
        return std::nullopt;
    return uint32_t(rule->value);
}

inline std::optional<uint32_t> summaryRuleName(TelemetryDataBase& database, uint32_t nameId)
{
    return summaryRuleName(database, database.metricSummaryStore.lookup(nameId));
}

inline uint32_t summaryNameOf(TelemetryDataBase& database, uint32_t nameId)
{
    return summaryRuleName(database, nameId).value_or(nameId);
}

}
