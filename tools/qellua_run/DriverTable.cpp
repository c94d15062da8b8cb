// The Driver table of qellua-run.
#include "tools/qellua_run/DriverTable.h"

#include "tools/qellua_run/Desktop.h"

#include "qellua/testing/DriverFunctions.h"

#include <algorithm>

namespace qellua_run {

namespace {

// Builds the Driver table, whose own functions are closures carrying the Desktop pointer as their
// first upvalue. A script's call reads it back here and hands over to the event loop.
Desktop& DesktopOf(lua_State* L)
{
    return *static_cast<Desktop*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Without a time only the pending events.
int Pump(lua_State* L)
{
    if (lua_isnoneornil(L, 1))
        Desktop::DeliverPendingEvents();
    else
        Desktop::Pump(luaL_checknumber(L, 1));
    return 0;
}

int Run(lua_State* L)
{
    // A negative time means no limit to RunEventLoop, so a script's run(-3) is raised to 0 and
    // only a missing time waits for Quit.
    const double seconds = lua_isnoneornil(L, 1) ? -1.0 : std::max(0.0, luaL_checknumber(L, 1));
    lua_pushboolean(L, DesktopOf(L).RunEventLoop(seconds) ? 1 : 0);
    return 1;
}

int Quit(lua_State* L)
{
    DesktopOf(L).Quit();
    return 0;
}

const luaL_Reg functions[] = {
    {"pump", Pump}, {"run", Run}, {"quit", Quit}, {nullptr, nullptr},
};

}

void OpenDriverTable(lua_State* L, Desktop& desktop, qellua::testing::TestWindows& windows)
{
    lua_newtable(L);
    qellua::testing::AddDriverFunctions(L, -1, windows);
    // Set after the shared functions, so an entry here replaces a shared one of the same name.
    for (const luaL_Reg* entry = functions; entry->name; ++entry) {
        lua_pushlightuserdata(L, &desktop);
        lua_pushcclosure(L, entry->func, 1);
        lua_setfield(L, -2, entry->name);
    }
    lua_setglobal(L, "Driver");
}

}
