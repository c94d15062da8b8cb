// Fills a metric rule table from the script array at argument 1 of a script call.
#pragma once

#include "telemetry/decoding/MetricRuleTable.h"

struct lua_State;

namespace telemetry {

// Each entry is a table with "prefix" (text; a number counts as its text), "match" ("exact" for an
// exact name), "ignore" (anything but nil) and "value", "parentValue", "auxValue" (a number, or a
// text that is interned and replaced by its id; else -1). Entries without a prefix add no rule but
// widen the value range. Leaves the script stack empty; throws std::length_error, with the table
// left empty, for more than MetricRuleTable::maxRules rules.
void readMetricRules(lua_State* state, MetricRuleTable& table);

}
