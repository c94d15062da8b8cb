// The names a find over a tree object's rows matches: display names of nodes, worked out once and kept in the node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace telemetry {

class IFriendlyNameTranslator;
class TelemetryDataBase;
struct AggregateMetric;

// Whether the scripts are asked for the node's searchable text: its display name is not known yet and
// its name is no function's, whose friendly name is its display name.
bool needsSearchableText(const AggregateMetric& node);

// The node's display name id, kept in the node from the first time on: a function's friendly name (its
// raw name while it has none, not kept), else the text the scripts gave, interned, else its raw name.
// The caller holds the run shared.
uint32_t findDisplayName(AggregateMetric& node, TelemetryDataBase& database,
                         const std::optional<std::string>& searchable, IFriendlyNameTranslator* translator);

}
