// "optimize.VirtualizedTree": an aggregated call tree handed to the scripts, owned by its script object.
#pragma once

#include <cstdint>
#include <memory>

struct lua_State;

namespace telemetry {
class AggregateMetricForest;
}

namespace panels {

constexpr const char* virtualizedTreeTypeName = "optimize.VirtualizedTree";

// The metatable, its own __index, with __gc and release; left on the stack.
void registerVirtualizedTree(lua_State* L);

// Pushes a new tree object that owns the forest; it is freed when the object is collected or released.
// The forest reads the names and values of the database of run `run`, which may close before the
// object goes: readers lock that run and find it open first.
void pushVirtualizedTree(lua_State* L, std::unique_ptr<telemetry::AggregateMetricForest> forest, uint32_t run);

// The forest of the tree object at `index` (argument errors for another value); null once released.
telemetry::AggregateMetricForest* checkVirtualizedTree(lua_State* L, int index);
// The id of the run whose database the tree object's forest reads.
uint32_t virtualizedTreeRun(lua_State* L, int index);

}
