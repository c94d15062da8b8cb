// How the service modules open: a registry metatable with "__index" itself, and a global library table.
#pragma once

#include "kernel/Tessivar.h"

namespace qellua::services {

// Makes (or reuses) the metatable with the methods, then registers the library's functions under its global name;
// leaves the library table on top of the metatable and returns 1.
int OpenLibrary(lua_State* L, const char* metatable, const luaL_Reg* methods, const char* library,
                const luaL_Reg* functions);

// A method table with no entries, for modules whose metatable carries nothing.
extern const luaL_Reg kNoFunctions[];

}
