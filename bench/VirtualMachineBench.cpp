// Speed of the virtual machine on a small numeric loop.
#include <benchmark/benchmark.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

// Times calls of a summing Lua chunk compiled once, so that making the state and compiling stay
// outside the measured loop.
static void BM_LuaNumericLoop(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const char* chunk = "local n = ... local t = 0 for i = 1, n do t = t + i % 7 end return t";
    luaL_loadstring(L, chunk);
    const int loop = lua_gettop(L);
    for (auto _ : state) {
        // lua_call pops the function it runs, so each pass calls a copy.
        lua_pushvalue(L, loop);
        lua_pushinteger(L, state.range(0));
        lua_call(L, 1, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    // An item is one step of the Lua loop, 100000 to a call.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    lua_close(L);
}
BENCHMARK(BM_LuaNumericLoop)->Arg(100000);
