// Loading the debugger's embedded scripts.
#include "kernel/source/debugger/DebugScripts.h"

#include "kernel/source/lua_native_interface/KernelResources.h"
#include "kernel/source/lua_native_interface/ProgramErrors.h"

#include <lauxlib.h>

#include <string>

namespace kernel::debugger {

// Loads script text as Lua functions: a debugger script that fails to load raises an error, while
// text passed in by a script comes back as a function or as nil and a message.
void pushDebugScript(lua_State* L, const char* name)
{
    const KernelResource* script = findKernelResource(name);
    ZT_REQUIRE(script);
    const std::string chunkName = std::string(name) + ".lua";
    if (luaL_loadbuffer(L, script->data, script->size, chunkName.c_str()) != 0)
        lua_error(L);
}

int loadText_L(lua_State* L)
{
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    // Lua's loader tells bytecode by this first byte alone; both branches leave one message on top
    // when they fail, and nil goes beneath it.
    const int status = length > 0 && text[0] == LUA_SIGNATURE[0]
        ? (lua_pushliteral(L, "precompiled code is not accepted"), LUA_ERRSYNTAX)
        : luaL_loadbuffer(L, text, length, name);
    if (status == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

}
