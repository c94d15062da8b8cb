// Cost of the debugger on a numeric loop: the same loop in a universe opened without the debugger
// and in one opened with it (its hook polls every 10000 instructions), in one run. Prints
// nanoseconds per iteration, the best of five runs each.
#include "kernel/Tessivar.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

const char* const numericLoop = "local n = ... local s = 0 for i = 1, n do s = s + i * 0.5 end return s";
constexpr int iterations = 20000000;

double loopInUniverse(ZtDebugger* debugger)
{
    ZtLuaUniverse* universe = ZtLuaUniverse_open(debugger, "Main Universe");
    lua_State* L = universe ? ZtLuaState_open(universe) : nullptr;
    if (!L) {
        std::printf("  the universe did not open\n");
        return 0;
    }
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        luaL_loadstring(L, numericLoop);
        lua_pushinteger(L, iterations);
        const Clock::time_point start = Clock::now();
        lua_call(L, 1, 1);
        const double perIteration = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / iterations;
        lua_pop(L, 1);
        if (run == 0 || perIteration < best)
            best = perIteration;
    }
    ZtLuaState_close(L);
    ZtLuaUniverse_close(universe);
    return best;
}

}

int main()
{
    KrInit();
    ZtDebugger* debugger = KrDebugger_open("0");
    if (!debugger) {
        std::printf("the debugger did not open\n");
        return 1;
    }
    std::printf("numeric loop, per iteration:\n");
    std::printf("  without the debugger   %6.2f ns\n", loopInUniverse(nullptr));
    std::printf("  with the debugger      %6.2f ns\n", loopInUniverse(debugger));
    KrDebugger_terminate(debugger);
    return 0;
}
