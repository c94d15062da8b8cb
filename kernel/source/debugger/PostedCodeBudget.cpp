// Posted code on a script thread whose count hook watches the clock.
#include "kernel/source/debugger/PostedCodeBudget.h"

#include <lauxlib.h>

#include <chrono>

namespace kernel::debugger {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto budget = std::chrono::seconds(2);
constexpr int instructionsBetweenLooks = 1000;

// The thread runs on the operating-system thread that resumes it, so the end of its budget is kept there.
thread_local Clock::time_point budgetEnd;

void watchBudget(lua_State* thread, lua_Debug*)
{
    if (Clock::now() <= budgetEnd)
        return;
    lua_pushliteral(thread, "the code ran too long");
    lua_error(thread);
}

}

int runWithinBudget_L(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    lua_State* thread = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, thread, 1);
    lua_sethook(thread, watchBudget, LUA_MASKCOUNT, instructionsBetweenLooks);
    budgetEnd = Clock::now() + budget;
    const int status = lua_resume(thread, 0);
    const int results = lua_gettop(thread);
    if (status == LUA_YIELD) {
        lua_pushboolean(L, 0);
        lua_pushliteral(L, "the code yielded");
        return 2;
    }
    luaL_checkstack(L, results + 1, "posted code results");
    lua_pushboolean(L, status == 0);
    lua_xmove(thread, L, status == 0 ? results : 1);
    return status == 0 ? results + 1 : 2;
}

}
