// The tree object: a userdata holding one pointer to the tree, which owns its forest and its attachment.
#include "panels/VirtualizedTree.h"

#include "telemetry/database/AggregateMetricForest.h"

#include "kernel/Tessivar.h"

namespace panels {

namespace {

// The attachment is declared last, so that it goes first.
struct LuaVirtualizedTree {
    std::unique_ptr<telemetry::AggregateMetricForest> forest;
    uint32_t run;
    std::unique_ptr<TreeAttachment> attachment;
};

LuaVirtualizedTree*& treeSlot(lua_State* L, int index)
{
    return *static_cast<LuaVirtualizedTree**>(luaL_checkudata(L, index, virtualizedTreeTypeName));
}

// __gc and release: may run more than once; the userdata stays, empty. The slot is emptied first, so
// that whatever the attachment's going calls finds the object released.
int release(lua_State* L)
{
    LuaVirtualizedTree*& slot = treeSlot(L, 1);
    LuaVirtualizedTree* tree = slot;
    slot = nullptr;
    delete tree;
    return 0;
}

const luaL_Reg functions[] = {
    {"__gc", release},
    {"release", release},
    {nullptr, nullptr},
};

const struct {
    const char* name;
    SortMethod value;
} constants[] = {
    {"kFunctionSort", kFunctionSort},
    {"kSelfTimeSort", kSelfTimeSort},
    {"kTotalTimeSort", kTotalTimeSort},
    {"kInvocationCountSort", kInvocationCountSort},
    {"kStartTimeSort", kStartTimeSort},
    {"kFunctionCategorySort", kFunctionCategorySort},
    {"kTotalAllocationsSort", kTotalAllocationsSort},
    {"kSelfAllocationsSort", kSelfAllocationsSort},
    {"kTotalBytesSort", kTotalBytesSort},
    {"kSelfBytesSort", kSelfBytesSort},
};

}

void registerVirtualizedTree(lua_State* L)
{
    luaL_newmetatable(L, virtualizedTreeTypeName);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, functions);
    for (const auto& constant : constants) {
        lua_pushinteger(L, constant.value);
        lua_setfield(L, -2, constant.name);
    }
}

void pushVirtualizedTree(lua_State* L, std::unique_ptr<telemetry::AggregateMetricForest> forest, uint32_t run)
{
    auto** block = static_cast<LuaVirtualizedTree**>(lua_newuserdata(L, sizeof(LuaVirtualizedTree*)));
    *block = nullptr;
    luaL_getmetatable(L, virtualizedTreeTypeName);
    lua_setmetatable(L, -2);
    *block = new LuaVirtualizedTree{std::move(forest), run, nullptr};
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

TreeAttachment* virtualizedTreeAttachment(lua_State* L, int index)
{
    LuaVirtualizedTree* tree = treeSlot(L, index);
    return tree ? tree->attachment.get() : nullptr;
}

void attachToVirtualizedTree(lua_State* L, int index, std::unique_ptr<TreeAttachment> attachment)
{
    if (LuaVirtualizedTree* tree = treeSlot(L, index))
        tree->attachment = std::move(attachment);
}

}
