// The tree objects' reading functions: node tables, child lists and the forest's totals.
#include "telemetry/queries/ListedChildren.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/QueryTrees.h"
#include "telemetry/queries/ScriptValues.h"

#include "panels/VirtualizedTree.h"

#include "kernel/Tessivar.h"

namespace telemetry {

namespace {

// The node id at `argument`: an argument error unless the forest holds that node.
uint32_t checkNodeId(lua_State* L, int argument, const AggregateMetricForest& forest)
{
    const lua_Number id = luaL_checknumber(L, argument);
    if (!isListedNode(forest, id))
        luaL_argerror(L, argument, "no such node");
    return uint32_t(id);
}

// A released tree gives no results; a closed run raises the reader's error.
int pushNode(lua_State* L, bool root)
{
    if (!panels::checkVirtualizedTree(L, 1))
        return 0;
    return withQueryTree(L, 1, [L, root](AggregateMetricForest& forest) {
        const uint32_t node = root ? forest.getTopLevelNode(0) : checkNodeId(L, 2, forest);
        if (node == 0)
            return pushNil(L);
        pushAggregateNode(L, node, forest, false, false);
        return 1;
    });
}

int getNode(lua_State* L)
{
    return pushNode(L, false);
}

int getRootNode(lua_State* L)
{
    return pushNode(L, true);
}

// The functions below read the forest alone, which the object owns: they answer after the run closed.
int getRootNodeId(lua_State* L)
{
    const AggregateMetricForest* forest = panels::checkVirtualizedTree(L, 1);
    if (!forest)
        return 0;
    lua_pushinteger(L, lua_Integer(forest->getTopLevelNode(0)));
    return 1;
}

int getChildrenOfNode(lua_State* L)
{
    const AggregateMetricForest* forest = panels::checkVirtualizedTree(L, 1);
    if (!forest)
        return 0;
    const uint32_t node = checkNodeId(L, 2, *forest);
    lua_newtable(L);
    int count = 0;
    forEachListedChild(*forest, node, [L, &count](uint32_t child) {
        lua_pushinteger(L, lua_Integer(child));
        lua_rawseti(L, -2, ++count);
    });
    return 1;
}

int getStats(lua_State* L)
{
    const AggregateMetricForest* forest = panels::checkVirtualizedTree(L, 1);
    if (!forest)
        return 0;
    pushUInt64(L, forest->totalSamples);
    pushUInt64(L, forest->totalOmbrelTime);
    return 2;
}

const luaL_Reg functions[] = {
    {"getNode", getNode},
    {"getRootNode", getRootNode},
    {"getRootNodeId", getRootNodeId},
    {"getChildrenOfNode", getChildrenOfNode},
    {"getStats", getStats},
    {nullptr, nullptr},
};

}

void registerQueryTreeType(lua_State* L)
{
    panels::registerVirtualizedTree(L);
    luaL_register(L, nullptr, functions);
}

}
