// A native module linked to the kernel, loaded by scripts with package.loadlib.
#include "kernel/Tessivar.h"

// Returns the universe of the calling state as light userdata.
extern "C" int luaopen_kernel_test_module(lua_State* state)
{
    lua_pushlightuserdata(state, ZtLuaState_getUniverse(state));
    return 1;
}
