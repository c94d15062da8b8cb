// Weak tables: new and cached tables with one of three shared mode metatables ("kv", "k", "v").
#pragma once

#include "kernel/source/ZtLinkage.h"

#include <lua.h>

// Each pushes a new table and returns 1.
ZT_API int ZtLua_makeFullyWeakTable(lua_State* state);
ZT_API int ZtLua_makeWeakKeyedTable(lua_State* state);
ZT_API int ZtLua_makeWeakValuedTable(lua_State* state);
// Neither weak keys nor weak values: a plain table.
ZT_API int ZtLua_makeWeakTable(lua_State* state, int weakKeys, int weakValues);

// Cached tables (ZtLua_pushCachedTable) that get the mode metatable when made; 1 when made.
ZT_API int ZtLua_pushCachedWeakValuedTable(lua_State* state, const char* cacheName, const void* key);
ZT_API int ZtLua_pushCachedWeakKeyedTable(lua_State* state, const char* cacheName, const void* key);
ZT_API int ZtLua_pushCachedFullyWeakTable(lua_State* state, const char* cacheName, const void* key);
