// os.exit that ends the process at once.
#include "qellua/testing/ExitAtOnce.h"

#include <cstdio>
#include <cstdlib>

namespace qellua::testing {

namespace {

// Replaces os.exit with a function that flushes the C streams itself, because std::_Exit runs no
// exit handlers or static destructors and need not flush them.
int ExitAtOnce(lua_State* L)
{
    const int status = static_cast<int>(luaL_optinteger(L, 1, EXIT_SUCCESS));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}

void ReplaceOsExit(lua_State* L)
{
    lua_getglobal(L, "os");
    lua_pushcfunction(L, ExitAtOnce);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
}

}
