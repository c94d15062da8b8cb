// Cost of line coverage on a loop-heavy script (coverage off, then on), and of a halt whose hook
// returns at once, against the same function without one. Prints nanoseconds per unit of work.
#include "kernel/Tessivar.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

const char* const loopScript = BENCH_SCRIPTS "/loops.lua";

using Clock = std::chrono::steady_clock;

double nanosecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Runs the loop script a few times in a new universe; nanoseconds per inner iteration.
double loopsInUniverse()
{
    ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Main Universe");
    lua_State* L = ZtLuaState_open(universe);
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        if (luaL_loadfile(L, loopScript) != 0) {
            std::printf("  failed: %s\n", lua_tostring(L, -1));
            break;
        }
        const Clock::time_point start = Clock::now();
        lua_call(L, 0, 1);
        const double perIteration = nanosecondsSince(start) / lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (run == 0 || perIteration < best)
            best = perIteration;
    }
    ZtLuaState_close(L);
    ZtLuaUniverse_close(universe);
    return best;
}

void returningHook(lua_State*, lua_Debug*)
{
}

// Calls a small function from a script loop; nanoseconds per call.
double callsWithHalt(lua_State* L, bool halted)
{
    const char* chunk = "local function f(x) return x + 1 end\n"
                        "return f, function(n) local t = 0 for i = 1, n do t = f(t) end return t end";
    lua_settop(L, 0);
    luaL_loadstring(L, chunk);
    lua_call(L, 0, 2);  // f at index 1, where the halt functions look, and the loop
    if (halted)
        lua_sethalt(L, 1, returningHook);
    constexpr int calls = 2000000;
    lua_pushinteger(L, calls);
    const Clock::time_point start = Clock::now();
    lua_call(L, 1, 1);
    const double perCall = nanosecondsSince(start) / calls;
    lua_settop(L, 0);
    return perCall;
}

}

int main()
{
    KrInit();
    // The coverage procedure reads the mode as each universe opens: off first, then line coverage.
    KrLuaCoverage_initCoverage();
    std::printf("loop script, per inner iteration:\n");
    std::printf("  coverage off     %8.1f ns\n", loopsInUniverse());
    KrLuaCoverage_enableLineCoverage();
    std::printf("  line coverage    %8.1f ns\n", loopsInUniverse());

    lua_State* L = ZtRawLuaState_open();
    luaL_openlibs(L);
    std::printf("small function called from a loop, per call:\n");
    std::printf("  without a halt   %8.1f ns\n", callsWithHalt(L, false));
    std::printf("  with a halt      %8.1f ns (hook returns at once)\n", callsWithHalt(L, true));
    ZtRawLuaState_close(L);
    return 0;
}
