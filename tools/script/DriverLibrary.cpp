// The Driver table's native functions and the loading of its script side.
#include "tools/script/DriverLibrary.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/QueryTrees.h"

#include "platform/executor/ManualExecutor.h"

#include "kernel/Tessivar.h"

#include <cstdint>

namespace tools {

namespace {

// The run index of an event that belongs to no run, as the scripts receive it.
constexpr lua_Number noRunIndex = 4294967295.0;

platform::ManualExecutor& executorOf(lua_State* L)
{
    return *static_cast<platform::ManualExecutor*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int drainPumpFunction(lua_State* L)
{
    drainPump(executorOf(L));
    return 0;
}

int tree(lua_State* L)
{
    const bool all = lua_toboolean(L, 2) != 0;
    return telemetry::withQueryTree(L, 1, [L, all](telemetry::AggregateMetricForest& forest) {
        if (forest.getTopLevelCount() == 0)
            lua_pushnil(L);
        else
            telemetry::pushAggregateNode(L, forest.getTopLevelNode(0), forest, true, all);
        return 1;
    });
}

}

bool openDriverLibrary(lua_State* L, platform::ManualExecutor& executor, const std::string& scriptFile)
{
    lua_newtable(L);
    lua_pushlightuserdata(L, &executor);
    lua_pushcclosure(L, drainPumpFunction, 1);
    lua_setfield(L, -2, "drainPump");
    lua_pushcfunction(L, tree);
    lua_setfield(L, -2, "tree");
    lua_setglobal(L, "Driver");
    return luaL_loadfile(L, scriptFile.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
}

void drainPump(platform::ManualExecutor& executor)
{
    while (executor.runPending() != 0) {
    }
}

std::string eventsWithoutRun(lua_State* L)
{
    std::string names;
    lua_getglobal(L, "Driver");
    if (lua_istable(L, -1))
        lua_getfield(L, -1, "events");
    else
        lua_pushnil(L);
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        lua_getfield(L, -1, "run");
        lua_getfield(L, -2, "name");
        if (lua_tonumber(L, -2) == noRunIndex && lua_isstring(L, -1))
            names += (names.empty() ? "" : ", ") + std::string(lua_tostring(L, -1));
        lua_pop(L, 3);
    }
    lua_pop(L, 2);
    return names;
}

}
