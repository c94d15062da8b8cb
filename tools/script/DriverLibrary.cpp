// The Driver table's native functions and the loading of its script side.
#include "tools/script/DriverLibrary.h"

#include "tools/script/MainThreadQueue.h"

#include "telemetry/database/AggregateMetricForest.h"
#include "telemetry/queries/NodePushers.h"
#include "telemetry/queries/QueryTrees.h"

#include "kernel/Tessivar.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace tools {

namespace {

// The run index of an event that belongs to no run, as the scripts receive it.
constexpr lua_Number noRunIndex = 4294967295.0;

// The queue pointer is upvalue 1, which openDriverLibrary binds to drainPump, run and quit; now
// and tree have none and must not call this. Lua does not own the queue, so it must live as long
// as scripts can call these functions.
MainThreadQueue& mainThreadOf(lua_State* L)
{
    return *static_cast<MainThreadQueue*>(lua_touserdata(L, lua_upvalueindex(1)));
}

int drainPumpFunction(lua_State* L)
{
    drainPump(mainThreadOf(L));
    return 0;
}

int run(lua_State* L)
{
    MainThreadQueue& mainThread = mainThreadOf(L);
    bool quit;
    if (lua_isnoneornil(L, 1)) {
        quit = mainThread.runUntil(nullptr);
    } else {
        // A negative time is raised to 0, so the deadline is then the current moment.
        const std::chrono::duration<double> seconds(std::max(0.0, double(luaL_checknumber(L, 1))));
        const auto deadline =
            MainThreadQueue::Clock::now() + std::chrono::duration_cast<MainThreadQueue::Clock::duration>(seconds);
        quit = mainThread.runUntil(&deadline);
    }
    lua_pushboolean(L, quit ? 1 : 0);
    return 1;
}

int quit(lua_State* L)
{
    mainThreadOf(L).quit();
    return 0;
}

int now(lua_State* L)
{
    const auto since = MainThreadQueue::Clock::now().time_since_epoch();
    lua_pushnumber(L, std::chrono::duration<double>(since).count());
    return 1;
}

int tree(lua_State* L)
{
    const bool all = lua_toboolean(L, 2) != 0;
    return telemetry::withQueryTree(L, 1, [L, all](telemetry::AggregateMetricForest& forest) {
        // An empty forest has no node 0 to read, so the script receives nil.
        if (forest.getTopLevelCount() == 0)
            lua_pushnil(L);
        else
            telemetry::pushAggregateNode(L, forest.getTopLevelNode(0), forest, true, all);
        return 1;
    });
}

}

bool openDriverLibrary(lua_State* L, MainThreadQueue& mainThread, const std::string& scriptFile)
{
    const luaL_Reg served[] = {{"drainPump", drainPumpFunction}, {"run", run}, {"quit", quit}};
    lua_newtable(L);
    for (const luaL_Reg& function : served) {
        lua_pushlightuserdata(L, &mainThread);
        lua_pushcclosure(L, function.func, 1);
        lua_setfield(L, -2, function.name);
    }
    lua_pushcfunction(L, now);
    lua_setfield(L, -2, "now");
    lua_pushcfunction(L, tree);
    lua_setfield(L, -2, "tree");
    // The table must be global before the script runs, since the script adds its own side to it.
    lua_setglobal(L, "Driver");
    return luaL_loadfile(L, scriptFile.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0;
}

void drainPump(MainThreadQueue& mainThread)
{
    // Work that runs may post more, so passes repeat until one reports 0.
    while (mainThread.runPending() != 0) {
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
    // The list ends at the first entry that is not a table.
    for (int i = 1; lua_istable(L, -1); ++i) {
        lua_rawgeti(L, -1, i);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        lua_getfield(L, -1, "run");
        lua_getfield(L, -2, "name");
        // Run is at -2 and name at -1; a missing run converts to 0 and so does not match.
        if (lua_tonumber(L, -2) == noRunIndex && lua_isstring(L, -1))
            names += (names.empty() ? "" : ", ") + std::string(lua_tostring(L, -1));
        lua_pop(L, 3);
    }
    lua_pop(L, 2);
    return names;
}

}
