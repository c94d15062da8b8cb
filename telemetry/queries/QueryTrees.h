// The tree objects the queries hand out, and reading them while their run is open.
#pragma once

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/RunAccess.h"

#include <cstdint>
#include <memory>

struct lua_State;

namespace telemetry {

// The metatable "optimize.VirtualizedTree" with the functions that read the tree objects (getNode,
// getRootNode, getRootNodeId, getChildrenOfNode, getStats) beside release and the sort constants; left
// on the stack. Control libraries add their functions to it afterwards.
void registerQueryTreeType(lua_State* L);

// Pushes a tree object that owns a forest made from the run's database.
void pushQueryTree(lua_State* L, const Run& run, std::unique_ptr<AggregateMetricForest> forest);

// The id of the run the tree object at `index` was made from (argument errors for another value).
uint32_t queryTreeRun(lua_State* L, int index);

// The database the forest reads when `run` is the forest's run and open, else null.
TelemetryDataBase* openDatabaseOf(const Run* run, const AggregateMetricForest& forest);

// The forest of the tree object at `index` when `guard` holds its run open, else a script error.
AggregateMetricForest& checkOpenTree(lua_State* L, int index, const ScriptRunGuard& guard);

// Runs body(forest) for the tree object at `index` with its run locked shared, so that the names
// and values the forest reads stay while it runs. A released tree or a closed run is a script error.
template <typename Body>
int withQueryTree(lua_State* L, int index, Body body)
{
    const ScriptRunGuard guard(L, queryTreeRun(L, index), false);
    return body(checkOpenTree(L, index, guard));
}

}
