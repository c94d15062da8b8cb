// The kernel table.
#include "kernel/source/lua_native_interface/KrKernelTable.h"

#include "kernel/source/debugger/DebuggerSupport.h"
#include "kernel/source/dev_utils/KrLogger.h"
#include "kernel/source/transit/ZtTransitQueue.h"

#include <lauxlib.h>

namespace {

// Returns the registry's "kernel" value if present, and otherwise fills a new table with native
// functions. The new table is not stored, so each call that finds no registry entry makes another
// one. getResource gives scripts no results, whatever its arguments.
int getResource(lua_State*)
{
    return 0;
}

}

int KrKernelTable_L(lua_State* L)
{
    luaL_checkstack(L, 2, "kernel table");
    lua_getfield(L, LUA_REGISTRYINDEX, "kernel");
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    static const luaL_Reg functions[] = {
        {"logger", KrLogger_new_L},
        {"getResource", getResource},
        {"newTransitQueue", ZtTransitQueue_new_L},
        {"getDebugQueue", kernel::debugger::pushDebugQueue},
        {nullptr, nullptr},
    };
    lua_createtable(L, 0, 4);
    luaL_register(L, nullptr, functions);
    return 1;
}
