// What every proxy metatable of the bindings shares: made once in the registry with "__index" itself, so that
// native code may push a proxy before any script required its module.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::ui {

// Pushes the registry metatable of the name, first creating it with the functions.
void EnsureProxyMetatable(lua_State* L, const char* name, const luaL_Reg* functions);
// Pushes "NAME(ADDRESS)", as the proxies' __tostring gives; returns 1.
int PushAddressText(lua_State* L, const char* name, const void* address);

}
