// Node tables: single nodes of a run forest or an aggregated tree as the scripts see them.
#pragma once

#include <cstdint>

struct lua_State;

namespace telemetry {

class AggregateMetricForest;
class MetricForest;

// The stack room the pushers make before each node; a tree too deep for the stack raises a script error.
constexpr int nodeTableStackSlots = 10;

// With recurse, children is the array of the child tables; without, children is true when the
// node has children. An aggregated child below 500 us of cumulative time gets no entry unless
// `all` is set or it is a value node. The value child of a span with value gives the node's value.
// Trees of any depth are walked without native recursion; one too deep for the script stack
// raises a script error.
void pushAggregateNode(lua_State* L, uint32_t node, AggregateMetricForest& forest, bool recurse, bool all);
void pushMetricNode(lua_State* L, uint32_t node, MetricForest& forest, bool recurse);

}
