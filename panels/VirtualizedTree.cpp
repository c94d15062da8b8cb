// The tree object: a userdata holding one pointer to the tree, which owns its forest.
#include "panels/VirtualizedTree.h"

#include "telemetry/database/AggregateMetricForest.h"

#include "kernel/Tessivar.h"

namespace panels {

namespace {

struct LuaVirtualizedTree {
    std::unique_ptr<telemetry::AggregateMetricForest> forest;
    uint32_t run;
};

LuaVirtualizedTree*& treeSlot(lua_State* L, int index)
{
    return *static_cast<LuaVirtualizedTree**>(luaL_checkudata(L, index, virtualizedTreeTypeName));
}

// __gc and release: may run more than once; the userdata stays, empty.
int release(lua_State* L)
{
    LuaVirtualizedTree*& tree = treeSlot(L, 1);
    delete tree;
    tree = nullptr;
    return 0;
}

const luaL_Reg functions[] = {
    {"__gc", release},
    {"release", release},
    {nullptr, nullptr},
};

}

void registerVirtualizedTree(lua_State* L)
{
    luaL_newmetatable(L, virtualizedTreeTypeName);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, functions);
}

void pushVirtualizedTree(lua_State* L, std::unique_ptr<telemetry::AggregateMetricForest> forest, uint32_t run)
{
    auto** block = static_cast<LuaVirtualizedTree**>(lua_newuserdata(L, sizeof(LuaVirtualizedTree*)));
    *block = nullptr;
    luaL_getmetatable(L, virtualizedTreeTypeName);
    lua_setmetatable(L, -2);
    *block = new LuaVirtualizedTree{std::move(forest), run};
}

telemetry::AggregateMetricForest* checkVirtualizedTree(lua_State* L, int index)
{
    LuaVirtualizedTree* tree = treeSlot(L, index);
    return tree ? tree->forest.get() : nullptr;
}

uint32_t virtualizedTreeRun(lua_State* L, int index)
{
    LuaVirtualizedTree* tree = treeSlot(L, index);
    return tree ? tree->run : UINT32_MAX;
}

}
