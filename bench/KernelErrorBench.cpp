// Speed of pcall on a raising and a returning function in the kernel, with no throw hook and with
// one that throws as the program's does, beside stock lua5.1 running the same loops.
#include "kernel/Tessivar.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

const char* const script = BENCH_SCRIPTS "/pcall.lua";

class ReportedScriptError : public std::exception {};

void throwingHook(lua_State*, const char*)
{
    throw ReportedScriptError();
}

void runInKernel(ZtLuaUniverse* universe)
{
    lua_State* L = ZtLuaState_open(universe);
    if (luaL_loadfile(L, script) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        std::printf("  failed: %s\n", lua_tostring(L, -1));
    std::fflush(stdout);
    ZtLuaState_close(L);
}

}

int main()
{
    KrInit();
    ZtLuaUniverse* universe = ZtLuaUniverse_open(nullptr, "Main Universe");
    if (!universe)
        return 1;
    std::printf("kernel, no throw hook:\n");
    runInKernel(universe);
    std::printf("kernel, throw hook throwing as the program's:\n");
    ZtExceptions_setThrowHook(throwingHook);
    runInKernel(universe);
    ZtExceptions_setThrowHook(nullptr);
    ZtLuaUniverse_close(universe);
    std::printf("stock lua5.1:\n");
    std::fflush(stdout);
    if (std::system((std::string("lua5.1 ") + script).c_str()) != 0)
        std::printf("  lua5.1 did not run (tools/setup.sh installs it)\n");
    return 0;
}
