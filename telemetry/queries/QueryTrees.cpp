// Tree objects tied to the run whose database their forest reads.
#include "telemetry/queries/QueryTrees.h"

#include "panels/VirtualizedTree.h"

#include "kernel/Tessivar.h"

namespace telemetry {

void pushQueryTree(lua_State* L, const Run& run, std::unique_ptr<AggregateMetricForest> forest)
{
    panels::pushVirtualizedTree(L, std::move(forest), run.id());
}

uint32_t queryTreeRun(lua_State* L, int index)
{
    return panels::virtualizedTreeRun(L, index);
}

// A run keeps its id when closed and is never opened again, so an open run under the tree's id
// still holds the database the forest was made from.
TelemetryDataBase* openDatabaseOf(const Run* run, const AggregateMetricForest& forest)
{
    return run && run->database.get() == forest.database ? forest.database : nullptr;
}

AggregateMetricForest& checkOpenTree(lua_State* L, int index, const ScriptRunGuard& guard)
{
    AggregateMetricForest* forest = panels::checkVirtualizedTree(L, index);
    if (!forest)
        luaL_argerror(L, index, "the tree was released");
    if (!openDatabaseOf(guard.run(), *forest))
        luaL_argerror(L, index, "the tree's run was closed");
    return *forest;
}

}
