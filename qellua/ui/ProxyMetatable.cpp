// Proxy metatables made on first use.
#include "qellua/ui/ProxyMetatable.h"

namespace qellua::ui {

// Makes each named proxy metatable once and formats proxy text; luaL_newmetatable pushes an
// existing table too, so one value is left either way.
void EnsureProxyMetatable(lua_State* L, const char* name, const luaL_Reg* functions)
{
    if (luaL_newmetatable(L, name) == 0)
        return;
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    // With a null name, luaL_register fills the table on top of the stack.
    luaL_register(L, nullptr, functions);
}

int PushAddressText(lua_State* L, const char* name, const void* address)
{
    lua_pushfstring(L, "%s(%p)", name, address);
    return 1;
}

}
