// Value helpers for native modules: kernel types, argument checks, string comparison, parameter
// counts, shallow copies and function tables.
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lauxlib.h>
#include <lua.h>

#include <cstddef>

// The kernel type of a userdata tagged as a native object.
#define ZT_LUA_TNATIVEOBJECT (-2)

// The VM type, or ZT_LUA_TNATIVEOBJECT; index 0 gives LUA_TNONE on an empty stack only.
ZT_API int ZtLua_type(lua_State* state, int index);
ZT_API const char* ZtLua_typename(lua_State* state, int index);
// Raises the argument type error naming the type name (or the VM's own message when null);
// returns the block of a native object for ZT_LUA_TNATIVEOBJECT, else null.
ZT_API void* ZtLua_checkType(lua_State* state, int index, int type, const char* typeName);

ZT_API int ZtLua_isIndexable(lua_State* state, int index);
ZT_API int ZtLua_isAny(lua_State* state, int index);
ZT_API void ZtLua_checkAny(lua_State* state, int index);
// Pops the top when it is nil.
ZT_API int ZtLua_popNil(lua_State* state);
// Exactly the bytes of the text: a string holding a zero byte never matches.
ZT_API int ZtLua_equalsString(lua_State* state, int index, const char* text);
ZT_API size_t ZtLua_strlen(lua_State* state, int index);
// Fewer arguments than expected raise an error; more are cut off.
ZT_API void ZtLua_warnParameterCount(lua_State* state, int expected);
// Pushes a copy of a table (same pairs, same metatable) or the value itself; nothing for full
// userdata, threads and none. Returns the number of values pushed.
ZT_API int ZtLua_shallowCopy(lua_State* state, int index);
// table[name] = a new closure of each function, up to the entry with a null name.
ZT_API void ZtLua_addFunctionsToTable(lua_State* state, int tableIndex, const luaL_Reg* functions);
// Script functions: returns its first argument; whether a coroutine yield is allowed here.
ZT_API int ZtLua_chain(lua_State* state);
ZT_API int ZtLuaInternal_canYield_L(lua_State* state);
