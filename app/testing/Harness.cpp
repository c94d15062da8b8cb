// The Harness table of the program's test runs.
#include "app/testing/Harness.h"

#include "app/testing/ProbeFunctions.h"
#include "app/testing/RunWatchdog.h"

#include "qellua/testing/CoverageReport.h"
#include "qellua/testing/DriverFunctions.h"
#include "qellua/testing/ExitAtOnce.h"

#include "kernel/Tessivar.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pelisca::testing {

namespace {

// tavrelLoadCoverage(): the lines run so far, "SOURCE\tLINE\tCOUNT" each, to $PELISCA_COVERAGE, else to
// "lua-coverage.tsv" in the working folder; false with the reason when it cannot be written.
int LoadCoverage(lua_State* L)
{
    // A variable that is set but empty counts as unset.
    const char* variable = std::getenv("PELISCA_COVERAGE");
    const char* path = variable && *variable ? variable : "lua-coverage.tsv";
    std::string error;
    if (qellua::testing::writeCoverageReport(L, path, error)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    // The reason goes to standard error as well, so it is seen even when the script drops the two
    // results.
    std::fprintf(stderr, "pelisca: %s\n", error.c_str());
    lua_pushboolean(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
}

// Upvalue 1 is set by AddWatchdogFunctions, so this works only in functions registered there. The
// pointer is not owned: the watchdog has to outlive every call from the script.
RunWatchdog& WatchdogOf(lua_State* L) { return *static_cast<RunWatchdog*>(lua_touserdata(L, lua_upvalueindex(1))); }

int SetRunningCase(lua_State* L)
{
    size_t length = 0;
    // Nil or no argument gives an empty name of length 0; a value that is neither a string nor a
    // number raises a Lua error.
    const char* where = lua_isnoneornil(L, 1) ? "" : luaL_checklstring(L, 1, &length);
    WatchdogOf(L).SetRunningCase(std::string(where, length));
    return 0;
}

int ShortenLimit(lua_State* L)
{
    const lua_Number seconds = luaL_checknumber(L, 1);
    // NaN is refused too, since both comparisons are false for it.
    luaL_argcheck(L, seconds >= 0 && seconds < 1e6, 1, "seconds from 0 to a million");
    WatchdogOf(L).Shorten(seconds);
    return 0;
}

int Progressed(lua_State* L)
{
    WatchdogOf(L).Progressed();
    return 0;
}

// Expects the table to fill on top of the stack. The closure replaces the pointer pushed before it
// and setfield takes the closure off, so the table is on top again after each entry.
void AddWatchdogFunctions(lua_State* L, RunWatchdog& watchdog)
{
    const luaL_Reg functions[] = {
        {"setRunningCase", SetRunningCase}, {"shortenLimit", ShortenLimit}, {"progressed", Progressed}};
    for (const luaL_Reg& entry : functions) {
        lua_pushlightuserdata(L, &watchdog);
        lua_pushcclosure(L, entry.func, 1);
        lua_setfield(L, -2, entry.name);
    }
}

}

Harness::Harness(lua_State* L, RunWatchdog& watchdog)
{
    // The height is noted first and restored last, so whatever the calls between leave on the
    // stack is dropped.
    const int top = lua_gettop(L);
    lua_newtable(L);
    qellua::testing::AddDriverFunctions(L, -1, windows_);
    AddProbeFunctions(L, -1);
    AddWatchdogFunctions(L, watchdog);
    lua_setglobal(L, "Harness");
    lua_register(L, "tavrelLoadCoverage", LoadCoverage);
    qellua::testing::ReplaceOsExit(L);
    lua_settop(L, top);
}

Harness::~Harness() { windows_.CloseAll(); }

}
