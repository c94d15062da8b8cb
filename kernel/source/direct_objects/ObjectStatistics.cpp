// Statistics of live direct objects per class name, and the collection closure that keeps them.
#include "kernel/source/direct_objects/DirectObjectInternals.h"

#include "kernel/source/lua_native_interface/ZtLuaCache.h"
#include "kernel/source/lua_native_interface/ZtLuaStack.h"
#include "kernel/source/lua_native_interface/ZtLuaWeakTables.h"

#include <lauxlib.h>

namespace kernel::direct_objects {

namespace {

char statisticsKey;
char countedDownKey;

void pushStatistics(lua_State* L);

int objectStatistics(lua_State* L)
{
    pushStatistics(L);
    return 1;
}

// Made with the global ZtObjectStatistics that returns it.
void pushStatistics(lua_State* L)
{
    if (ZtLua_pushCachedTable(L, cacheName, &statisticsKey)) {
        lua_pushcfunction(L, objectStatistics);
        lua_setfield(L, LUA_GLOBALSINDEX, "ZtObjectStatistics");
    }
}

void addToCount(lua_State* L, const ZtDirectObjectClass* objectClass, int change)
{
    luaL_checkstack(L, 4, "object statistics");
    pushStatistics(L);
    const char* name = nameOf(objectClass);
    lua_getfield(L, -1, name);
    const lua_Number count = lua_tonumber(L, -1) + change;
    lua_pop(L, 1);
    lua_pushnumber(L, count);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

bool wasCountedDown(lua_State* L, int index)
{
    if (!ZtLua_pushOptCachedTable(L, cacheName, &countedDownKey))
        return false;
    lua_pushvalue(L, index);
    lua_rawget(L, -2);
    const bool counted = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return counted;
}

// A collection closure called by hand counts the object down only the first time.
void countDownOnce(lua_State* L, int index, const ZtDirectObjectClass* objectClass)
{
    if (wasCountedDown(L, index))
        return;
    addToCount(L, objectClass, -1);
    ZtLua_pushCachedFullyWeakTable(L, cacheName, &countedDownKey);
    lua_pushvalue(L, index);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

}

void countAllocation(lua_State* L, const ZtDirectObjectClass* objectClass)
{
    addToCount(L, objectClass, +1);
}

// __gc(object): the finalizer keeps the object in weak tables' keys, so its mark is still there.
int collectObject(lua_State* L)
{
    const ZtDirectObjectClass* objectClass = classOf(L, 1);
    if (!objectClass)
        return 0;
    countDownOnce(L, 1, objectClass);
    if (ZtDirectObjectFunction collect = findMethod(objectClass, "__gc"))
        collect(lua_touserdata(L, 1), L);
    return 0;
}

}

void ZtDirectObject_predecrementCount(lua_State* L, int index)
{
    using namespace kernel::direct_objects;
    index = ZtLua_normalize(L, index);
    if (const ZtDirectObjectClass* objectClass = classOf(L, index))
        countDownOnce(L, index, objectClass);
}
